/*
 * Turns UTF-8 into UTF-16 and back, and repairs damaged UTF-8. Reading UTF-8 goes through Next,
 * which moves the caller's index along the bytes, and writing it goes through AppendUtf8;
 * SanitizeUtf8 feeds one into the other. Bad input does not stop a conversion, since U+FFFD takes
 * its place. The functions share no state.
 */
#include "game/util/utf16.h"

namespace utf16 {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at `i`, advancing past it; an ill-formed sequence
// yields U+FFFD and advances past its maximal valid prefix (at least one byte).
char32_t Next(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  // E0 and F0 raise the floor to keep out overlong forms; F4 lowers the ceiling so that nothing
  // passes U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only begin overlong ASCII, so they drop to the last branch along with stray
  // continuation bytes and F5 to FF.
  if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3; cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4; cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return REPLACEMENT;
  }
  ++i;
  for (int k = 1; k < len; ++k) {
    if (i >= s.size()) return REPLACEMENT;
    const auto b = static_cast<unsigned char>(s[i]);
    // The byte that does not fit is left unread, so the next call takes it as a new lead: E2 82 41
    // gives U+FFFD and then "A".
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return REPLACEMENT;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = REPLACEMENT;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = Next(text, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves F600 after the subtraction: the top ten bits give D83D and the low ten bits
      // DE00.
      out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
  }
  return out;
}

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) AppendUtf8(out, Next(text, i));
  return out;
}

}  // namespace utf16
