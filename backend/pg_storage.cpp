#include "backend/pg_storage.h"

#include <libpq-fe.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <stdexcept>

#include "backend/schema.h"

namespace backend {

namespace {

// Held while migrating, so that processes starting together bring the schema up only once.
constexpr const char* MIGRATION_LOCK = "SELECT pg_advisory_xact_lock(7251000001)";

std::string FirstLine(const char* text) {
  std::string s = text ? text : "";
  std::size_t end = s.find('\n');
  return end == std::string::npos ? s : s.substr(0, end);
}

}  // namespace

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
    std::size_t at = out.rfind('@', end);
    if (at != std::string::npos && at >= start) {
      std::size_t colon = out.find(':', start);
      if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
    }
  }
  // A password given as a parameter ("?password=..." or "&password=...").
  for (const char* key : {"?password=", "&password="}) {
    std::size_t p = out.find(key);
    if (p == std::string::npos) continue;
    std::size_t valueStart = p + std::string(key).size();
    std::size_t valueEnd = out.find('&', valueStart);
    out.erase(p + 1, (valueEnd == std::string::npos ? out.size() : valueEnd + 1) - (p + 1));
    if (!out.empty() && (out.back() == '&' || out.back() == '?')) out.pop_back();
  }
  return out;
}

// One connection with the statements it has prepared. A connection that failed is dropped
// when given back; the next request opens a fresh one.
class PgStorage::Conn {
 public:
  explicit Conn(PGconn* c) : c_(c) {}
  ~Conn() { PQfinish(c_); }
  PGconn* Raw() { return c_; }
  bool Broken() const { return broken_ || PQstatus(c_) != CONNECTION_OK; }

  class Result {
   public:
    explicit Result(PGresult* r) : r_(r) {}
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    ~Result() { PQclear(r_); }
    int Rows() const { return PQntuples(r_); }
    std::int64_t Affected() const {
      const char* n = PQcmdTuples(r_);
      return n && *n ? std::stoll(n) : 0;
    }
    std::string Text(int row, int col) const { return PQgetvalue(r_, row, col); }
    std::int64_t Int(int row, int col) const {
      return PQgetisnull(r_, row, col) ? 0 : std::stoll(PQgetvalue(r_, row, col));
    }

   private:
    PGresult* r_;
  };

  // Runs a statement with its values bound as parameters ($1, $2, ...), prepared on first use.
  Result Run(const char* sql, const std::vector<std::string>& values) {
    auto it = prepared_.find(sql);
    std::string name;
    if (it == prepared_.end()) {
      name = "s";
      name += std::to_string(prepared_.size());
      PGresult* p = PQprepare(c_, name.c_str(), sql, 0, nullptr);
      Check(p, "prepare");
      PQclear(p);
      prepared_.emplace(sql, name);
    } else {
      name = it->second;
    }
    std::vector<const char*> v;
    v.reserve(values.size());
    for (const auto& s : values) v.push_back(s.c_str());
    PGresult* r = PQexecPrepared(c_, name.c_str(), static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0);
    Check(r, "query");
    return Result(r);
  }

  // A fixed text without parameters (transaction control, schema steps).
  void Exec(const char* sql) {
    PGresult* r = PQexec(c_, sql);
    Check(r, "exec");
    PQclear(r);
  }

  Result Query(const char* sql) {
    PGresult* r = PQexec(c_, sql);
    Check(r, "query");
    return Result(r);
  }

  void MarkBroken() { broken_ = true; }

 private:
  void Check(PGresult* r, const char* what) {
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
    std::string message = FirstLine(r ? PQresultErrorMessage(r) : PQerrorMessage(c_));
    if (message.empty()) message = FirstLine(PQerrorMessage(c_));
    PQclear(r);
    if (PQstatus(c_) != CONNECTION_OK) broken_ = true;
    throw std::runtime_error(std::string("storage: ") + what + ": " + message);
  }

  PGconn* c_;
  bool broken_ = false;
  std::map<const char*, std::string> prepared_;
};

