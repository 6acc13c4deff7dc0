#include "backend/pg_storage.h"

#include <libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <stdexcept>

#include "backend/schema.h"

namespace backend {

namespace {

// Held while migrating, so that processes starting together bring the schema up only once.
constexpr const char* MIGRATION_LOCK = "SELECT pg_advisory_xact_lock(7251000001)";

// libpq messages end in a newline and may run over several lines; an error text keeps only the
// first. Null gives an empty string.
std::string FirstLine(const char* text) {
  std::string s = text ? text : "";
  std::size_t end = s.find('\n');
  return end == std::string::npos ? s : s.substr(0, end);
}

}  // namespace

// rfind with position 0 can match only at the start, so this is a prefix test. libpq's "host=...
// dbname=..." form is not recognised here.
bool IsPostgresAddress(const std::string& db) {
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::string AddressWithoutPassword(const std::string& address) {
  std::string out = address;
  std::size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    std::size_t start = scheme + 3;
    std::size_t end = out.find_first_of("/?", start);
    if (end == std::string::npos) end = out.size();
    // The last '@' before the path or parameters ends the user part, so a password that itself
    // contains '@' is cut whole.
    std::size_t at = out.rfind('@', end);
    if (at != std::string::npos && at >= start) {
      std::size_t colon = out.find(':', start);
      // A colon after the '@' belongs to the host or port and stays, as in "bob@db:5432".
      if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
    }
  }
  // A password given as a parameter ("?password=..." or "&password=...").
  for (const char* key : {"?password=", "&password="}) {
    std::size_t p = out.find(key);
    if (p == std::string::npos) continue;
    std::size_t valueStart = p + std::string(key).size();
    std::size_t valueEnd = out.find('&', valueStart);
    // The separator before the key stays and the one after the value goes:
    // "?password=pw&sslmode=require" becomes "?sslmode=require".
    out.erase(p + 1, (valueEnd == std::string::npos ? out.size() : valueEnd + 1) - (p + 1));
    // When the password was the last parameter, its separator is left dangling and is dropped
    // here.
    if (!out.empty() && (out.back() == '&' || out.back() == '?')) out.pop_back();
  }
  return out;
}

namespace {

// PostgreSQL numbers its placeholders $1, $2 ...; the statements are written with ?1, ?2 ...
// (no statement has a question mark of its own).
std::string WithDollarPlaceholders(const char* sql) {
  std::string out = sql;
  for (char& ch : out)
    if (ch == '?') ch = '$';
  return out;
}

// One connection with the statements it has prepared. A connection that failed is dropped
// when given back; the next request opens a fresh one.
class Conn {
 public:
  explicit Conn(PGconn* c) : c_(c) {}
  ~Conn() { PQfinish(c_); }
  bool Broken() const { return broken_ || PQstatus(c_) != CONNECTION_OK; }
  void MarkBroken() { broken_ = true; }

  // Runs a statement with its values bound as parameters, prepared on first use.
  PGresult* Run(const char* sql, SqlValues values) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
      std::string name = "s" + std::to_string(prepared_.size());
      Check(PQprepare(c_, name.c_str(), WithDollarPlaceholders(sql).c_str(), 0, nullptr), "prepare", true);
      it = prepared_.emplace(sql, std::move(name)).first;
    }
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const SqlValue& v : values)
      texts.push_back(std::holds_alternative<std::int64_t>(v) ? std::to_string(std::get<std::int64_t>(v))
                                                              : std::string(std::get<std::string_view>(v)));
    std::vector<const char*> params;
    params.reserve(texts.size());
    for (const auto& t : texts) params.push_back(t.c_str());
    return Check(PQexecPrepared(c_, it->second.c_str(), static_cast<int>(params.size()), params.data(), nullptr,
                                nullptr, 0),
                 "query");
  }

  // A fixed text without parameters (transaction control, schema steps).
  void Exec(const char* sql) { Check(PQexec(c_, sql), "exec", true); }

 private:
  // The result when the statement succeeded (cleared when `clear`, nullptr then); throws otherwise.
  PGresult* Check(PGresult* r, const char* what, bool clear = false) {
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
      if (!clear) return r;
      PQclear(r);
      return nullptr;
    }
    std::string message = FirstLine(r ? PQresultErrorMessage(r) : PQerrorMessage(c_));
    if (message.empty()) message = FirstLine(PQerrorMessage(c_));
    PQclear(r);
    if (PQstatus(c_) != CONNECTION_OK) broken_ = true;
    throw std::runtime_error(std::string("storage: ") + what + ": " + message);
  }

  PGconn* c_;
  bool broken_ = false;
  // Belongs to this connection alone, since the server keeps prepared statements per session.
  std::map<const char*, std::string> prepared_;
};

