/*
 * Carries replay proofs through the proof_jobs table from a game server to verifier processes and
 * back. On the server, Prove inserts a row, wakes the verifiers and waits until the row has a
 * verdict, while the Listen thread turns announcements into wake-ups through done_ and answered_,
 * guarded by mutex_. On the verifier, RunProofQueueWorker keeps one connection and calls ProveOne
 * repeatedly, which locks a job, re-plays it and commits verdict, ticket progress and merges
 * together. The row is what counts on both sides; notifications merely shorten the polling.
 */
#include "backend/proof_queue.h"

#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "backend/pg_storage.h"
#include "protocol/clock.h"

namespace backend {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* JOBS_CHANNEL = "drovik_proof_jobs";
constexpr const char* DONE_CHANNEL = "drovik_proof_done";

// One libpq result, cleared when it goes.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  // Leaves the source null so that the result is cleared once; PQclear accepts null.
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  ~Result() { PQclear(r_); }
  bool Ok() const {
    ExecStatusType s = PQresultStatus(r_);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  int Rows() const { return PQntuples(r_); }
  bool Null(int row, int col) const { return PQgetisnull(r_, row, col); }
  std::string Text(int row, int col) const { return PQgetvalue(r_, row, col); }
  std::int64_t Int(int row, int col) const { return Null(row, col) ? 0 : std::stoll(PQgetvalue(r_, row, col)); }
  double Real(int row, int col) const { return Null(row, col) ? 0 : std::strtod(PQgetvalue(r_, row, col), nullptr); }
  // Takes the length from libpq, since a log may hold zero bytes, at which Text would stop.
  std::string Bytes(int row, int col) const { return std::string(PQgetvalue(r_, row, col), PQgetlength(r_, row, col)); }
  std::string Error() const {
    std::string e = PQresultErrorMessage(r_);
    while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
    return e;
  }
  // PQcmdTuples gives the count as text, empty for commands that count no rows; that reads as 0.
  std::int64_t Affected() const {
    const char* n = PQcmdTuples(r_);
    return n && *n ? std::stoll(n) : 0;
  }

 private:
  PGresult* r_;
};

// Parameters as text, except those marked binary (the log, which may hold any byte).
Result Run(PGconn* c, const char* sql, const std::vector<std::string>& values, const std::vector<bool>& binary = {},
           bool binaryResult = false) {
  // These pointers lead into values, which must outlive the call. libpq uses the lengths for
  // binary parameters only, and with no types given the server infers them from the statement.
  std::vector<const char*> v;
  std::vector<int> lengths, formats;
  for (std::size_t i = 0; i < values.size(); ++i) {
    v.push_back(values[i].c_str());
    lengths.push_back(static_cast<int>(values[i].size()));
    formats.push_back(i < binary.size() && binary[i] ? 1 : 0);
  }
  return Result(PQexecParams(c, sql, static_cast<int>(v.size()), nullptr, v.data(), lengths.data(), formats.data(),
                             binaryResult ? 1 : 0));
}

PGconn* Connect(const std::string& address, std::string* why) {
  PGconn* c = PQconnectdb(address.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    *why = PQerrorMessage(c);
    while (!why->empty() && why->back() == '\n') why->pop_back();
    PQfinish(c);
    return nullptr;
  }
  // libpq prints notices to stderr by default; this discards them.
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  return c;
}

// Waits up to `ms` for a notification on `c`; true when one (or more) came.
bool WaitForNotice(PGconn* c, int ms, std::vector<std::string>* payloads = nullptr) {
  // Reads what the socket holds without blocking and empties libpq's notice queue. It has to run
  // before poll as well: a notice that arrived with an earlier query's answer is already in
  // libpq's memory, and poll would not report it.
  auto drain = [&] {
    bool any = false;
    PQconsumeInput(c);
    while (PGnotify* n = PQnotifies(c)) {
      any = true;
      if (payloads) payloads->push_back(n->extra ? n->extra : "");
      PQfreemem(n);
    }
    return any;
  };
  if (drain()) return true;
  // A lost connection may have no socket: this then returns at once and the caller's PQstatus
  // check takes over. Input of another kind also ends the poll, so the second drain decides
  // whether a notice came.
  pollfd p{PQsocket(c), POLLIN, 0};
  if (p.fd < 0 || ::poll(&p, 1, ms) <= 0) return false;
  return drain();
}

// Writes claims on frames 120 and 480 of kind K as [{"f":120,"kind":"K"},{"f":480,"kind":"K"}],
// and no claims as []. ClaimsFrom reads the same keys back, so the two must change together.
std::string ClaimsText(const std::vector<ProofClaim>& claims) {
  nlohmann::json j = nlohmann::json::array();
  for (const ProofClaim& c : claims) j.push_back({{"f", c.frame}, {"kind", c.kind}});
  return j.dump();
}

// Parsing runs without exceptions: broken text yields a value that is not an array and so returns
// false. On false, out may already hold the claims read before the bad one.
bool ClaimsFrom(const std::string& text, std::vector<ProofClaim>* out) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_array()) return false;
  for (const auto& c : j) {
    if (!c.is_object() || !c.contains("f") || !c["f"].is_number_integer() || !c.contains("kind") || !c["kind"].is_string())
      return false;
    out->push_back({c["f"].get<int>(), c["kind"].get<std::string>()});
  }
  return true;
}