// A connection taken from the pool for one call, with the call's transaction: rolled back
// when the lease ends without Commit() (an exception on the way), given back either way.
class PgStorage::Lease {
 public:
  Lease(PgStorage& s, std::unique_ptr<Conn> c) : s_(s), c_(std::move(c)) {}
  Lease(Lease&& o) noexcept : s_(o.s_), c_(std::move(o.c_)), open_(o.open_) { o.open_ = false; }
  ~Lease() {
    if (!c_) return;
    if (open_) {
      try {
        c_->Exec("ROLLBACK");
      } catch (const std::exception&) {
        c_->MarkBroken();
      }
    }
    s_.Give(std::move(c_));
  }
  Conn* operator->() { return c_.get(); }
  void Begin() {
    c_->Exec("BEGIN");
    open_ = true;
  }
  void Commit() {
    open_ = false;  // a failed COMMIT has ended the transaction too
    c_->Exec("COMMIT");
  }

 private:
  PgStorage& s_;
  std::unique_ptr<Conn> c_;
  bool open_ = false;
};

int PgStorage::SchemaVersionCount() { return SCHEMA_VERSION; }

std::unique_ptr<PgStorage> PgStorage::Open(const std::string& address, std::string* error, int poolSize) {
  std::unique_ptr<PgStorage> s(new PgStorage(address));
  s->poolSize_ = static_cast<std::size_t>(std::max(1, poolSize));
  try {
    if (!s->Migrate(error)) return nullptr;
  } catch (const std::exception& e) {
    std::string what = e.what();
    *error = what.rfind("cannot reach", 0) == 0 ? what : "database " + AddressWithoutPassword(address) + ": " + what;
    return nullptr;
  }
  return s;
}

PgStorage::PgStorage(std::string address) : address_(std::move(address)) {}

PgStorage::~PgStorage() = default;

PgStorage::Lease PgStorage::Take() {
  std::unique_lock lock(poolMutex_);
  poolWake_.wait(lock, [this] { return !idle_.empty() || open_ < poolSize_; });
  if (!idle_.empty()) {
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(c));
  }
  ++open_;
  lock.unlock();
  PGconn* raw = PQconnectdb(address_.c_str());
  if (PQstatus(raw) != CONNECTION_OK) {
    std::string why = FirstLine(PQerrorMessage(raw));
    PQfinish(raw);
    {
      std::lock_guard relock(poolMutex_);
      --open_;
    }
    poolWake_.notify_one();
    throw std::runtime_error("cannot reach database " + AddressWithoutPassword(address_) + ": " + why);
  }
  // The database's notices (a shutdown warning and the like) are not the server's log lines.
  PQsetNoticeProcessor(raw, [](void*, const char*) {}, nullptr);
  return Lease(*this, std::make_unique<Conn>(raw));
}

std::pair<int, int> PgStorage::PoolUse() {
  std::lock_guard lock(poolMutex_);
  return {static_cast<int>(open_ - idle_.size()), static_cast<int>(open_)};
}

void PgStorage::Give(std::unique_ptr<Conn> c) {
  {
    std::lock_guard lock(poolMutex_);
    if (c->Broken()) {
      --open_;
    } else {
      idle_.push_back(std::move(c));
    }
  }
  c.reset();
  poolWake_.notify_one();
}

bool PgStorage::Migrate(std::string* error) {
  auto c = Take();
  c->Exec("SET client_min_messages = warning");
  c.Begin();
  c->Exec(MIGRATION_LOCK);
  c->Exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
  auto r = c->Query("SELECT version FROM schema_version");
  int version = r.Rows() > 0 ? static_cast<int>(r.Int(0, 0)) : 0;
  if (r.Rows() == 0) c->Exec("INSERT INTO schema_version(version) VALUES(0)");
  int latest = SchemaVersionCount();
  if (version > latest) {
    *error = "database " + AddressWithoutPassword(address_) + " has schema version " + std::to_string(version) +
             ", newer than this server's (" + std::to_string(latest) + "); use a drovik-server as new as the database";
    return false;
  }
  for (int step = version; step < latest; ++step) c->Exec(SchemaSteps(SqlDialect::Postgres)[static_cast<std::size_t>(step)]);
  c->Run("UPDATE schema_version SET version = $1", {std::to_string(latest)});
  c.Commit();
  return true;
}

int PgStorage::SchemaVersion() {
  auto c = Take();
  auto r = c->Query("SELECT version FROM schema_version");
  return r.Rows() > 0 ? static_cast<int>(r.Int(0, 0)) : 0;
}

