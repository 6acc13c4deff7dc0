// A replay proof's body ("/replay/proof"): any bytes are either read as a
// ticket, claims and a log, or refused whole with a reason; the digest a
// ticket keeps of the log can be taken of any text.
#include "backend/replay_proof.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(proof_body) {
  const std::string body = fuzz::Text(data, size);
  backend::ProofBody proof;
  proof.ticket = "left over";
  std::string why;
  if (backend::ParseProofBody(body, &proof, &why)) {
    FUZZ_CHECK(!proof.ticket.empty() && proof.ticket.size() <= 64);
    FUZZ_CHECK(proof.claims.size() <= backend::MAX_PROOF_CLAIMS);
    for (const backend::ProofClaim& c : proof.claims)
      FUZZ_CHECK(c.frame >= 1 && c.frame <= backend::MAX_PROOF_FRAMES && !c.kind.empty());
    FUZZ_CHECK(!proof.log.empty() && proof.log.data() >= body.data() &&
               proof.log.data() + proof.log.size() == body.data() + body.size());
    std::string digest;
    int total = 0;
    bool enough = backend::LogPrefixDigest(proof.log, 3, &digest, &total);
    FUZZ_CHECK(digest.size() == 64 && enough == (total >= 3));
  } else {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(proof.ticket.empty() && proof.claims.empty() && proof.log.empty());
  }
  return 0;
}
