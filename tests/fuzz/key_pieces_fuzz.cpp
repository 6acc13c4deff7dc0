// The "st" login header as the client reads it (Base64, then seven "_"
// pieces with a selector), and the percent-encoding of parameter values:
// a joined key is exactly the six pieces, and decoding undoes encoding.
#include "game/util/c_func.h"
#include "protocol/key_pieces.h"
#include "protocol/url_encoding.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(key_pieces) {
  fuzz::QuietLogs();
  const std::string text = fuzz::Text(data, size);
  for (const std::string& decoded : {CFunc::DecodeBase64_Comm(text), text}) {
    const auto r = protocol::JoinKeyPieces(decoded);
    if (r.outcome == protocol::KeyPiecesOutcome::Joined) {
      FUZZ_CHECK(r.pieces >= 7);
      FUZZ_CHECK(r.key.size() + 6 <= decoded.size());
    } else {
      FUZZ_CHECK(r.key.empty());
    }
  }
  const std::string encoded = protocol::PercentEncode(text);
  FUZZ_CHECK(encoded.find_first_of("&=+% ") == std::string::npos || encoded.find_first_of("&=+ ") == std::string::npos);
  FUZZ_CHECK(protocol::PercentDecode(encoded, true) == text);
  (void)protocol::PercentDecode(text, true);
  return 0;
}
