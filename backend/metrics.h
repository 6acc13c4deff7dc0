// What an operator scrapes from a game-server process: calls by path and envelope code, their
// latency, the proof verifier's load and time, the database pool, and from the database today's
// payouts and the pending withdrawals. Served as Prometheus text at "/metrics" on a listen
// address of its own (--metrics-port), never on the game's port. See docs/operations.md.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "backend/replay_proof.h"
#include "backend/storage.h"

namespace httplib {
class Server;
}

namespace backend {

inline constexpr const char* METRICS_PATH = "/metrics";

// A latency histogram with fixed buckets (seconds); safe from any thread.
class Histogram {
 public:
  explicit Histogram(std::vector<double> bounds);
  void Observe(double seconds);
  // The histogram's lines for `name` (the _bucket, _sum and _count series).
  void Write(std::string* out, const std::string& name) const;

 private:
  std::vector<double> bounds_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> counts_;  // one per bound, then +Inf
  std::atomic<std::uint64_t> count_{0};
  std::atomic<std::uint64_t> sumMicros_{0};
};

// What the database knows, read at a scrape (and kept a few seconds, so that scrapes by several
// collectors do not each scan the ledger).
struct DatabaseFigures {
  bool ok = false;                      // false: the database could not be read this time
  std::map<std::string, Money> paidToday;  // credits of the economy's day, by ledger kind
  std::int64_t pendingWithdrawals = 0;
  Money pendingWithdrawalUnits = 0;
  std::int64_t proofJobsQueued = 0;     // proofs waiting for a verifier (the shared job queue)
  bool haveProofJobs = false;
};

// Reads DatabaseFigures over a connection of its own (PostgreSQL) or a read-only handle
// (SQLite), apart from the game's pool.
class FiguresReader {
 public:
  virtual ~FiguresReader() = default;
  virtual DatabaseFigures Read(DayNumber today) = 0;
  // For "--db ADDRESS|FILE", as the server's storage is chosen.
  static std::unique_ptr<FiguresReader> Open(const std::string& db);
};

// The game's own paths: the login, every endpoint, the proof and the identity check.
std::set<std::string> GamePaths();

class Metrics {
 public:
  // `paths`: the paths that get a label of their own; any other is counted as "other" (so a
  // scanner walking random paths cannot grow the scrape).
  explicit Metrics(std::set<std::string> paths = GamePaths());

  // One answered call: its path, HTTP status, envelope code (0 when it had none) and time.
  void ObserveCall(std::string_view path, int status, int code, double seconds);
  // One proof re-played by the verifier: wall time, and CPU time of the re-play.
  void ObserveProof(double seconds, double cpuSeconds, bool proven);
  void ProofStarted() { proofsInFlight_.fetch_add(1); }
  void ProofEnded() { proofsInFlight_.fetch_sub(1); }

  // Gauges read at a scrape. Either may be empty.
  std::function<std::pair<int, int>()> pool;  // database connections in use, open
  std::function<std::uint64_t()> nonceWrites;  // statements that wrote the nonce window
  std::function<int()> proofsWaiting;          // proofs queued in the database by this process
  std::function<DatabaseFigures()> database;

  std::string Render();

 private:
  struct CallKey {
    std::string path;
    int status;
    int code;
    bool operator<(const CallKey& o) const {
      return std::tie(path, status, code) < std::tie(o.path, o.status, o.code);
    }
  };
  std::set<std::string> paths_;
  std::mutex mutex_;
  std::map<CallKey, std::uint64_t> calls_;
  Histogram callSeconds_;
  Histogram proofSeconds_;
  std::atomic<std::int64_t> proofsInFlight_{0};
  std::atomic<std::uint64_t> proofsProven_{0}, proofsDenied_{0};
  std::atomic<std::uint64_t> proofCpuMicros_{0};
};

// Times every proof through the verifier it wraps into Metrics.
class MeteredProofChecker final : public ProofChecker {
 public:
  MeteredProofChecker(ProofChecker& inner, Metrics& metrics) : inner_(inner), metrics_(metrics) {}
  ProofVerdict Check(const ProofJob& job) override;

 private:
  ProofChecker& inner_;
  Metrics& metrics_;
};

// "/metrics" on its own address: an operator's collector reaches it, players never do.
class MetricsServer {
 public:
  explicit MetricsServer(Metrics& metrics);
  ~MetricsServer();
  bool Bind(const std::string& host, int port, std::string* error);
  int Port() const { return port_; }
  void Start();
  void Stop();

 private:
  Metrics& metrics_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = 0;
};

// The time since 1970 of the server's clock, as the economy's day, for the scrape of payouts.
using DayOf = std::function<DayNumber()>;

// DatabaseFigures from `reader`, read at most every `maxAgeSeconds`.
std::function<DatabaseFigures()> CachedFigures(std::shared_ptr<FiguresReader> reader, DayOf today,
                                               double maxAgeSeconds = 5);

}  // namespace backend