namespace {
std::string N(std::int64_t v) { return std::to_string(v); }
}  // namespace

std::int64_t PgStorage::FindOrCreatePlayer(const std::string& identityHash, UnixSeconds now) {
  auto c = Take();
  auto r = c->Run(
      "WITH made AS (INSERT INTO players(identity_hash, created_at) VALUES($1, $2) "
      "ON CONFLICT (identity_hash) DO NOTHING RETURNING id) "
      "SELECT id FROM made UNION ALL SELECT id FROM players WHERE identity_hash = $1",
      {identityHash, N(now)});
  return r.Rows() > 0 ? r.Int(0, 0) : 0;
}

void PgStorage::StartSession(std::int64_t playerId, const std::string& tokenHash, const std::string& signingText,
                             UnixSeconds now, UnixSeconds expiresAt) {
  auto c = Take();
  c.Begin();
  c->Run("SELECT id FROM players WHERE id = $1 FOR UPDATE", {N(playerId)});
  c->Run("DELETE FROM sessions WHERE player_id = $1", {N(playerId)});
  c->Run("INSERT INTO sessions(token_hash, player_id, signing_text, issued_at, expires_at) VALUES($1, $2, $3, $4, $5)",
         {tokenHash, N(playerId), signingText, N(now), N(expiresAt)});
  c.Commit();
}

std::optional<Session> PgStorage::FindSession(const std::string& tokenHash, UnixSeconds now) {
  auto c = Take();
  auto r = c->Run(
      "SELECT player_id, signing_text, issued_at, expires_at FROM sessions WHERE token_hash = $1 AND expires_at > $2",
      {tokenHash, N(now)});
  if (r.Rows() == 0) return std::nullopt;
  return Session{r.Int(0, 0), r.Text(0, 1), r.Int(0, 2), r.Int(0, 3)};
}

void PgStorage::RotateToken(const std::string& oldTokenHash, const std::string& newTokenHash, UnixSeconds now,
                            UnixSeconds expiresAt, UnixSeconds oldExpiresAt) {
  auto c = Take();
  c.Begin();
  // Two processes may rotate the same token at once: each adds its own new token.
  c->Run(
      "INSERT INTO sessions(token_hash, player_id, signing_text, issued_at, expires_at) "
      "SELECT $2, player_id, signing_text, $3, $4 FROM sessions WHERE token_hash = $1 ON CONFLICT DO NOTHING",
      {oldTokenHash, newTokenHash, N(now), N(expiresAt)});
  c->Run("UPDATE sessions SET expires_at = LEAST(expires_at, $2) WHERE token_hash = $1", {oldTokenHash, N(oldExpiresAt)});
  c.Commit();
}

bool PgStorage::RememberNonce(std::int64_t playerId, const std::string& nonce, UnixSeconds timestamp,
                              UnixSeconds now, UnixSeconds windowStart) {
  // Entries past the window go at most once a second per process, in one statement over the
  // age index, instead of a statement of its own in every call. Any process may prune; an
  // entry inside the window is never removed.
  UnixSeconds last = lastNoncePrune_.load();
  if (now != last && lastNoncePrune_.compare_exchange_strong(last, now)) {
    auto c = Take();
    c->Run("DELETE FROM nonces WHERE seen_at < $1", {N(windowStart)});
  }
  // The insert itself goes with every other call's waiting at the moment, in one statement.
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
  auto c = Take();
  auto r = c->Run(
      "INSERT INTO nonces(player_id, nonce, ts, seen_at) "
      "SELECT p, n, t, s FROM unnest($1::bigint[], $2::text[], $3::bigint[], $4::bigint[]) AS u(p, n, t, s) "
      "ORDER BY p, n, t ON CONFLICT DO NOTHING RETURNING player_id, nonce, ts",
      {players, nonceTexts, stamps, seen});
  std::set<std::tuple<std::int64_t, std::string, std::int64_t>> inserted;
  for (int row = 0; row < r.Rows(); ++row) inserted.emplace(r.Int(row, 0), r.Text(row, 1), r.Int(row, 2));
  std::vector<bool> fresh(entries.size(), false);
  for (std::size_t i : sent)
    fresh[i] = inserted.count({entries[i].playerId, entries[i].nonce, entries[i].timestamp}) > 0;
  return fresh;
}

