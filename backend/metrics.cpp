/*
 * Counts calls and proofs in memory and turns the totals into Prometheus text when a collector
 * asks. Render runs on the metrics server's own threads while other threads may be observing, so
 * the totals are atomics or sit behind a mutex. Figures from elsewhere come through optional
 * callbacks, which are read without a lock and so have to be set before scrapes begin.
 * CachedFigures makes the database callback out of a FiguresReader. The server must go through
 * Bind, then Start, then Stop.
 */
#include "backend/metrics.h"

#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>

#include "backend/endpoints.h"
#include "backend/identity_service.h"
#include "backend/pg_storage.h"
#include "backend/proof_endpoints.h"
#include "protocol/wire.h"

namespace backend {

namespace {

// Call latencies: a signed read answers in well under a millisecond on a quiet machine; a call
// waiting for the database pool or a proof takes longer.
const std::vector<double> CALL_BOUNDS{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};
// A proof re-plays minutes of a game: tenths of seconds to a minute.
const std::vector<double> PROOF_BOUNDS{0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 120};

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// A label value: backslash, quote and line feed escaped as the text format asks.
std::string Label(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Has to come once per metric, ahead of its samples. The help text goes in unescaped, so it must
// hold no backslash or line feed.
void Head(std::string* out, const char* name, const char* type, const char* help) {
  *out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// Keeps one connection between reads and opens it on the first Read. It has no lock of its own, so
// calls must not overlap; the mutex in CachedFigures sees to that.
class PgFigures final : public FiguresReader {
 public:
  explicit PgFigures(std::string address) : address_(std::move(address)) {}
  ~PgFigures() override {
    if (c_) PQfinish(c_);
  }

  DatabaseFigures Read(DayNumber today) override {
    DatabaseFigures f;
    // A broken connection is dropped and opened anew. A failed attempt also leaves an object in
    // c_, which the next Read or the destructor releases.
    if (!c_ || PQstatus(c_) != CONNECTION_OK) {
      if (c_) PQfinish(c_);
      c_ = PQconnectdb(address_.c_str());
      // libpq prints server notices to stderr by default; the empty handler drops them. The
      // setting belongs to one connection, so each reconnect needs it again.
      PQsetNoticeProcessor(c_, [](void*, const char*) {}, nullptr);
      if (PQstatus(c_) != CONNECTION_OK) return f;
    }
    std::string day = std::to_string(today);
    const char* params[] = {day.c_str()};
    PGresult* r = PQexecParams(c_, "SELECT kind, SUM(amount) FROM ledger WHERE day = $1 AND amount > 0 GROUP BY kind",
                               1, nullptr, params, nullptr, nullptr, 0);
    // A failure of the ledger or the withdrawals query makes the whole reading invalid. The proof
    // queue query leaves ok alone: if its table is missing, haveProofJobs stays false and Render
    // omits that gauge.
    bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    for (int i = 0; ok && i < PQntuples(r); ++i) f.paidToday[PQgetvalue(r, i, 0)] = std::stoll(PQgetvalue(r, i, 1));
    PQclear(r);
    r = PQexec(c_, "SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM withdrawals WHERE status = 'pending'");
    ok = ok && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    if (ok) {
      f.pendingWithdrawals = std::stoll(PQgetvalue(r, 0, 0));
      f.pendingWithdrawalUnits = std::stoll(PQgetvalue(r, 0, 1));
    }
    PQclear(r);
    // The shared proof queue, where the schema has it.
    r = PQexec(c_, "SELECT COUNT(*) FROM proof_jobs WHERE verdict IS NULL");
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
      f.haveProofJobs = true;
      f.proofJobsQueued = std::stoll(PQgetvalue(r, 0, 0));
    }
    PQclear(r);
    f.ok = ok;
    return f;
  }

 private:
  std::string address_;
  PGconn* c_ = nullptr;
};

class SqliteFigures final : public FiguresReader {
 public:
  explicit SqliteFigures(std::string file) : file_(std::move(file)) {}
  ~SqliteFigures() override {
    if (db_) sqlite3_close(db_);
  }

  DatabaseFigures Read(DayNumber today) override {
    DatabaseFigures f;
    if (!db_) {
      if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed. The
        // null then makes the next Read try again.
        sqlite3_close(db_);
        db_ = nullptr;
        return f;
      }
      sqlite3_busy_timeout(db_, 1000);
    }
    bool ok = true;
    sqlite3_stmt* s = nullptr;
    ok = sqlite3_prepare_v2(db_, "SELECT kind, SUM(amount) FROM ledger WHERE day = ? AND amount > 0 GROUP BY kind", -1,
                            &s, nullptr) == SQLITE_OK;
    if (ok) {
      sqlite3_bind_int64(s, 1, today);
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        f.paidToday[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int64(s, 1);
      // The loop ends on whatever is not a row. SQLITE_DONE alone means the sums are complete; a
      // busy or I/O error may have cut them short.
      ok = rc == SQLITE_DONE;
    }
    sqlite3_finalize(s);
    // If the ledger query failed, the next prepare is skipped; the null keeps the second finalize
    // from releasing the same statement twice.
    s = nullptr;
    ok = ok && sqlite3_prepare_v2(db_, "SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM withdrawals WHERE status = 'pending'",
                                  -1, &s, nullptr) == SQLITE_OK;
    if (ok && sqlite3_step(s) == SQLITE_ROW) {
      f.pendingWithdrawals = sqlite3_column_int64(s, 0);
      f.pendingWithdrawalUnits = sqlite3_column_int64(s, 1);
    } else {
      ok = false;
    }
    sqlite3_finalize(s);
    f.ok = ok;
    return f;
  }

 private:
  std::string file_;
  sqlite3* db_ = nullptr;
};

}  // namespace

// bounds_ is declared before counts_, so its size is known when the array is allocated. The bounds
// must ascend, as Observe stops at the first that fits.
Histogram::Histogram(std::vector<double> bounds)
    : bounds_(std::move(bounds)), counts_(new std::atomic<std::uint64_t>[bounds_.size() + 1]) {
  for (std::size_t i = 0; i <= bounds_.size(); ++i) counts_[i] = 0;
}

// With CALL_BOUNDS, 0.003 s passes 0.0005, 0.001 and 0.0025 and lands in slot 3, the 0.005 bucket.
// A value equal to a bound belongs to that bucket, as "le" means; 7 s exceeds them all and goes to
// slot 13, +Inf.
void Histogram::Observe(double seconds) {
  std::size_t i = 0;
  while (i < bounds_.size() && seconds > bounds_[i]) ++i;
  counts_[i].fetch_add(1, std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
  sumMicros_.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

void Histogram::Write(std::string* out, const std::string& name) const {
  // Buckets are cumulative in the text format.
  std::uint64_t running = 0;
  for (std::size_t i = 0; i < bounds_.size(); ++i) {
    running += counts_[i].load(std::memory_order_relaxed);
    *out += name + "_bucket{le=\"" + Number(bounds_[i]) + "\"} " + std::to_string(running) + "\n";
  }
  // Slots holding 2, 3 and 1 come out as 2, 5 and, at +Inf, 6. _count prints this same total, so
  // the two agree even if Observe runs during the write.
  running += counts_[bounds_.size()].load(std::memory_order_relaxed);
  *out += name + "_bucket{le=\"+Inf\"} " + std::to_string(running) + "\n";
  *out += name + "_sum " + Number(static_cast<double>(sumMicros_.load()) / 1e6) + "\n";
  *out += name + "_count " + std::to_string(running) + "\n";
}

// Nothing is opened here. A database that cannot be reached shows up as ok = false at a scrape,
// not as an error at this point.
std::unique_ptr<FiguresReader> FiguresReader::Open(const std::string& db) {
  if (IsPostgresAddress(db)) return std::make_unique<PgFigures>(db);
  return std::make_unique<SqliteFigures>(db);
}

std::set<std::string> GamePaths() {
  std::set<std::string> out{std::string(protocol::kLoginPath), std::string(kProofPath), kIdentityCheckPath};
  for (const Endpoint& e : Endpoints()) out.insert(std::string(e.path));
  return out;
}

Metrics::Metrics(std::set<std::string> paths)
    : paths_(std::move(paths)), callSeconds_(CALL_BOUNDS), proofSeconds_(PROOF_BOUNDS) {}

// An exact match wins, then a prefix: /res/a.png counts under /res/, and whatever starts with
// /admin under /admin. One series for each prefix keeps the map small however many files are asked
// for.
void Metrics::ObserveCall(std::string_view path, int status, int code, double seconds) {
  std::string label = "other";
  if (paths_.count(std::string(path))) {
    label = path;
  } else if (path.substr(0, 5) == "/res/") {
    label = "/res/";
  } else if (path.substr(0, 6) == "/admin") {
    label = "/admin";
  }
  {
    std::lock_guard lock(mutex_);
    ++calls_[CallKey{std::move(label), status, code}];
  }
  callSeconds_.Observe(seconds);
}

// Neither time may be negative: converting a negative value to the unsigned microsecond totals has
// no defined result.
void Metrics::ObserveProof(double seconds, double cpuSeconds, bool proven) {
  proofSeconds_.Observe(seconds);
  proofCpuMicros_.fetch_add(static_cast<std::uint64_t>(cpuSeconds * 1e6));
  (proven ? proofsProven_ : proofsDenied_).fetch_add(1);
}

std::string Metrics::Render() {
  std::string out;
  Head(&out, "drovik_calls_total", "counter", "Calls answered, by path, HTTP status and envelope code (0: none).");
  {
    // Held just while the map is turned into text, since ObserveCall waits for it. The callbacks
    // further down, which may query a database, run after its release.
    std::lock_guard lock(mutex_);
    for (const auto& [key, n] : calls_)
      out += "drovik_calls_total{path=\"" + Label(key.path) + "\",status=\"" + std::to_string(key.status) +
             "\",code=\"" + std::to_string(key.code) + "\"} " + std::to_string(n) + "\n";
  }
  Head(&out, "drovik_call_seconds", "histogram", "Time from a request's arrival to its answer.");
  callSeconds_.Write(&out, "drovik_call_seconds");

  Head(&out, "drovik_proofs_in_flight", "gauge", "Proofs this process is waiting on a verifier (or the shared queue) for.");
  // When set, proofsWaiting replaces the count kept by ProofStarted and ProofEnded; the two are
  // not added.
  out += "drovik_proofs_in_flight " + std::to_string(proofsWaiting ? proofsWaiting() : proofsInFlight_.load()) + "\n";
  Head(&out, "drovik_proofs_total", "counter", "Proofs re-played, by verdict.");
  out += "drovik_proofs_total{verdict=\"proven\"} " + std::to_string(proofsProven_.load()) + "\n";
  out += "drovik_proofs_total{verdict=\"denied\"} " + std::to_string(proofsDenied_.load()) + "\n";
  Head(&out, "drovik_proof_seconds", "histogram", "Wall time of a proof's re-play, queueing for a verifier included.");
  proofSeconds_.Write(&out, "drovik_proof_seconds");
  Head(&out, "drovik_proof_cpu_seconds_total", "counter", "CPU time the verifiers spent re-playing.");
  out += "drovik_proof_cpu_seconds_total " + Number(static_cast<double>(proofCpuMicros_.load()) / 1e6) + "\n";

  if (pool) {
    auto [inUse, open] = pool();
    Head(&out, "drovik_db_connections_in_use", "gauge", "Database connections of this process serving a call now.");
    out += "drovik_db_connections_in_use " + std::to_string(inUse) + "\n";
    Head(&out, "drovik_db_connections_open", "gauge", "Database connections this process holds open.");
    out += "drovik_db_connections_open " + std::to_string(open) + "\n";
  }
  if (nonceWrites) {
    Head(&out, "drovik_nonce_writes_total", "counter",
         "Statements that wrote the nonce window, each for the signed calls waiting together.");
    out += "drovik_nonce_writes_total " + std::to_string(nonceWrites()) + "\n";
  }
  if (database) {
    DatabaseFigures f = database();
    Head(&out, "drovik_database_up", "gauge", "1 when the figures below were read from the database just now.");
    out += std::string("drovik_database_up ") + (f.ok ? "1" : "0") + "\n";
    // After a failed read the figures are left out, so a collector sees a gap and not a false
    // zero.
    if (f.ok) {
      Head(&out, "drovik_paid_today_units", "gauge",
           "Credits of the economy's day by ledger kind, in 1/10000 yuan (every process's).");
      for (const auto& [kind, units] : f.paidToday)
        out += "drovik_paid_today_units{kind=\"" + Label(kind) + "\"} " + std::to_string(units) + "\n";
      Head(&out, "drovik_withdrawals_pending", "gauge", "Withdrawals not paid out yet.");
      out += "drovik_withdrawals_pending " + std::to_string(f.pendingWithdrawals) + "\n";
      Head(&out, "drovik_withdrawals_pending_units", "gauge", "Their amount, in 1/10000 yuan.");
      out += "drovik_withdrawals_pending_units " + std::to_string(f.pendingWithdrawalUnits) + "\n";
      if (f.haveProofJobs) {
        Head(&out, "drovik_proof_jobs_queued", "gauge", "Proofs in the shared queue waiting for a verifier.");
        out += "drovik_proof_jobs_queued " + std::to_string(f.proofJobsQueued) + "\n";
      }
    }
  }
  return out;
}

// The in-flight count goes down on both ways out, or a throwing verifier would raise the gauge for
// good. A proof that threw enters neither the histogram nor the verdict counts, as it has no
// verdict.
ProofVerdict MeteredProofChecker::Check(const ProofJob& job) {
  metrics_.ProofStarted();
  auto start = std::chrono::steady_clock::now();
  ProofVerdict v;
  try {
    v = inner_.Check(job);
  } catch (...) {
    metrics_.ProofEnded();
    throw;
  }
  metrics_.ProofEnded();
  metrics_.ObserveProof(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                        v.cpuSeconds, v.ok);
  return v;
}

MetricsServer::MetricsServer(Metrics& metrics) : metrics_(metrics), http_(std::make_unique<httplib::Server>()) {
  // The server takes ownership of the pool. A kept-alive connection occupies one of the two
  // workers, hence the short idle timeout below.
  http_->new_task_queue = [] { return new httplib::ThreadPool(2); };
  http_->set_keep_alive_timeout(2);
  http_->set_read_timeout(5, 0);
  http_->Get(METRICS_PATH, [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(metrics_.Render(), "text/plain; version=0.0.4; charset=utf-8");
  });
}

MetricsServer::~MetricsServer() { Stop(); }

// Port 0 lets the system pick a free port, and port_ then holds the real one for Port(). Failure
// leaves port_ at zero or below.
bool MetricsServer::Bind(const std::string& host, int port, std::string* error) {
  port_ = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (port_ <= 0) {
    *error = "cannot listen for metrics on " + host + ":" + std::to_string(port);
    return false;
  }
  return true;
}

void MetricsServer::Start() {
  thread_ = std::thread([this] { http_->listen_after_bind(); });
}

void MetricsServer::Stop() {
  // Not joinable means never started or already stopped, so the destructor may follow an explicit
  // Stop.
  if (!thread_.joinable()) return;
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // stop() acts on a running server only; called before the thread had begun to listen, it would
  // do nothing and join() would wait on.
  http_->stop();
  thread_.join();
}

// Copies of the returned function share one cache. With a maximum age of 5, a reading begun at
// second 10 serves calls until second 15, when the next one reads again. A failed reading is kept
// just as long, so a database that is down is not asked at every scrape.
std::function<DatabaseFigures()> CachedFigures(std::shared_ptr<FiguresReader> reader, DayOf today,
                                               double maxAgeSeconds) {
  struct Cache {
    std::mutex mutex;
    std::chrono::steady_clock::time_point at{};
    DatabaseFigures figures;
    bool have = false;
  };
  auto cache = std::make_shared<Cache>();
  return [reader, today, maxAgeSeconds, cache] {
    // Held during the read as well: scrapes arriving together wait for one reading, and the
    // reader's single connection serves one thread at a time.
    std::lock_guard lock(cache->mutex);
    auto now = std::chrono::steady_clock::now();
    if (!cache->have || std::chrono::duration<double>(now - cache->at).count() >= maxAgeSeconds) {
      cache->figures = reader->Read(today());
      cache->at = now;
      cache->have = true;
    }
    return cache->figures;
  };
}

}  // namespace backend
