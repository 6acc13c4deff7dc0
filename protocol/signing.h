// Request signatures and the digest and Base64 texts they are made of.
// See wire.h for the signed text.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace protocol {

// Parameter pairs in insertion order (the order a request puts them in).
using Params = std::vector<std::pair<std::string, std::string>>;

// The pairs sorted ascending by key (byte order; ties keep their order), each
// written key "=" value "&", the last one included. Values are plain text.
std::string SortedPairsText(const Params& pairs);

// "nonce=" + nonce + "&timestamp=" + ts + "&" + SortedPairsText(pairs) + "key=" + keyText.
std::string SignedText(std::string_view nonce, std::string_view timestamp, const Params& pairs,
                       std::string_view keyText);

// Md5Hex(SignedText(...)).
std::string Signature(std::string_view nonce, std::string_view timestamp, const Params& pairs,
                      std::string_view keyText);

// True when the two texts are equal, compared in time independent of where
// they differ (for checking a received signature).
bool SignatureEquals(std::string_view a, std::string_view b);

// MD5 of the bytes: 32 lowercase hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

// The bytes as lowercase hexadecimal digits, two per byte.
std::string LowerHex(const unsigned char* bytes, std::size_t n);

// Standard Base64 with "=" padding and no line breaks.
std::string Base64Encode(std::string_view bytes);
// The decoded bytes, or false when `text` is not valid Base64 (white space is
// not accepted; the length must be a multiple of four).
bool Base64Decode(std::string_view text, std::string& out);

}  // namespace protocol