Reply Refusal(int code, std::string msg) {
  Reply r;
  r.code = code;
  r.msg = std::move(msg);
  return r;
}

}  // namespace

struct ProofQueue::Conn {
  PGconn* c = nullptr;
  ~Conn() {
    if (c) PQfinish(c);
  }
};

// Started in the body, once the mutex, the condition variable and the flags that Listen uses
// exist.
ProofQueue::ProofQueue(ProofQueueOptions options) : options_(std::move(options)) {
  listener_ = std::thread([this] { Listen(); });
}

// Listen sees the flag between its waits of 200 ms; a call waiting in Prove wakes, looks at its
// row once more and then gives up.
ProofQueue::~ProofQueue() {
  stopping_ = true;
  answered_.notify_all();
  if (listener_.joinable()) listener_.join();
}

// Reuses an idle connection or opens a new one, and throws when the database cannot be reached.
// Connecting happens after the lock is released, so a slow connect does not hold up other calls or
// the listener.
std::unique_ptr<ProofQueue::Conn> ProofQueue::TakeConn() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
  }
  std::string why;
  auto c = std::make_unique<Conn>();
  c->c = Connect(options_.address, &why);
  if (!c->c) throw std::runtime_error("cannot reach database " + AddressWithoutPassword(options_.address) + ": " + why);
  return c;
}

// Keeps a connection only if it is alive and outside any transaction, and at most 8 of them; one
// that is not kept is closed when c goes out of scope.
void ProofQueue::GiveConn(std::unique_ptr<Conn> c) {
  if (PQstatus(c->c) != CONNECTION_OK || PQtransactionStatus(c->c) != PQTRANS_IDLE) return;
  std::lock_guard lock(mutex_);
  if (idle_.size() < 8) idle_.push_back(std::move(c));
}

// Wakes the waiting calls as verifiers announce verdicts; each call also looks at its row once a
// second, so an announcement lost with a dropped connection delays an answer by a second at most.
void ProofQueue::Listen() {
  PGconn* c = nullptr;
  while (!stopping_) {
    if (!c || PQstatus(c) != CONNECTION_OK) {
      if (c) PQfinish(c);
      std::string why;
      c = Connect(options_.address, &why);
      // LISTEN belongs to the session, so it is repeated after every reconnect. It takes no
      // parameters, which is why the channel name is joined into the statement.
      if (c && !Run(c, (std::string("LISTEN ") + DONE_CHANNEL).c_str(), {}).Ok()) {
        PQfinish(c);
        c = nullptr;
      }
      if (!c) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        continue;
      }
    }
    std::vector<std::string> ids;
    if (WaitForNotice(c, 200, &ids)) {
      std::lock_guard lock(mutex_);
      for (const std::string& id : ids) {
        char* end = nullptr;
        long long n = std::strtoll(id.c_str(), &end, 10);
        if (end && !*end) done_.insert(n);
      }
      answered_.notify_all();
    }
  }
  if (c) PQfinish(c);
}