std::optional<PlayerProfile> PgStorage::Profile(std::int64_t playerId) {
  auto c = Take();
  auto r = c->Run("SELECT id, identity_hash, created_at FROM players WHERE id = $1", {N(playerId)});
  if (r.Rows() == 0) return std::nullopt;
  PlayerProfile p;
  p.id = r.Int(0, 0);
  std::string hash = r.Text(0, 1);
  p.createdAt = r.Int(0, 2);
  p.nickname = "玩家" + std::to_string(p.id);
  p.invitationCode = hash.substr(0, 8);
  p.openId = "dev-" + hash.substr(8, 16);
  return p;
}

std::array<std::string, SLOT_COUNT> PgStorage::Slots(std::int64_t playerId) {
  auto c = Take();
  std::array<std::string, SLOT_COUNT> out;
  auto r = c->Run("SELECT slot, content FROM slots WHERE player_id = $1", {N(playerId)});
  for (int i = 0; i < r.Rows(); ++i) {
    std::int64_t slot = r.Int(i, 0);
    if (slot >= 0 && slot < SLOT_COUNT) out[static_cast<std::size_t>(slot)] = r.Text(i, 1);
  }
  return out;
}

void PgStorage::WriteSlots(std::int64_t playerId, const std::map<int, std::string>& slots, UnixSeconds now) {
  auto c = Take();
  c.Begin();
  for (const auto& [slot, content] : slots) {
    c->Run(
        "INSERT INTO slots(player_id, slot, content, updated_at) VALUES($1, $2, $3, $4) "
        "ON CONFLICT(player_id, slot) DO UPDATE SET content = excluded.content, updated_at = excluded.updated_at",
        {N(playerId), N(slot), content, N(now)});
  }
  c.Commit();
}

void PgStorage::SaveAttribution(std::int64_t playerId, const std::string& adid, const std::string& type,
                                UnixSeconds now) {
  auto c = Take();
  c->Run(
      "INSERT INTO attribution(player_id, adid, type, updated_at) VALUES($1, $2, $3, $4) "
      "ON CONFLICT(player_id) DO UPDATE SET adid = excluded.adid, type = excluded.type, updated_at = excluded.updated_at",
      {N(playerId), adid, type, N(now)});
}

int PgStorage::AddPass(std::int64_t playerId, DayNumber day) {
  auto c = Take();
  auto r = c->Run(
      "INSERT INTO passes(player_id, day, count) VALUES($1, $2, 1) "
      "ON CONFLICT(player_id, day) DO UPDATE SET count = passes.count + 1 RETURNING count",
      {N(playerId), N(day)});
  return r.Rows() > 0 ? static_cast<int>(r.Int(0, 0)) : 0;
}

int PgStorage::PassCount(std::int64_t playerId, DayNumber day) {
  auto c = Take();
  auto r = c->Run("SELECT count FROM passes WHERE player_id = $1 AND day = $2", {N(playerId), N(day)});
  return r.Rows() > 0 ? static_cast<int>(r.Int(0, 0)) : 0;
}

bool PgStorage::MarkEightieth(std::int64_t playerId, DayNumber day, int minPasses) {
  auto c = Take();
  c.Begin();
  c->Run("SELECT id FROM players WHERE id = $1 FOR UPDATE", {N(playerId)});
  c->Run(
      "INSERT INTO eightieth_days(player_id, day) SELECT $1, $2 WHERE "
      "COALESCE((SELECT count FROM passes WHERE player_id = $1 AND day = $2), 0) >= $3 ON CONFLICT DO NOTHING",
      {N(playerId), N(day), N(minPasses)});
  auto r = c->Run("SELECT 1 FROM eightieth_days WHERE player_id = $1 AND day = $2", {N(playerId), N(day)});
  c.Commit();
  return r.Rows() > 0;
}

int PgStorage::EightiethDays(std::int64_t playerId) {
  auto c = Take();
  auto r = c->Run("SELECT COUNT(*) FROM eightieth_days WHERE player_id = $1", {N(playerId)});
  return static_cast<int>(r.Int(0, 0));
}

int PgStorage::TotalPasses(std::int64_t playerId) {
  auto c = Take();
  auto r = c->Run("SELECT COALESCE(SUM(count), 0) FROM passes WHERE player_id = $1", {N(playerId)});
  return static_cast<int>(r.Int(0, 0));
}

