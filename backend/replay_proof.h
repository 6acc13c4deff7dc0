// Proof of a big merge by replay: the server re-plays a board game's replay
// log with the game's own code and confirms or denies each largest-candy merge
// the game claims (docs/proof.md). This part has no game code in it: it reads
// a proof request, keeps the wire to the verifier processes (drovik-server
// --verify-worker, backend/replay_verifier.h) and holds them to a time budget.
//
//   POST /replay/proof   body: {"drovik_proof":1,"ticket":"...","claims":[{"f":812,"kind":"SoftCandy10"}]}
//                        then the replay log, line for line (docs/replay.md)
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace backend {

// Envelope codes of the proof calls and of a pass reward without a proof.
inline constexpr int CODE_NO_PROVEN_MERGE = 7104;  // no confirmed, unrewarded big merge left
inline constexpr int CODE_PROOF_REFUSED = 7105;    // the proof was denied; "msg" says why
inline constexpr int CODE_PROOFS_OFF = 7106;       // this server does not verify replays

// What one proof may hold. A game longer than this cannot be proven. A
// player who aims plays a board game for twenty minutes on average and some
// for three quarters of an hour; a log takes about 100 bytes a frame.
inline constexpr std::size_t MAX_PROOF_BYTES = 48u << 20;
inline constexpr int MAX_PROOF_FRAMES = 432000;         // two hours at 60 frames a second
inline constexpr double MAX_PROOF_SECONDS = 10800;      // game time the frames may add up to
inline constexpr std::size_t MAX_PROOF_CLAIMS = 64;
inline constexpr std::size_t MAX_PROOF_FIRST_LINE = 16 * 1024;  // the ticket and the claims
inline constexpr std::int64_t TICKET_LIFETIME_SECONDS = 86400;
// The kind a pass is counted for: the largest candy.
inline constexpr std::string_view BIG_MERGE_KIND = "SoftCandy10";
inline constexpr std::string_view PROOF_SCENE = "Game";
// How a proof is sent (any type is read; a form type is capped at 8 KiB by the transport).
inline constexpr std::string_view PROOF_CONTENT_TYPE = "application/x-ndjson";

struct ProofClaim {
  int frame = 0;      // the frame on which the largest candy was made and its pass counted
  std::string kind;   // must be BIG_MERGE_KIND
  bool operator==(const ProofClaim&) const = default;
};

struct ProofBody {
  std::string ticket;
  std::vector<ProofClaim> claims;
  std::string_view log;  // the replay log (points into the body)
};

// Reads a proof request's body: its first line names the ticket and the claims, the rest is
// the log. False with `why` for anything else (nothing of it is used then).
bool ParseProofBody(std::string_view body, ProofBody* out, std::string* why);
// The first line alone, without its newline (what is read of a proof before its log): the ticket
// and the claims; `out->log` stays empty. False with `why` as ParseProofBody.
bool ParseProofHead(std::string_view firstLine, ProofBody* out, std::string* why);

// The SHA-256 (hex) of a log's first line and its first `frames` frame lines: what a ticket
// remembers of the log it proved, so that a later proof of the same ticket must continue that
// game. False when the log has fewer frame lines. `total` gets the log's frame-line count.
bool LogPrefixDigest(std::string_view log, int frames, std::string* digest, int* total);

struct ProofJob {
  std::uint64_t seed = 0;  // the ticket's seed: the log's game must be of it
  std::string log;
  std::vector<ProofClaim> claims;
};

struct ProofVerdict {
  bool ok = false;             // the log re-played frame for frame and every claim held
  std::string why;             // when not: one line on what was wrong
  int frames = 0;              // frames re-played
  double playedSeconds = 0;    // the game time they cover
  double cpuSeconds = 0;       // CPU time of the re-play
  std::vector<int> bigMerges;  // frames on which the largest candy was made (pass counted)

  nlohmann::json ToJson() const;
  static bool FromJson(const nlohmann::json& j, ProofVerdict* out);
};

// Re-plays a proof job; the worker pool below in the server, the verifier itself in tests.
class ProofChecker {
 public:
  virtual ~ProofChecker() = default;
  virtual ProofVerdict Check(const ProofJob& job) = 0;
};

// The job and verdict on the wire between the server and a worker (a stream socket).
bool WriteProofJob(int fd, const ProofJob& job);
bool ReadProofJob(int fd, ProofJob* job);  // false at the end of the stream or on a bad job
bool WriteProofVerdict(int fd, const ProofVerdict& verdict);

struct ProofWorkerOptions {
  std::string exe = "/proc/self/exe";  // started as: exe --verify-worker ARGS...
  std::vector<std::string> args;
  int workers = 2;
  // Wall time one proof may take for each half hour of play its log covers
  // (this much at least); a worker past it is killed.
  double budgetSeconds = 30;
  std::function<void(const std::string&)> log;
};

// Worker processes, started on first use and again after one died or overran its budget, so
// that no log can stop or slow the server itself. Safe from any request thread.
class ProofWorkerPool final : public ProofChecker {
 public:
  explicit ProofWorkerPool(ProofWorkerOptions options);
  ~ProofWorkerPool() override;
  ProofVerdict Check(const ProofJob& job) override;

 private:
  struct Worker {
    pid_t pid = -1;
    int fd = -1;
  };
  bool Spawn(Worker* w, std::string* why);
  void Kill(Worker* w);
  ProofWorkerOptions options_;
  std::mutex mutex_;
  std::condition_variable free_;
  std::vector<Worker> idle_;
  int busy_ = 0;
  bool stopping_ = false;
};

}  // namespace backend
