// Conversions between the UTF-8 text used at every interface and UTF-16 code
// units, for the helpers that count or walk code units.
#pragma once
#include <string>
#include <string_view>

namespace utf16 {

// Invalid or truncated sequences each become one U+FFFD (one per maximal
// ill-formed subpart); characters outside the basic plane become surrogate pairs.
std::u16string FromUtf8(std::string_view text);
// Lone surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view units);
// `text` with every invalid sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);
// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value above U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace utf16