std::vector<std::string> PgStorage::OnceKeys(std::int64_t playerId, const std::string& kind) {
  auto c = Take();
  auto r = c->Run("SELECT detail FROM ledger WHERE player_id = $1 AND kind = $2 AND once_key = 1 ORDER BY id",
                  {N(playerId), kind});
  std::vector<std::string> keys;
  for (int i = 0; i < r.Rows(); ++i) keys.push_back(r.Text(i, 0));
  return keys;
}

MoveResult PgStorage::OnceKeyAllows(Lease& c, std::int64_t playerId, const Credit& credit, const OnceRule& once) {
  auto stored = [&](const std::string& key) {
    return c->Run("SELECT 1 FROM ledger WHERE player_id = $1 AND kind = $2 AND once_key = 1 AND detail = $3",
                  {N(playerId), credit.kind, key})
               .Rows() > 0;
  };
  if (!once.onceKey.empty() && stored(once.onceKey)) return MoveResult::AlreadyPaid;
  if (!once.afterKey.empty() && !stored(once.afterKey)) return MoveResult::NotEarned;
  return MoveResult::Done;
}

int PgStorage::CreditsToday(std::int64_t playerId, const std::string& kind, DayNumber day) {
  auto c = Take();
  auto r = c->Run("SELECT COUNT(*) FROM ledger WHERE player_id = $1 AND kind = $2 AND day = $3",
                  {N(playerId), kind, N(day)});
  return static_cast<int>(r.Int(0, 0));
}

std::int64_t PgStorage::CreditUnderCap(Lease& c, std::int64_t playerId, const Credit& credit, UnixSeconds now,
                                       const OnceRule& once) {
  auto n = c->Run("SELECT COUNT(*) FROM ledger WHERE player_id = $1 AND kind = $2 AND day = $3",
                  {N(playerId), credit.kind, N(credit.day)});
  if (n.Int(0, 0) >= credit.dailyCap) return 0;
  auto l = c->Run(
      "INSERT INTO ledger(player_id, kind, detail, amount, day, created_at, once_key) "
      "VALUES($1, $2, $3, $4, $5, $6, $7) RETURNING id",
      {N(playerId), credit.kind, once.onceKey.empty() ? credit.detail : once.onceKey, N(credit.amount),
       N(credit.day), N(now), N(once.onceKey.empty() ? 0 : 1)});
  return l.Int(0, 0);
}

std::string PgStorage::AdConfirmationFor(Lease& c, std::int64_t playerId, const Credit& credit) {
  if (credit.adPlacement.empty()) return "-";
  auto r = c->Run(
      "SELECT trans_id FROM ad_confirmations WHERE player_id = $1 AND placement = $2 AND ledger_id IS NULL "
      "AND received_at >= $3 ORDER BY received_at, trans_id LIMIT 1",
      {N(playerId), credit.adPlacement, N(credit.adFreshFrom)});
  return r.Rows() ? r.Text(0, 0) : std::string();
}

void PgStorage::SpendAdConfirmation(Lease& c, const std::string& transId, std::int64_t ledgerId) {
  if (transId == "-") return;
  c->Run("UPDATE ad_confirmations SET ledger_id = $1 WHERE trans_id = $2", {N(ledgerId), transId});
}

bool PgStorage::RecordAdConfirmation(std::int64_t playerId, const std::string& transId, const std::string& placement,
                                     UnixSeconds madeAt, UnixSeconds now) {
  auto c = Take();
  auto r = c->Run(
      "INSERT INTO ad_confirmations(trans_id, player_id, placement, made_at, received_at) VALUES($1, $2, $3, $4, $5) "
      "ON CONFLICT DO NOTHING RETURNING trans_id",
      {transId, N(playerId), placement, N(madeAt), N(now)});
  return r.Rows() == 1;
}

