// Digest texts of the server protocol, shared by CFunc and Fun.
#pragma once
#include <string>

namespace digest {

// MD5 of the bytes of `bytes`: 32 lowercase hexadecimal digits; "" (with one
// "UTIL:" error) if the digest is unavailable.
std::string Md5Hex(const std::string& bytes);

}  // namespace digest