// ProofIntake::Finish recognises this class by a dynamic_cast and calls Prove before it would
// reach Check.
ProofVerdict ProofQueue::Check(const ProofJob&) {
  ProofVerdict v;
  v.why = "queued proofs are recorded by their verifier";
  return v;
}

Reply ProofQueue::Prove(const Call& c, const ReplayTicket& before, const ProofJob& job) {
  const auto start = Clock::now();
  // Counts this call in waiting_ through a destructor, so that each return and each exception
  // takes it out again.
  struct Count {
    std::atomic<int>& n;
    explicit Count(std::atomic<int>& w) : n(w) { ++n; }
    ~Count() { --n; }
  } counted(waiting_);
  std::int64_t id = 0;
  {
    // The connection goes back before the wait begins, so waiting proofs hold none. If the insert
    // fails, the exception closes it instead of returning it to the pool.
    auto conn = TakeConn();
    Result r = Run(conn->c,
                   "INSERT INTO proof_jobs(player_id, ticket_id, seed, claims, log, before_frames, before_digest, created_at) "
                   "VALUES($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id",
                   {std::to_string(c.player), before.id, std::to_string(static_cast<std::int64_t>(before.seed)),
                    ClaimsText(job.claims), job.log, std::to_string(before.provenFrames), before.provenDigest,
                    std::to_string(c.now)},
                   {false, false, false, false, true});
    if (!r.Ok() || r.Rows() != 1) throw std::runtime_error("proof queue: " + r.Error());
    id = r.Int(0, 0);
    // The insert has committed by itself at this point, so a woken verifier can see the row. The
    // result is not checked because an idle verifier looks for jobs every half second anyway.
    Run(conn->c, "SELECT pg_notify($1, '')", {JOBS_CHANNEL});
    GiveConn(std::move(conn));
  }
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.waitSeconds));
  while (true) {
    {
      std::unique_lock lock(mutex_);
      // The announcement may arrive before this wait starts; the predicate then finds the id in
      // done_ and does not sleep.
      answered_.wait_for(lock, std::chrono::seconds(1), [&] { return done_.count(id) > 0 || stopping_.load(); });
      done_.erase(id);
    }
    auto conn = TakeConn();
    // The row is read after each wake-up or timeout, whether or not the id was announced; a null
    // verdict means the job is still open.
    Result r = Run(conn->c, "SELECT verdict, why, frames, added, cpu_seconds FROM proof_jobs WHERE id = $1",
                   {std::to_string(id)});
    if (!r.Ok()) throw std::runtime_error("proof queue: " + r.Error());
    GiveConn(std::move(conn));
    if (r.Rows() == 1 && !r.Null(0, 0)) {
      const bool proven = r.Text(0, 0) == "proven";
      if (options_.observe)
        options_.observe(std::chrono::duration<double>(Clock::now() - start).count(), r.Real(0, 4), proven);
      if (!proven) return Refusal(CODE_PROOF_REFUSED, r.Text(0, 1));
      std::vector<int> claimed;
      for (const ProofClaim& claim : job.claims) claimed.push_back(claim.frame);
      Reply reply;
      reply.records = {{"confirmed", claimed}, {"added", r.Int(0, 3)}, {"unspent", c.storage.UnspentMerges(c.player)},
                       {"frames", r.Int(0, 2)}};
      return reply;
    }
    // Tested after the row has been read, so a verdict written just before the deadline is still
    // answered. With a wait of 300 seconds and no announcement, the row is read about 300 times.
    if (Clock::now() >= deadline || stopping_) {
      // Nobody may prove it later for nothing: a job no one waits for is withdrawn unless a
      // verifier holds it right now (then its verdict stands, and the proof sent again is
      // answered from the ticket's progress).
      auto cancel = TakeConn();
      // SKIP LOCKED makes the inner select come back empty while a verifier holds the row, so the
      // update changes nothing instead of waiting for that verifier. Otherwise the verdict set
      // here keeps later verifiers from taking the job, and the emptied log frees its room.
      Run(cancel->c,
          "UPDATE proof_jobs SET verdict = 'denied', why = 'not verified in time', log = '', finished_at = $2 "
          "WHERE id = (SELECT id FROM proof_jobs WHERE id = $1 AND verdict IS NULL FOR UPDATE SKIP LOCKED)",
          {std::to_string(id), std::to_string(protocol::UnixSecondsNow())});
      GiveConn(std::move(cancel));
      return Refusal(CODE_PROOF_REFUSED, "no verifier answered in time; send the proof again");
    }
  }
}

