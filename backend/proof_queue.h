// Replay proofs as a job queue in PostgreSQL, for servers sharing a database: the game server
// puts each proof in a row of proof_jobs and answers from the verdict; verifier processes
// (drovik-server --verify-worker --db ADDRESS), any number on any machine that reaches the
// database, take one job at a time with FOR UPDATE SKIP LOCKED, re-play it in a verifier child
// process of their own (ProofWorkerPool), and write the verdict in the same transaction as the
// ticket's progress and the proven merges. The row lock is the job's lease: a verifier that dies
// drops its connection and with it the lock, and one that hangs past the lease has its session
// ended by the database (idle_in_transaction_session_timeout), so the job is taken again; a
// verdict is written only while the job has none, so a job is never proven twice.
// See docs/proof.md and docs/operations.md.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backend/endpoints.h"
#include "backend/replay_proof.h"
#include "backend/storage.h"

namespace backend {

struct ProofQueueOptions {
  std::string address;        // the PostgreSQL database the servers share
  double waitSeconds = 300;   // a proof no verifier answered by then is refused ("send it again")
  // Every answered proof: the seconds from enqueue to verdict, the verifier's CPU seconds, proven.
  std::function<void(double, double, bool)> observe;
  std::function<void(const std::string&)> log;
};

// The game server's side: enqueue and answer. A ProofChecker so that it turns proofs on like the
// in-process pool; ProveReplay hands it the whole proof (Prove) instead of calling Check.
class ProofQueue final : public ProofChecker {
 public:
  explicit ProofQueue(ProofQueueOptions options);
  ~ProofQueue() override;

  // Puts the proof of `job` against `before` (the ticket as the proof found it) in the queue and
  // waits for its verdict: the call's answer, as the in-process verifier gives it.
  Reply Prove(const Call& c, const ReplayTicket& before, const ProofJob& job);
  // Set before serving: called with every answered proof (the metrics).
  void SetObserver(std::function<void(double, double, bool)> observe) { options_.observe = std::move(observe); }
  // Proofs of this process waiting for their verdict now.
  int Waiting() const { return waiting_.load(); }
  // Not used: a queued proof is recorded by its verifier (always denied).
  ProofVerdict Check(const ProofJob& job) override;

 private:
  struct Conn;
  std::unique_ptr<Conn> TakeConn();
  void GiveConn(std::unique_ptr<Conn> c);
  void Listen();

  ProofQueueOptions options_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Conn>> idle_;
  std::condition_variable answered_;
  std::set<std::int64_t> done_;  // jobs whose verdict was announced and not yet read
  std::atomic<bool> stopping_{false};
  std::atomic<int> waiting_{0};
  std::thread listener_;
};

struct ProofQueueWorkerOptions {
  std::string address;
  double leaseSeconds = 300;  // a job held this long without a verdict is given to another verifier
  ProofWorkerOptions verifier;  // the re-play child process and its budget
  std::function<void(const std::string&)> log;
  std::atomic<bool>* stop = nullptr;  // set from outside to end the loop after the current job
};

// Takes and proves jobs until `stop` is set. Returns the exit status.
int RunProofQueueWorker(const ProofQueueWorkerOptions& options);
// drovik-server --verify-worker --db ADDRESS [--verify-budget S] [--verify-lease S]
//               [--assets DIR] [--proof-board NAME] [--quiet]
int RunProofQueueWorkerMain(int argc, char** argv);

}  // namespace backend