// A result's rows, read one after another.
class PgCursor final : public SqlCursor {
 public:
  explicit PgCursor(PGresult* r) : r_(r), rows_(PQntuples(r)) {}
  ~PgCursor() override { PQclear(r_); }
  bool Next() override { return ++row_ < rows_; }
  std::int64_t Int(int col) override {
    return PQgetisnull(r_, row_, col) ? 0 : std::stoll(PQgetvalue(r_, row_, col));
  }
  std::string Text(int col) override { return PQgetvalue(r_, row_, col); }

 private:
  PGresult* r_;
  int rows_;
  int row_ = -1;
};

}  // namespace

class PgPool final : public SqlDatabase {
 public:
  PgPool(std::string address, std::size_t size) : address_(std::move(address)), size_(size) {}

  // A connection taken from the pool for one call, with the call's transaction: rolled back
  // when the session ends without Commit() (an exception or a refusal on the way), given back
  // either way.
  class Lease final : public SqlSession {
   public:
    Lease(PgPool& pool, std::unique_ptr<Conn> c) : pool_(pool), c_(std::move(c)) {}
    ~Lease() override {
      if (open_) {
        try {
          c_->Exec("ROLLBACK");
        } catch (const std::exception&) {
          c_->MarkBroken();
        }
      }
      pool_.Give(std::move(c_));
    }
    SqlRows Query(const char* sql, SqlValues values) override {
      return SqlRows(std::make_unique<PgCursor>(c_->Run(sql, values)));
    }
    std::int64_t Run(const char* sql, SqlValues values) override {
      PGresult* r = c_->Run(sql, values);
      const char* n = PQcmdTuples(r);
      std::int64_t changed = n && *n ? std::stoll(n) : 0;
      PQclear(r);
      return changed;
    }
    void Begin(SqlTransaction kind) override {
      c_->Exec(kind == SqlTransaction::Write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
      open_ = true;
    }
    void Commit() override {
      open_ = false;  // a failed COMMIT has ended the transaction too
      c_->Exec("COMMIT");
    }
    void LockPlayer(std::int64_t playerId) override {
      PQclear(c_->Run("SELECT id FROM players WHERE id = ?1 FOR UPDATE", {playerId}));
    }
    // Statements that are not the storage's own (the schema steps).
    void Exec(const char* sql) { c_->Exec(sql); }

   private:
    PgPool& pool_;
    std::unique_ptr<Conn> c_;
    bool open_ = false;
  };

  SqlSessionPtr Write() override { return Take(); }
  SqlSessionPtr Read() override { return Take(); }

  std::unique_ptr<Lease> Take() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !idle_.empty() || open_ < size_; });
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return std::make_unique<Lease>(*this, std::move(c));
    }
    ++open_;
    lock.unlock();
    PGconn* raw = PQconnectdb(address_.c_str());
    if (PQstatus(raw) != CONNECTION_OK) {
      std::string why = FirstLine(PQerrorMessage(raw));
      PQfinish(raw);
      {
        std::lock_guard relock(mutex_);
        --open_;
      }
      wake_.notify_one();
      throw std::runtime_error("cannot reach database " + AddressWithoutPassword(address_) + ": " + why);
    }
    // The database's notices (a shutdown warning and the like) are not the server's log lines.
    PQsetNoticeProcessor(raw, [](void*, const char*) {}, nullptr);
    return std::make_unique<Lease>(*this, std::make_unique<Conn>(raw));
  }

  std::pair<int, int> Use() {
    std::lock_guard lock(mutex_);
    return {static_cast<int>(open_ - idle_.size()), static_cast<int>(open_)};
  }

  const std::string& Address() const { return address_; }

 private:
  void Give(std::unique_ptr<Conn> c) {
    {
      std::lock_guard lock(mutex_);
      if (c->Broken()) {
        --open_;
      } else {
        idle_.push_back(std::move(c));
      }
    }
    c.reset();
    wake_.notify_one();
  }

  std::string address_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Conn>> idle_;
  std::condition_variable wake_;
  std::size_t open_ = 0;  // connections handed out or idle
  std::size_t size_;      // at most this many at once; a request waits for a free one
};

// Migrate() uses this number as the end of the index into SchemaSteps(), so it must not exceed the
// number of steps there.
int PgStorage::SchemaVersionCount() { return SCHEMA_VERSION; }