namespace {

// One job taken and proven inside the transaction that holds its row. False when the connection
// failed (the caller connects again).
bool ProveOne(PGconn* c, ProofWorkerPool& verifier, const ProofQueueWorkerOptions& o, bool* tookOne) {
  *tookOne = false;
  // A false return may leave this transaction open; the caller then closes the connection, which
  // rolls it back and releases the job's row.
  if (!Run(c, "BEGIN", {}).Ok()) return false;
  // Takes the oldest open job that no other verifier has locked. The lock lasts until the
  // transaction ends, so it covers the whole re-play.
  Result job = Run(c,
                   "SELECT id, player_id, ticket_id, seed, claims, before_frames, before_digest FROM proof_jobs "
                   "WHERE verdict IS NULL ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED",
                   {});
  if (!job.Ok()) return false;
  if (job.Rows() == 0) {
    Run(c, "ROLLBACK", {});
    return PQstatus(c) == CONNECTION_OK;
  }
  *tookOne = true;
  const std::string id = job.Text(0, 0);
  ReplayTicket before;
  before.playerId = job.Int(0, 1);
  before.id = job.Text(0, 2);
  // Undoes the cast to a signed number with which Prove stored the seed.
  before.seed = static_cast<std::uint64_t>(job.Int(0, 3));
  before.provenFrames = static_cast<int>(job.Int(0, 5));
  before.provenDigest = job.Text(0, 6);
  ProofJob proof;
  proof.seed = before.seed;
  // The result format applies to a whole query, so the log is fetched by itself in binary, while
  // the columns above are read as text.
  Result logRow = Run(c, "SELECT log FROM proof_jobs WHERE id = $1", {id}, {}, true);
  if (!logRow.Ok() || logRow.Rows() != 1) return false;
  proof.log = logRow.Bytes(0, 0);
  if (o.log) o.log("proof job " + id + ": taken (" + std::to_string(proof.log.size()) + " bytes)");

  ProofVerdict verdict;
  if (!ClaimsFrom(job.Text(0, 4), &proof.claims)) {
    verdict.why = "the job's claims cannot be read";
  } else {
    // The session sits idle in its transaction during the re-play, so this time counts against the
    // lease.
    verdict = verifier.Check(proof);
  }
  // The verdict and what it proves, in the transaction that holds the job: the ticket moves on
  // only from the state the proof was checked against, as in the server's own recording. A
  // verifier whose lease ran out has lost its session: nothing of this is written then (the
  // job's next verifier writes its own verdict).
  std::string digest, failure;
  int total = 0;
  int added = 0;
  const std::string now = std::to_string(protocol::UnixSecondsNow());
  auto write = [&]() -> bool {
    if (verdict.ok) {
      LogPrefixDigest(proof.log, verdict.frames, &digest, &total);
      // If the proof was checked against 400 proven frames and another has since moved the ticket
      // to 700, the WHERE matches no row and the count is 0. That is a denial to be recorded, not
      // a failure: the transaction goes on and commits the reason.
      Result moved = Run(c,
                         "UPDATE replay_tickets SET proven_frames = $1, proven_digest = $2 "
                         "WHERE id = $3 AND player_id = $4 AND proven_frames = $5 AND proven_digest = $6",
                         {std::to_string(verdict.frames), digest, before.id, std::to_string(before.playerId),
                          std::to_string(before.provenFrames), before.provenDigest});
      // The comma keeps the error text in failure and returns false.
      if (!moved.Ok()) return failure = moved.Error(), false;
      if (moved.Affected() != 1) {
        verdict.ok = false;
        verdict.why = "another proof of this ticket came in meanwhile; send the proof again";
      } else {
        for (const ProofClaim& claim : proof.claims) {
          // A merge already recorded for this ticket inserts nothing and counts 0, so added holds
          // just the new ones: claims on frames 120 and 480, with 120 on record, give 1.
          Result m = Run(c,
                         "INSERT INTO proven_merges(player_id, ticket_id, frame, proven_at) VALUES($1, $2, $3, $4) "
                         "ON CONFLICT (ticket_id, frame) DO NOTHING",
                         {std::to_string(before.playerId), before.id, std::to_string(claim.frame), now});
          if (!m.Ok()) return failure = m.Error(), false;
          added += static_cast<int>(m.Affected());
        }
      }
    }
    char cpu[32];
    std::snprintf(cpu, sizeof cpu, "%.6f", verdict.cpuSeconds);
    Result written = Run(c,
                         "UPDATE proof_jobs SET verdict = $2, why = $3, frames = $4, added = $5, cpu_seconds = $6, "
                         "log = '', finished_at = $7 WHERE id = $1 AND verdict IS NULL",
                         {id, verdict.ok ? "proven" : "denied", verdict.ok ? "" : verdict.why,
                          std::to_string(verdict.frames), std::to_string(added), cpu, now});
    if (!written.Ok()) return failure = written.Error(), false;
    // PostgreSQL delivers a notice sent inside a transaction only when it commits, so a server
    // woken by it finds the verdict in the row.
    Result notified = Run(c, "SELECT pg_notify($1, $2)", {DONE_CHANNEL, id});
    if (!notified.Ok()) return failure = notified.Error(), false;
    Result committed = Run(c, "COMMIT", {});
    if (!committed.Ok() || PQstatus(c) != CONNECTION_OK) return failure = committed.Error(), false;
    return true;
  };
  // Nothing of a failed write remains once the caller drops the connection; the job is again
  // without a verdict and can be taken anew.
  if (!write()) {
    // Database errors can span several lines; joined, the entry stays on one line and keeps its
    // prefix.
    for (char& ch : failure)
      if (ch == '\n' || ch == '\r') ch = ' ';
    if (o.log) o.log("proof job " + id + ": verdict not written (" + (failure.empty() ? "connection lost" : failure) + ")");
    return false;
  }
  if (o.log)
    o.log("proof job " + id + ": " + (verdict.ok ? "proven, " + std::to_string(added) + " new merges" : "denied: " + verdict.why));
  return true;
}

}  // namespace

