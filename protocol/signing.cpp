/*
 * Builds the text a request is signed over and reduces it to an MD5 digest in hex, with the Base64
 * conversions alongside. Signature passes the output of SignedText to Md5Hex, and SignedText takes
 * its middle part from SortedPairsText. Nothing is kept between calls, so both ends get the same
 * signature from equal inputs.
 */
#include "protocol/signing.h"

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace protocol {

std::string SortedPairsText(const Params& pairs) {
  std::vector<const std::pair<std::string, std::string>*> order;
  order.reserve(pairs.size());
  for (const auto& p : pairs) order.push_back(&p);
  // Sorting pointers leaves the caller's pairs uncopied and in their own order: v=V1.0, pn=x is
  // written as "pn=x&v=V1.0&".
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::string out;
  for (const auto* p : order) {
    out += p->first;
    out += '=';
    out += p->second;
    out += '&';
  }
  return out;
}

std::string SignedText(std::string_view nonce, std::string_view timestamp, const Params& pairs,
                       std::string_view keyText) {
  std::string text;
  text.reserve(64 + keyText.size() + pairs.size() * 16);
  text += "nonce=";
  text += nonce;
  text += "&timestamp=";
  text += timestamp;
  text += '&';
  text += SortedPairsText(pairs);
  // No "&" goes in front, because the sorted pairs, or the timestamp when there are none, already
  // end in one.
  text += "key=";
  text += keyText;
  return text;
}

std::string Signature(std::string_view nonce, std::string_view timestamp, const Params& pairs,
                      std::string_view keyText) {
  return Md5Hex(SignedText(nonce, timestamp, pairs, keyText));
}

bool SignatureEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Two empty texts are equal without the call, as an empty view may hold a null pointer.
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
  return LowerHex(digest, len);
}

std::string LowerHex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 15];
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  // Four characters per started group of three bytes: 4 bytes give 8. The terminating zero
  // EVP_EncodeBlock also writes lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

namespace {
bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
}  // namespace

bool Base64Decode(std::string_view text, std::string& out) {
  if (text.size() % 4 != 0) return false;
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
  // Only the last one or two characters may be "=", so "A=BC" is refused here.
  for (size_t i = 0; i < text.size() - pad; ++i)
    if (!IsBase64Char(text[i])) return false;
  if (text.empty()) {
    out.clear();
    return true;
  }
  std::string buf(3 * (text.size() / 4), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(buf.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes: "QQ==" yields 3, and taking off pad 2 leaves the
  // one real byte.
  buf.resize(static_cast<size_t>(n) - pad);
  out = std::move(buf);
  return true;
}

}  // namespace protocol
