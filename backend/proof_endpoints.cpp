#include "backend/proof_endpoints.h"

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include "backend/proof_queue.h"
#include "backend/replay_proof.h"
#include "backend/request_check.h"
#include "sim/board/board_model.h"
#include "protocol/signing.h"

namespace backend {

namespace {

Reply Refusal(int code, std::string msg) {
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
  if (!c.proofs) return Refusal(CODE_PROOFS_OFF, "replay proofs are off on this server");
  // A ticket costs a seed the player may play or drop: a day's tickets are capped so that seeds
  // cannot be sifted for an easy game.
  if (c.storage.TicketsIssuedSince(c.player, c.rules.DayStart(c.day)) >= c.rules.replayTicketDailyCap)
    return Refusal(CODE_LIMIT_REACHED, "no more game tickets today");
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
  // The board versions whose logs this server re-plays: a game on another
  // one can tell before it plays that its proofs would be refused.
  r.records = {{"ticket", t.id},
               {"seed", t.seed},
               {"expiresAt", t.expiresAt},
               {"boardVersions", {Quorbex::BOARD_VERSION}}};
  return r;
}

ProofIntake::ProofIntake(const Call& c) : c_(c) {}

bool ProofIntake::Refuse(int code, std::string msg) {
  if (!refusal_) refusal_ = Refusal(code, std::move(msg));
  job_.log.clear();
  job_.log.shrink_to_fit();
  return false;
}

bool ProofIntake::Take(std::string_view piece) {
  if (refusal_) return false;
  taken_ += piece.size();
  if (taken_ > Allowed())
    return Refuse(CODE_PROOF_REFUSED, "the proof is larger than " + std::to_string(Allowed()) + " bytes");
  if (!haveHead_) {
    std::size_t nl = piece.find('\n');
    first_.append(piece.substr(0, nl));
    if (first_.size() > MAX_PROOF_FIRST_LINE) return Refuse(CODE_PROOF_REFUSED, "the proof has no first line");
    if (nl == std::string_view::npos) return true;
    piece.remove_prefix(nl + 1);
    haveHead_ = true;
    std::string why;
    if (!ParseProofHead(first_, &head_, &why)) return Refuse(CODE_PROOF_REFUSED, why);
    std::optional<ReplayTicket> ticket = c_.storage.FindTicket(head_.ticket);
    // Unknown and another player's ticket get the same answer.
    if (!ticket || ticket->playerId != c_.player)
      return Refuse(CODE_PROOF_REFUSED, "the ticket is not one of this player's");
    if (c_.now >= ticket->expiresAt) return Refuse(CODE_PROOF_REFUSED, "the ticket has expired");
    ticket_ = *ticket;
    job_.seed = ticket_.seed;
    job_.claims = head_.claims;
    // Claims the ticket's proofs have all shown before add nothing, whatever the log: the answer
    // is the record's, and the rest of the body is read past, neither kept nor re-played.
    if (ticket_.provenFrames > 0 && !job_.claims.empty()) {
      const std::vector<int> held = c_.storage.TicketMerges(ticket_.id);
      fromRecord_ = std::all_of(job_.claims.begin(), job_.claims.end(), [&](const ProofClaim& claim) {
        return claim.kind == BIG_MERGE_KIND && std::binary_search(held.begin(), held.end(), claim.frame);
      });
    }
    if (fromRecord_) return true;
    const std::size_t headBytes = taken_ - piece.size();
    if (expected_ > headBytes) job_.log.reserve(expected_ - headBytes);
  }
  if (!fromRecord_) job_.log.append(piece);
  return true;
}

Reply ProofIntake::Finish() {
  if (refusal_) return *refusal_;
  if (!haveHead_) return Refusal(CODE_PROOF_REFUSED, "the proof has no first line");
  std::vector<int> claimed;
  for (const ProofClaim& claim : job_.claims) claimed.push_back(claim.frame);
  auto fromRecord = [&] {
    Reply r;
    r.records = {{"confirmed", claimed}, {"added", 0}, {"unspent", c_.storage.UnspentMerges(c_.player)},
                 {"frames", ticket_.provenFrames}, {"fromRecord", true}};
    return r;
  };
  if (fromRecord_) return fromRecord();
  if (job_.log.empty()) return Refusal(CODE_PROOF_REFUSED, "the proof holds no log");
  int frames = 0;
  std::string digest;
  if (ticket_.provenFrames > 0 &&
      (!LogPrefixDigest(job_.log, ticket_.provenFrames, &digest, &frames) || digest != ticket_.provenDigest))
    return Refusal(CODE_PROOF_REFUSED, "the log does not continue the game this ticket has already proven");
  // The very log proven before, with a claim its proof did not make: a re-play would show what
  // it showed then, so it is not made (the game claims every merge of a log with it).
  if (ticket_.provenFrames > 0 && frames == ticket_.provenFrames) {
    const std::vector<int> held = c_.storage.TicketMerges(ticket_.id);
    for (const ProofClaim& claim : job_.claims)
      if (claim.kind != BIG_MERGE_KIND || !std::binary_search(held.begin(), held.end(), claim.frame))
        return Refusal(CODE_PROOF_REFUSED, "frame " + std::to_string(claim.frame) +
                                               " was not claimed when this log was proven");
    return fromRecord();  // no claims: the log alone, proven before
  }
  // Servers sharing a database queue the proof for the verifier processes, which record it.
  if (auto* queue = dynamic_cast<ProofQueue*>(c_.proofs)) return queue->Prove(c_, ticket_, job_);
  ProofVerdict verdict = c_.proofs->Check(job_);
  if (!verdict.ok) return Refusal(CODE_PROOF_REFUSED, verdict.why);
  LogPrefixDigest(job_.log, verdict.frames, &digest, &frames);
  int added = c_.storage.RecordProof(ticket_, verdict.frames, digest, claimed, c_.now);
  if (added < 0) return Refusal(CODE_PROOF_REFUSED, "another proof of this ticket came in meanwhile; send the proof again");
  Reply r;
  r.records = {{"confirmed", claimed}, {"added", added}, {"unspent", c_.storage.UnspentMerges(c_.player)},
               {"frames", verdict.frames}};
  return r;
}

Reply ProveReplay(const Call& c, std::string_view body) {
  if (!c.proofs) return Refusal(CODE_PROOFS_OFF, "replay proofs are off on this server");
  ProofIntake intake(c);
  intake.Take(body);
  return intake.Finish();
}

}  // namespace backend