int RunProofQueueWorker(const ProofQueueWorkerOptions& o) {
  // Lives outside the loop, so the verifier pool outlasts database reconnects.
  ProofWorkerPool verifier(o.verifier);
  PGconn* c = nullptr;
  UnixSeconds lastPrune = 0;
  auto stopped = [&] { return o.stop && o.stop->load(); };
  // Limits an outage to one log line, although a connection is tried about every half second.
  bool reported = false;
  while (!stopped()) {
    if (!c || PQstatus(c) != CONNECTION_OK) {
      if (c) PQfinish(c);
      std::string why;
      c = Connect(o.address, &why);
      if (c) {
        // The job's lease: a transaction left idle this long (a verifier hung mid-job) is ended
        // by the database, which releases the job's row.
        std::string lease = "SET idle_in_transaction_session_timeout = " +
                            std::to_string(static_cast<long long>(o.leaseSeconds * 1000));
        // Both are settings of the session, so each new connection needs them before it takes a
        // job.
        if (!Run(c, lease.c_str(), {}).Ok() || !Run(c, (std::string("LISTEN ") + JOBS_CHANNEL).c_str(), {}).Ok()) {
          PQfinish(c);
          c = nullptr;
        }
      }
      if (!c) {
        if (o.log && !reported) o.log("cannot reach database " + AddressWithoutPassword(o.address) + ": " + why);
        reported = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        continue;
      }
      if (o.log) o.log("verifier taking proof jobs from " + AddressWithoutPassword(o.address));
      reported = false;
    }
    bool took = false;
    if (!ProveOne(c, verifier, o, &took)) {
      PQfinish(c);
      c = nullptr;
      continue;
    }
    UnixSeconds now = protocol::UnixSecondsNow();
    // Checked after each pass but run at most once a minute; lastPrune starts at 0, so the first
    // pass prunes.
    if (now - lastPrune >= 60) {
      // Verdicts are kept a day for the operator, then go.
      Run(c, "DELETE FROM proof_jobs WHERE verdict IS NOT NULL AND finished_at < $1", {std::to_string(now - 86400)});
      lastPrune = now;
    }
    // After a job the loop looks for the next at once, so a backlog is worked off without pauses.
    // With none open it sleeps up to 500 ms, which also bounds how late a stop or a missed notice
    // is seen.
    if (!took) WaitForNotice(c, 500);
  }
  if (c) PQfinish(c);
  return 0;
}