std::unique_ptr<PgStorage> PgStorage::Open(const std::string& address, std::string* error, int poolSize) {
  std::unique_ptr<PgStorage> s(
      new PgStorage(std::make_unique<PgPool>(address, static_cast<std::size_t>(std::max(1, poolSize)))));
  try {
    if (!s->Migrate(error)) return nullptr;
  } catch (const std::exception& e) {
    std::string what = e.what();
    *error = what.rfind("cannot reach", 0) == 0 ? what : "database " + AddressWithoutPassword(address) + ": " + what;
    return nullptr;
  }
  return s;
}

PgStorage::PgStorage(std::unique_ptr<PgPool> pool) : SqlStorage(*pool), pool_(std::move(pool)) {}

// Defined in this file because destroying the idle connections needs the full Conn type, which the
// header only declares.
PgStorage::~PgStorage() = default;

std::pair<int, int> PgStorage::PoolUse() { return pool_->Use(); }

bool PgStorage::Migrate(std::string* error) {
  auto c = pool_->Take();
  c->Exec("SET client_min_messages = warning");
  c->Begin(SqlTransaction::Write);
  c->Exec(MIGRATION_LOCK);
  c->Exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
  auto r = c->Query("SELECT version FROM schema_version", {});
  const bool recorded = r.Next();
  int version = recorded ? static_cast<int>(r.Int(0)) : 0;
  if (!recorded) c->Exec("INSERT INTO schema_version(version) VALUES(0)");
  int latest = SchemaVersionCount();
  if (version > latest) {
    *error = "database " + AddressWithoutPassword(pool_->Address()) + " has schema version " + std::to_string(version) +
             ", newer than this server's (" + std::to_string(latest) + "); use a drovik-server as new as the database";
    return false;
  }
  for (int step = version; step < latest; ++step) c->Exec(SchemaSteps(SqlDialect::Postgres)[static_cast<std::size_t>(step)]);
  c->Run("UPDATE schema_version SET version = ?1", {std::int64_t{latest}});
  c->Commit();
  return true;
}

int PgStorage::SchemaVersion() { return static_cast<int>(pool_->Take()->Scalar("SELECT version FROM schema_version", {})); }

bool PgStorage::InsertNonce(std::int64_t playerId, const std::string& nonce, UnixSeconds timestamp, UnixSeconds now) {
  // The insert goes with every other call's waiting at the moment, in one statement.
  return nonces_.Remember({playerId, nonce, timestamp, now});
}

std::vector<bool> PgStorage::WriteNonces(const std::vector<NonceEntry>& entries) {
  // In key order, so that two processes' groups never wait on each other's rows crosswise; a
  // pair given twice in the group is new at most once.
  auto key = [&](std::size_t i) { return std::tie(entries[i].playerId, entries[i].nonce, entries[i].timestamp); };
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::string players = "{", nonceTexts = "{", stamps = "{", seen = "{";
  std::vector<std::size_t> sent;
  for (std::size_t k = 0; k < order.size(); ++k) {
    std::size_t i = order[k];
    if (k > 0 && key(order[k - 1]) == key(i)) continue;
    if (!sent.empty()) {
      players += ',';
      nonceTexts += ',';
      stamps += ',';
      seen += ',';
    }
    sent.push_back(i);
    players += std::to_string(entries[i].playerId);
    stamps += std::to_string(entries[i].timestamp);
    seen += std::to_string(entries[i].now);
    nonceTexts += '"';
    for (char ch : entries[i].nonce) {
      if (ch == '"' || ch == '\\') nonceTexts += '\\';
      nonceTexts += ch;
    }
    nonceTexts += '"';
  }
  players += '}';
  nonceTexts += '}';
  stamps += '}';
  seen += '}';
  auto c = pool_->Take();
  auto r = c->Query(
      "INSERT INTO nonces(player_id, nonce, ts, seen_at) "
      "SELECT p, n, t, s FROM unnest(?1::bigint[], ?2::text[], ?3::bigint[], ?4::bigint[]) AS u(p, n, t, s) "
      "ORDER BY p, n, t ON CONFLICT DO NOTHING RETURNING player_id, nonce, ts",
      {players, nonceTexts, stamps, seen});
  std::set<std::tuple<std::int64_t, std::string, std::int64_t>> inserted;
  while (r.Next()) inserted.emplace(r.Int(0), r.Text(1), r.Int(2));
  std::vector<bool> fresh(entries.size(), false);
  for (std::size_t i : sent)
    fresh[i] = inserted.count({entries[i].playerId, entries[i].nonce, entries[i].timestamp}) > 0;
  return fresh;
}

}  // namespace backend
