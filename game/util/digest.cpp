/*
 * Hashes a byte string with OpenSSL's one-shot digest call and spells the result as hex text, high
 * half of each byte first, so the byte 0x0A becomes "0a".
 */
#include "game/util/digest.h"

#include <openssl/evp.h>

#include "engine/core/debug.h"

namespace digest {

std::string Md5Hex(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr) != 1) {
    engine::Debug::LogError("UTIL: MD5 digest unavailable");
    return "";
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out += HEX[md[i] >> 4];
    out += HEX[md[i] & 0xF];
  }
  return out;
}

}  // namespace digest
