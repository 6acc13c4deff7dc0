// The "st" header of the login reply: Base64 of seven "_"-joined pieces, the
// third naming the order the others are joined in. Any header either gives
// a key or leaves the old one; a key composed by the server is read back.
#include "protocol/key_pieces.h"
#include "protocol/signing.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(st_header) {
  std::string header = fuzz::Text(data, size);
  std::string decoded;
  if (protocol::Base64Decode(header, decoded)) {
    FUZZ_CHECK(protocol::Base64Encode(decoded).size() == (decoded.size() + 2) / 3 * 4);
    protocol::KeyPiecesResult r = protocol::JoinKeyPieces(decoded);
    if (r.outcome == protocol::KeyPiecesOutcome::Joined) {
      FUZZ_CHECK(r.pieces >= 7);
      FUZZ_CHECK(r.key.size() <= decoded.size());
      protocol::SigningKeyText(r.key);
    } else {
      FUZZ_CHECK(r.key.empty());
    }
  }
  // The raw bytes as the six pieces of a server-composed header.
  std::array<std::string, 6> pieces;
  for (size_t i = 0; i < size; ++i)
    if (data[i] != '_') pieces[i % 6] += char(data[i]);
  for (const char* selector : {"a", "b", "c"}) {
    std::string key;
    std::string text = protocol::ComposeKeyPieces(pieces, selector, key);
    protocol::KeyPiecesResult back = protocol::JoinKeyPieces(text);
    FUZZ_CHECK(back.outcome == protocol::KeyPiecesOutcome::Joined && back.key == key);
  }
  return 0;
}