MoveResult PgStorage::Pay(std::int64_t playerId, const Credit& credit, UnixSeconds now, const OnceRule& once) {
  auto c = Take();
  c.Begin();
  // The player's row is the lock of every money movement: the count of today's credits and the
  // new row are seen and written by one process at a time.
  c->Run("SELECT id FROM players WHERE id = $1 FOR UPDATE", {N(playerId)});
  const std::string video = AdConfirmationFor(c, playerId, credit);
  if (video.empty()) return MoveResult::NoAdConfirmation;
  if (MoveResult allowed = OnceKeyAllows(c, playerId, credit, once); allowed != MoveResult::Done) return allowed;
  const std::int64_t ledgerId = CreditUnderCap(c, playerId, credit, now, once);
  if (!ledgerId) return MoveResult::CapReached;
  SpendAdConfirmation(c, video, ledgerId);
  c.Commit();
  return MoveResult::Done;
}

MoveResult PgStorage::Withdraw(std::int64_t playerId, const std::string& code, Money amount, UnixSeconds now,
                               std::int64_t* withdrawalId) {
  auto c = Take();
  c.Begin();
  c->Run("SELECT id FROM players WHERE id = $1 FOR UPDATE", {N(playerId)});
  auto b = c->Run("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE player_id = $1", {N(playerId)});
  if (b.Int(0, 0) < amount) return MoveResult::NotEnoughBalance;
  auto l = c->Run(
      "INSERT INTO ledger(player_id, kind, detail, amount, day, created_at) "
      "VALUES($1, 'withdraw', $2, $3, $4::bigint / 86400, $4) RETURNING id",
      {N(playerId), code, N(-amount), N(now)});
  auto w = c->Run(
      "INSERT INTO withdrawals(player_id, code, amount, status, ledger_id, created_at) "
      "VALUES($1, $2, $3, 'pending', $4, $5) RETURNING id",
      {N(playerId), code, N(amount), N(l.Int(0, 0)), N(now)});
  c.Commit();
  if (withdrawalId) *withdrawalId = w.Int(0, 0);
  return MoveResult::Done;
}

int PgStorage::PayOutWithdrawals(std::int64_t playerId, UnixSeconds createdBefore) {
  auto c = Take();
  auto r = c->Run("UPDATE withdrawals SET status = 'paid' WHERE player_id = $1 AND status = 'pending' AND created_at <= $2",
                  {N(playerId), N(createdBefore)});
  return static_cast<int>(r.Affected());
}

AccountTotals PgStorage::Totals(std::int64_t playerId) {
  auto c = Take();
  AccountTotals a;
  // One statement, so the four figures come from one snapshot.
  auto r = c->Run(
      "SELECT (SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE player_id = $1), "
      "(SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE player_id = $1 AND amount > 0 AND kind <> 'refund'), "
      "(SELECT COALESCE(SUM(amount), 0) FROM withdrawals WHERE player_id = $1 AND status = 'paid'), "
      "(SELECT COALESCE(SUM(amount), 0) FROM withdrawals WHERE player_id = $1 AND status = 'pending')",
      {N(playerId)});
  a.balance = r.Int(0, 0);
  a.earned = r.Int(0, 1);
  a.withdrawn = r.Int(0, 2);
  a.withdrawPending = r.Int(0, 3);
  return a;
}

std::vector<PlayerRow> PgStorage::Players(std::optional<std::int64_t> id, int limit) {
  auto c = Take();
  auto r = id ? c->Run(
                    "SELECT p.id, COALESCE((SELECT SUM(amount) FROM ledger l WHERE l.player_id = p.id), 0), p.created_at "
                    "FROM players p WHERE p.id = $1",
                    {N(*id)})
              : c->Run(
                    "SELECT p.id, COALESCE((SELECT SUM(amount) FROM ledger l WHERE l.player_id = p.id), 0), p.created_at "
                    "FROM players p ORDER BY p.id DESC LIMIT $1",
                    {N(limit)});
  std::vector<PlayerRow> out;
  for (int i = 0; i < r.Rows(); ++i) out.push_back({r.Int(i, 0), r.Int(i, 1), r.Int(i, 2)});
  return out;
}

std::vector<LedgerRow> PgStorage::Ledger(std::int64_t playerId, int limit) {
  auto c = Take();
  auto r = c->Run(
      "SELECT id, kind, detail, amount, day, created_at FROM ledger WHERE player_id = $1 ORDER BY id DESC LIMIT $2",
      {N(playerId), N(limit)});
  std::vector<LedgerRow> out;
  for (int i = 0; i < r.Rows(); ++i)
    out.push_back({r.Int(i, 0), r.Text(i, 1), r.Text(i, 2), r.Int(i, 3), r.Int(i, 4), r.Int(i, 5)});
  return out;
}