namespace {
// At namespace scope because a signal handler can capture nothing.
std::atomic<bool> g_stop{false};
}

int RunProofQueueWorkerMain(int argc, char** argv) {
  ProofQueueWorkerOptions o;
  bool quiet = false;
  // Options start at index 2, after the --verify-worker argument that selects this mode. An option
  // that cannot be used ends the program with status 2.
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    char* end = nullptr;
    if (a == "--db") {
      if (!value(&o.address) || !IsPostgresAddress(o.address)) {
        std::fprintf(stderr, "drovik-server: --verify-worker --db needs a postgresql:// address\n");
        return 2;
      }
    } else if (a == "--verify-budget") {
      double b = value(&v) ? std::strtod(v.c_str(), &end) : 0;
      // Refuses a missing value, trailing text such as 5s, and numbers out of range. The range is
      // written as a negated test so that nan, which fails every comparison, is refused too.
      if (v.empty() || !end || *end || !(b >= 0.01 && b <= 3600)) {
        std::fprintf(stderr, "drovik-server: --verify-budget needs seconds from 0.01 to 3600\n");
        return 2;
      }
      o.verifier.budgetSeconds = b;
    } else if (a == "--verify-lease") {
      double l = value(&v) ? std::strtod(v.c_str(), &end) : 0;
      if (v.empty() || !end || *end || !(l >= 0.5 && l <= 86400)) {
        std::fprintf(stderr, "drovik-server: --verify-lease needs seconds from 0.5 to 86400\n");
        return 2;
      }
      o.leaseSeconds = l;
    } else if (a == "--assets" || a == "--proof-board") {
      if (!value(&v) || v.empty() || (a == "--proof-board" && v != "large-pieces")) {
        std::fprintf(stderr, "drovik-server: %s needs a value\n", a.c_str());
        return 2;
      }
      // Hands the option and its value on unchanged to the verifier's arguments.
      o.verifier.args.insert(o.verifier.args.end(), {a, v});
    } else if (a == "--quiet") {
      quiet = true;
    } else {
      std::fprintf(stderr, "drovik-server: --verify-worker: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (o.address.empty()) {
    std::fprintf(stderr, "drovik-server: --verify-worker --db ADDRESS is required\n");
    return 2;
  }
  // The loop proves one job at a time, so a second worker in the pool would have nothing to do;
  // more verifier processes add throughput.
  o.verifier.workers = 1;
  auto log = [](const std::string& line) { std::fprintf(stderr, "drovik-server: %s\n", line.c_str()); };
  o.log = log;
  // Quiet drops the lines that begin with "proof job" and keeps the connection messages.
  if (quiet) o.log = [log](const std::string& line) {
    if (line.rfind("proof job", 0) != 0) log(line);
  };
  o.verifier.log = log;
  o.stop = &g_stop;
  // SIGTERM and SIGINT end the loop once the job in hand is written.
  struct sigaction sa {};
  sa.sa_handler = [](int) { g_stop = true; };
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  return RunProofQueueWorker(o);
}

}  // namespace backend
