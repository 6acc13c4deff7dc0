#include "backend/proof_endpoints.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "backend/replay_proof.h"
#include "protocol/signing.h"

namespace backend {

namespace {

Reply Refuse(int code, std::string msg) {
  Reply r;
  r.code = code;
  r.msg = std::move(msg);
  return r;
}

void RandomBytes(unsigned char* out, int n) {
  if (RAND_bytes(out, n) != 1) throw std::runtime_error("no randomness");
}

}  // namespace

Reply IssueReplayTicket(const Call& c) {
  if (!c.proofs) return Refuse(CODE_PROOFS_OFF, "replay proofs are off on this server");
  unsigned char bytes[16];
  RandomBytes(bytes, sizeof bytes);
  ReplayTicket t;
  t.id = protocol::LowerHex(bytes, sizeof bytes);
  std::uint64_t seed = 0;
  RandomBytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed);
  t.seed = (seed & ((std::uint64_t(1) << 53) - 1)) | 1;  // exact as a JSON number anywhere; never 0
  t.playerId = c.player;
  t.issuedAt = c.now;
  t.expiresAt = c.now + TICKET_LIFETIME_SECONDS;
  c.storage.IssueTicket(t);
  Reply r;
  r.records = {{"ticket", t.id}, {"seed", t.seed}, {"expiresAt", t.expiresAt}};
  return r;
}

Reply ProveReplay(const Call& c, std::string_view body) {
  if (!c.proofs) return Refuse(CODE_PROOFS_OFF, "replay proofs are off on this server");
  ProofBody proof;
  std::string why;
  if (!ParseProofBody(body, &proof, &why)) return Refuse(CODE_PROOF_REFUSED, why);
  std::optional<ReplayTicket> ticket = c.storage.FindTicket(proof.ticket);
  // Unknown and another player's ticket get the same answer.
  if (!ticket || ticket->playerId != c.player) return Refuse(CODE_PROOF_REFUSED, "the ticket is not one of this player's");
  if (c.now >= ticket->expiresAt) return Refuse(CODE_PROOF_REFUSED, "the ticket has expired");
  int frames = 0;
  std::string digest;
  if (ticket->provenFrames > 0 &&
      (!LogPrefixDigest(proof.log, ticket->provenFrames, &digest, &frames) || digest != ticket->provenDigest))
    return Refuse(CODE_PROOF_REFUSED, "the log does not continue the game this ticket has already proven");
  ProofJob job{ticket->seed, std::string(proof.log), proof.claims};
  ProofVerdict verdict = c.proofs->Check(job);
  if (!verdict.ok) return Refuse(CODE_PROOF_REFUSED, verdict.why);
  LogPrefixDigest(proof.log, verdict.frames, &digest, &frames);
  std::vector<int> claimed;
  for (const ProofClaim& claim : proof.claims) claimed.push_back(claim.frame);
  int added = c.storage.RecordProof(*ticket, verdict.frames, digest, claimed, c.now);
  if (added < 0) return Refuse(CODE_PROOF_REFUSED, "another proof of this ticket came in meanwhile; send the proof again");
  Reply r;
  r.records = {{"confirmed", claimed}, {"added", added}, {"unspent", c.storage.UnspentMerges(c.player)},
               {"frames", verdict.frames}};
  return r;
}

}  // namespace backend