std::vector<PassRow> PgStorage::PassesOfDay(DayNumber day) {
  auto c = Take();
  auto r = c->Run("SELECT player_id, count FROM passes WHERE day = $1 ORDER BY count DESC, player_id", {N(day)});
  std::vector<PassRow> out;
  for (int i = 0; i < r.Rows(); ++i) out.push_back({r.Int(i, 0), static_cast<int>(r.Int(i, 1))});
  return out;
}

std::vector<PendingWithdrawal> PgStorage::PendingWithdrawals() {
  auto c = Take();
  auto r = c->Run(
      "SELECT id, player_id, code, amount, created_at FROM withdrawals WHERE status = 'pending' ORDER BY id", {});
  std::vector<PendingWithdrawal> out;
  for (int i = 0; i < r.Rows(); ++i) out.push_back({r.Int(i, 0), r.Int(i, 1), r.Text(i, 2), r.Int(i, 3), r.Int(i, 4)});
  return out;
}

bool PgStorage::MarkWithdrawalPaid(std::int64_t withdrawalId) {
  auto c = Take();
  auto r = c->Run("UPDATE withdrawals SET status = 'paid' WHERE id = $1 AND status = 'pending'", {N(withdrawalId)});
  return r.Affected() == 1;
}

bool PgStorage::RefuseWithdrawal(std::int64_t withdrawalId, DayNumber day, UnixSeconds now) {
  auto c = Take();
  c.Begin();
  // Under the player's lock, like every other money movement of that player.
  auto w = c->Run("SELECT player_id FROM withdrawals WHERE id = $1", {N(withdrawalId)});
  if (w.Rows() == 0) return false;
  c->Run("SELECT id FROM players WHERE id = $1 FOR UPDATE", {N(w.Int(0, 0))});
  auto r = c->Run("UPDATE withdrawals SET status = 'refused' WHERE id = $1 AND status = 'pending' RETURNING player_id, amount",
                  {N(withdrawalId)});
  if (r.Rows() == 0) return false;
  c->Run("INSERT INTO ledger(player_id, kind, detail, amount, day, created_at) VALUES($1, $2, $3, $4, $5, $6)",
         {N(r.Int(0, 0)), REFUND_KIND, "withdrawal " + N(withdrawalId), N(r.Int(0, 1)), N(day), N(now)});
  c.Commit();
  return true;
}

WithdrawalPage PgStorage::Withdrawals(std::int64_t playerId, int page, int size) {
  auto c = Take();
  WithdrawalPage out;
  auto t = c->Run("SELECT COUNT(*) FROM withdrawals WHERE player_id = $1", {N(playerId)});
  out.total = static_cast<int>(t.Int(0, 0));
  auto r = c->Run(
      "SELECT id, code, amount, status, created_at FROM withdrawals WHERE player_id = $1 "
      "ORDER BY id DESC LIMIT $2 OFFSET $3",
      {N(playerId), N(size), N(static_cast<std::int64_t>(page - 1) * size)});
  for (int i = 0; i < r.Rows(); ++i)
    out.rows.push_back({r.Int(i, 0), r.Text(i, 1), r.Int(i, 2), r.Text(i, 3), r.Int(i, 4)});
  return out;
}

void PgStorage::IssueTicket(const ReplayTicket& t) {
  auto c = Take();
  c->Run("INSERT INTO replay_tickets(id, player_id, seed, issued_at, expires_at) VALUES($1, $2, $3, $4, $5)",
         {t.id, N(t.playerId), N(static_cast<std::int64_t>(t.seed)), N(t.issuedAt), N(t.expiresAt)});
}

std::optional<ReplayTicket> PgStorage::FindTicket(const std::string& id) {
  auto c = Take();
  auto r = c->Run(
      "SELECT player_id, seed, issued_at, expires_at, proven_frames, proven_digest FROM replay_tickets WHERE id = $1",
      {id});
  if (r.Rows() == 0) return std::nullopt;
  ReplayTicket t;
  t.id = id;
  t.playerId = r.Int(0, 0);
  t.seed = static_cast<std::uint64_t>(r.Int(0, 1));
  t.issuedAt = r.Int(0, 2);
  t.expiresAt = r.Int(0, 3);
  t.provenFrames = static_cast<int>(r.Int(0, 4));
  t.provenDigest = r.Text(0, 5);
  return t;
}

