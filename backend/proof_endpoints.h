// The two calls of replay proofs, beside the game's own (docs/proof.md):
//   GET  /replay/ticket  a ticket and seed for the next board game
//   POST /replay/proof   the board game's replay log and the big merges it claims
// Both answer CODE_PROOFS_OFF unless the server verifies replays (--verify-replays).
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "backend/endpoints.h"
#include "backend/replay_proof.h"

namespace backend {

inline constexpr std::string_view kTicketPath = "/replay/ticket";
inline constexpr std::string_view kProofPath = "/replay/proof";

Reply IssueReplayTicket(const Call& c);

// Takes a proof's body as the transport delivers it, piece by piece, once the caller has been
// authenticated: the first line first, whose ticket must be the caller's and current before one
// byte more is read, then the log, up to the size the ticket allows. Reading stops at the first
// fault; the log is kept once, in the job that goes to the verifier.
class ProofIntake {
 public:
  explicit ProofIntake(const Call& c);
  // False: read no more (the answer is then a refusal).
  bool Take(std::string_view piece);
  // After the body ended: the re-play's answer, or the record's for a log proven already.
  Reply Finish();
  // What the body may still hold at most; a declared length above it is refused unread.
  std::size_t Allowed() const { return MAX_PROOF_BYTES; }
  // The length the request declares: the log's room is made once the ticket has been accepted.
  void Expect(std::size_t bytes) { expected_ = std::min(bytes, Allowed()); }

 private:
  bool Refuse(int code, std::string msg);
  const Call& c_;
  std::string first_;
  bool haveHead_ = false;
  bool fromRecord_ = false;  // every claim proven before: answered from the record
  ProofBody head_;
  ReplayTicket ticket_;
  ProofJob job_;
  std::size_t taken_ = 0;
  std::size_t expected_ = 0;
  std::optional<Reply> refusal_;
};

// The whole body at once (tests and tools): ProofIntake over one piece.
Reply ProveReplay(const Call& c, std::string_view body);

}  // namespace backend
