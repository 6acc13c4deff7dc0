// Base64 texts of the server protocol: decoding any text never fails, and
// valid UTF-8 survives an encode and decode unchanged.
#include "game/util/c_func.h"
#include "game/util/utf16.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(base64) {
  fuzz::QuietLogs();
  std::string text = fuzz::Text(data, size);
  std::string decoded = CFunc::DecodeBase64(text);
  FUZZ_CHECK(utf16::SanitizeUtf8(decoded) == decoded || decoded == text);
  FUZZ_CHECK(CFunc::DecodeBase64_Comm(text) == decoded);
  std::string encoded = CFunc::EncodeBase64(text);
  FUZZ_CHECK(encoded.size() == (text.size() + 2) / 3 * 4);
  FUZZ_CHECK(CFunc::DecodeBase64(encoded) == utf16::SanitizeUtf8(text));
  FUZZ_CHECK(CFunc::CommonMD5(text).size() == 32);
  return 0;
}
