// Percent-encoding of parameter values for query strings and form bodies.
// Only the transport form is encoded: signatures are computed over the plain
// values (see wire.h), and a peer decodes before it checks anything.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "protocol/signing.h"

namespace protocol {

// RFC 3986: A-Z a-z 0-9 "-" "." "_" "~" stay as they are, every other byte
// becomes "%" and two uppercase hexadecimal digits (so " " is "%20", "+" is
// "%2B", and UTF-8 text is encoded byte by byte).
std::string PercentEncode(std::string_view text);

// The inverse for the form and query decoders: "%XX" becomes its byte and,
// with `plusIsSpace`, "+" becomes " ". Nothing for a "%" not followed by two
// hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// The pairs in their order, key "=" encoded value, with "&" between pairs.
std::string EncodeParams(const Params& pairs);

}  // namespace protocol