int PgStorage::RecordProof(const ReplayTicket& before, int frames, const std::string& digest,
                           const std::vector<int>& mergeFrames, UnixSeconds now) {
  auto c = Take();
  c.Begin();
  auto u = c->Run(
      "UPDATE replay_tickets SET proven_frames = $1, proven_digest = $2 "
      "WHERE id = $3 AND player_id = $4 AND proven_frames = $5 AND proven_digest = $6",
      {N(frames), digest, before.id, N(before.playerId), N(before.provenFrames), before.provenDigest});
  if (u.Affected() != 1) return -1;
  int added = 0;
  for (int f : mergeFrames)
    added += static_cast<int>(c->Run(
                                    "INSERT INTO proven_merges(player_id, ticket_id, frame, proven_at) VALUES($1, $2, $3, $4) "
                                    "ON CONFLICT (ticket_id, frame) DO NOTHING",
                                    {N(before.playerId), before.id, N(f), N(now)})
                                 .Affected());
  c.Commit();
  return added;
}

int PgStorage::UnspentMerges(std::int64_t playerId) {
  auto c = Take();
  auto r = c->Run("SELECT COUNT(*) FROM proven_merges WHERE player_id = $1 AND ledger_id IS NULL", {N(playerId)});
  return static_cast<int>(r.Int(0, 0));
}

int PgStorage::ProvenMerges(std::int64_t playerId, UnixSeconds from, UnixSeconds to) {
  auto c = Take();
  auto r = c->Run("SELECT COUNT(*) FROM proven_merges WHERE player_id = $1 AND proven_at >= $2 AND proven_at < $3",
                  {N(playerId), N(from), N(to)});
  return static_cast<int>(r.Int(0, 0));
}

int PgStorage::TicketsIssuedSince(std::int64_t playerId, UnixSeconds since) {
  auto c = Take();
  auto r = c->Run("SELECT COUNT(*) FROM replay_tickets WHERE player_id = $1 AND issued_at >= $2", {N(playerId), N(since)});
  return static_cast<int>(r.Int(0, 0));
}

std::vector<int> PgStorage::TicketMerges(const std::string& ticketId) {
  auto c = Take();
  auto r = c->Run("SELECT frame FROM proven_merges WHERE ticket_id = $1 ORDER BY frame", {ticketId});
  std::vector<int> frames;
  for (int i = 0; i < r.Rows(); ++i) frames.push_back(static_cast<int>(r.Int(i, 0)));
  return frames;
}

MoveResult PgStorage::PayForMerge(std::int64_t playerId, const Credit& credit, UnixSeconds now, bool doubled,
                                  const OnceRule& once) {
  auto c = Take();
  c.Begin();
  c->Run("SELECT id FROM players WHERE id = $1 FOR UPDATE", {N(playerId)});
  // A stage paid before is refused as such, whatever merges are left.
  if (MoveResult allowed = OnceKeyAllows(c, playerId, credit, once); allowed != MoveResult::Done) return allowed;
  auto m = c->Run(doubled ? "SELECT id FROM proven_merges WHERE player_id = $1 AND ledger_id IS NOT NULL AND "
                            "ad_ledger_id IS NULL ORDER BY ledger_id DESC LIMIT 1"
                          : "SELECT id FROM proven_merges WHERE player_id = $1 AND ledger_id IS NULL ORDER BY id LIMIT 1",
                  {N(playerId)});
  if (m.Rows() == 0) return MoveResult::NoProvenMerge;
  const std::string video = AdConfirmationFor(c, playerId, credit);
  if (video.empty()) return MoveResult::NoAdConfirmation;
  const std::int64_t ledgerId = CreditUnderCap(c, playerId, credit, now, once);
  if (!ledgerId) return MoveResult::CapReached;
  c->Run(doubled ? "UPDATE proven_merges SET ad_ledger_id = $1 WHERE id = $2"
                 : "UPDATE proven_merges SET ledger_id = $1 WHERE id = $2",
         {N(ledgerId), N(m.Int(0, 0))});
  SpendAdConfirmation(c, video, ledgerId);
  c.Commit();
  return MoveResult::Done;
}

}  // namespace backend
