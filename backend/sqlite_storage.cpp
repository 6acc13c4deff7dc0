#include "backend/sqlite_storage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "backend/schema.h"

namespace backend {

namespace {

[[noreturn]] void Fail(sqlite3* db, const char* what) {
  throw std::runtime_error(std::string("storage: ") + what + ": " + sqlite3_errmsg(db));
}

}  // namespace

void WaitWhileBusy(sqlite3* db) {
  // SQLite's own timed handler sleeps 1, 2, 5, 10 ... ms between tries, far longer than another
  // process holds the write lock for one call (tens of microseconds). Tries come after 10, 20,
  // 40 ... us instead, then every millisecond, for about five seconds in all.
  sqlite3_busy_handler(
      db,
      [](void*, int tries) -> int {
        constexpr int DOUBLINGS = 7;  // 10 us << 7 = 1.28 ms
        constexpr int LAST_TRY = DOUBLINGS + 5000;
        if (tries >= LAST_TRY) return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(tries < DOUBLINGS ? 10 << tries : 1000));
        return 1;
      },
      nullptr);
}

// A cached prepared statement, reset and unbound when the wrapper goes away.
class SqliteStorage::Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
  Statement(const Statement&) = delete;
  ~Statement() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Statement& Bind(int i, std::int64_t v) {
    if (sqlite3_bind_int64(s_, i, v) != SQLITE_OK) Fail(db_, "bind");
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    if (sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      Fail(db_, "bind");
    return *this;
  }
  // True while a row is available.
  bool Step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "step");
  }
  void Run() {
    while (Step()) {
    }
  }
  std::int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
  std::string Text(int col) {
    const unsigned char* p = sqlite3_column_text(s_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(s_, col)) : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* s_;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left without Commit (an exception).
class SqliteStorage::Transaction {
 public:
  explicit Transaction(SqliteStorage& s) : s_(s) { s_.Exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!done_) sqlite3_exec(s_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    s_.Exec("COMMIT");
    done_ = true;
  }

 private:
  SqliteStorage& s_;
  bool done_ = false;
};

namespace {
// Several reads that must see one state of the database.
template <typename C>
class ReadSnapshotOf {
 public:
  explicit ReadSnapshotOf(C& c) : db_(c.db) { sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr); }
  ~ReadSnapshotOf() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_;
};
}  // namespace

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::string& path, std::string* error) {
  // Create the file for its owner only: it holds the players' signing keys.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot open database file " + path;
    return nullptr;
  }
  ::close(fd);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    *error = std::string("cannot open database: ") + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<SqliteStorage> s(new SqliteStorage(db));
  static std::atomic<std::uint64_t> generations{0};
  s->generation_ = ++generations;
  s->path_ = path;
  WaitWhileBusy(db);
  try {
    s->Exec("PRAGMA journal_mode=WAL");
    // WAL with NORMAL survives a crash of the process; only a power loss can drop the newest commits.
    s->Exec("PRAGMA synchronous=NORMAL");
    s->Exec("PRAGMA foreign_keys=ON");
    if (!s->Migrate(error)) return nullptr;
    s->StartCheckpointer(path);
  } catch (const std::exception& e) {
    *error = e.what();
    return nullptr;
  }
  return s;
}

void SqliteStorage::StartCheckpointer(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &checkpointDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(checkpointDb_);
    checkpointDb_ = nullptr;
    return;  // the request connection's own automatic checkpoints still run
  }
  WaitWhileBusy(checkpointDb_);
  // A connection that has read nothing has not opened the log and checkpoints nothing (the
  // call "succeeds" and reports -1 pages).
  if (sqlite3_exec(checkpointDb_, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(checkpointDb_);
    checkpointDb_ = nullptr;
    return;
  }
  // A restarting checkpoint keeps writers out while it waits for readers: it waits at most
  // about a millisecond and is tried again on a later round.
  sqlite3_busy_handler(
      checkpointDb_,
      [](void*, int tries) -> int {
        if (tries >= 10) return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        return 1;
      },
      nullptr);
  Exec("PRAGMA wal_autocheckpoint=0");
  // A log started again from its beginning is cut back to this size.
  Exec("PRAGMA journal_size_limit=67108864");
  checkpointer_ = std::thread([this] {
    // While calls keep coming, a passive checkpoint never finds the log fully copied with no
    // reader inside it, so the log would never start again from its beginning and would grow
    // for as long as the load lasts. Past this many pages a restarting checkpoint follows the
    // passive one: it waits (briefly, see above) for the readers of the log to finish and keeps
    // writers out while it copies the little the passive one left and syncs.
    constexpr int RESTART_PAGES = 16384;  // 64 MB of 4 KB pages
    std::unique_lock lock(checkpointMutex_);
    while (!checkpointWake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; })) {
      int logPages = 0;
      sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, nullptr);
      if (logPages >= RESTART_PAGES)
        sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    }
  });
}

SqliteStorage::~SqliteStorage() {
  if (checkpointer_.joinable()) {
    {
      std::lock_guard lock(checkpointMutex_);
      stopping_ = true;
    }
    checkpointWake_.notify_all();
    checkpointer_.join();
  }
  sqlite3_close(checkpointDb_);
  readers_.clear();
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

bool SqliteStorage::Migrate(std::string* error) {
  // The version is read under the write lock, so that processes starting together on one file
  // run each step once.
  Transaction t(*this);
  int version = SchemaVersion();
  if (version > SCHEMA_VERSION) {
    *error = "database " + path_ + " has schema version " + std::to_string(version) + ", newer than this server's (" +
             std::to_string(SCHEMA_VERSION) + "); use a drovik-server as new as the database";
    return false;
  }
  if (version == SCHEMA_VERSION) return true;  // nothing written: the transaction ends empty
  for (int step = version; step < SCHEMA_VERSION; ++step) Exec(SchemaSteps(SqlDialect::Sqlite)[step]);
  Exec(("PRAGMA user_version=" + std::to_string(SCHEMA_VERSION)).c_str());
  t.Commit();
  return true;
}

int SqliteStorage::SchemaVersion() {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK) Fail(db_, "prepare");
  int v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
  sqlite3_finalize(s);
  return v;
}

SqliteStorage::Statement SqliteStorage::Prepare(const char* sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) Fail(db_, "prepare");
    it = cache_.emplace(sql, s).first;
  }
  return Statement(db_, it->second);
}

SqliteStorage::Connection::~Connection() {
  for (auto& [sql, stmt] : cache) sqlite3_finalize(stmt);
  sqlite3_close(db);
}

SqliteStorage::Statement SqliteStorage::PrepareOn(Connection& c, const char* sql) {
  auto it = c.cache.find(sql);
  if (it == c.cache.end()) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(c.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) Fail(c.db, "prepare");
    it = c.cache.emplace(sql, s).first;
  }
  return Statement(c.db, it->second);
}

SqliteStorage::Connection& SqliteStorage::Reader() {
  // Per thread, per storage; the storage owns the connections and closes them when it goes.
  thread_local std::unordered_map<std::uint64_t, Connection*> mine;
  Connection*& c = mine[generation_];
  if (c) return *c;
  auto conn = std::make_unique<Connection>();
  if (sqlite3_open_v2(path_.c_str(), &conn->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    Fail(conn->db, "open a reading connection");
  WaitWhileBusy(conn->db);
  sqlite3_exec(conn->db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
  std::lock_guard lock(readersMutex_);
  readers_.push_back(std::move(conn));
  c = readers_.back().get();
  return *c;
}

SqliteStorage::Statement SqliteStorage::Read(const char* sql) { return PrepareOn(Reader(), sql); }

void SqliteStorage::Exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db_, "exec");
}

std::int64_t SqliteStorage::ScalarLocked(const char* sql, std::int64_t playerId) {
  auto s = Prepare(sql);
  s.Bind(1, playerId);
  return s.Step() ? s.Int(0) : 0;
}

std::int64_t SqliteStorage::FindOrCreatePlayer(const std::string& identityHash, UnixSeconds now) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  {
    auto s = Prepare("INSERT INTO players(identity_hash, created_at) VALUES(?1, ?2) ON CONFLICT DO NOTHING");
    s.Bind(1, identityHash).Bind(2, now).Run();
  }
  std::int64_t id = 0;
  {
    auto s = Prepare("SELECT id FROM players WHERE identity_hash = ?1");
    s.Bind(1, identityHash);
    if (s.Step()) id = s.Int(0);
  }
  t.Commit();
  return id;
}

void SqliteStorage::StartSession(std::int64_t playerId, const std::string& tokenHash, const std::string& signingText,
                                 UnixSeconds now, UnixSeconds expiresAt) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  Prepare("DELETE FROM sessions WHERE player_id = ?1").Bind(1, playerId).Run();
  Prepare("INSERT INTO sessions(token_hash, player_id, signing_text, issued_at, expires_at) VALUES(?1, ?2, ?3, ?4, ?5)")
      .Bind(1, tokenHash)
      .Bind(2, playerId)
      .Bind(3, signingText)
      .Bind(4, now)
      .Bind(5, expiresAt)
      .Run();
  t.Commit();
}

std::optional<Session> SqliteStorage::FindSession(const std::string& tokenHash, UnixSeconds now) {
  auto s = Read("SELECT player_id, signing_text, issued_at, expires_at FROM sessions WHERE token_hash = ?1 AND expires_at > ?2");
  s.Bind(1, tokenHash).Bind(2, now);
  if (!s.Step()) return std::nullopt;
  return Session{s.Int(0), s.Text(1), s.Int(2), s.Int(3)};
}

void SqliteStorage::RotateToken(const std::string& oldTokenHash, const std::string& newTokenHash, UnixSeconds now,
                                UnixSeconds expiresAt, UnixSeconds oldExpiresAt) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  Prepare(
      "INSERT INTO sessions(token_hash, player_id, signing_text, issued_at, expires_at) "
      "SELECT ?2, player_id, signing_text, ?3, ?4 FROM sessions WHERE token_hash = ?1")
      .Bind(1, oldTokenHash)
      .Bind(2, newTokenHash)
      .Bind(3, now)
      .Bind(4, expiresAt)
      .Run();
  Prepare("UPDATE sessions SET expires_at = MIN(expires_at, ?2) WHERE token_hash = ?1")
      .Bind(1, oldTokenHash)
      .Bind(2, oldExpiresAt)
      .Run();
  t.Commit();
}

bool SqliteStorage::RememberNonce(std::int64_t playerId, const std::string& nonce, UnixSeconds timestamp,
                                  UnixSeconds now, UnixSeconds windowStart) {
  std::lock_guard lock(mutex_);
  if (now != lastNoncePrune_) {
    Prepare("DELETE FROM nonces WHERE seen_at < ?1").Bind(1, windowStart).Run();
    lastNoncePrune_ = now;
  }
  auto s = Prepare("INSERT INTO nonces(player_id, nonce, ts, seen_at) VALUES(?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING");
  s.Bind(1, playerId).Bind(2, nonce).Bind(3, timestamp).Bind(4, now).Run();
  return sqlite3_changes(db_) == 1;
}

std::optional<PlayerProfile> SqliteStorage::Profile(std::int64_t playerId) {
  auto s = Read("SELECT id, identity_hash, created_at FROM players WHERE id = ?1");
  s.Bind(1, playerId);
  if (!s.Step()) return std::nullopt;
  PlayerProfile p;
  p.id = s.Int(0);
  std::string hash = s.Text(1);
  p.createdAt = s.Int(2);
  p.nickname = "玩家" + std::to_string(p.id);
  p.invitationCode = hash.substr(0, 8);
  p.openId = "dev-" + hash.substr(8, 16);
  return p;
}

std::array<std::string, SLOT_COUNT> SqliteStorage::Slots(std::int64_t playerId) {
  std::array<std::string, SLOT_COUNT> out;
  auto s = Read("SELECT slot, content FROM slots WHERE player_id = ?1");
  s.Bind(1, playerId);
  while (s.Step()) {
    std::int64_t slot = s.Int(0);
    if (slot >= 0 && slot < SLOT_COUNT) out[slot] = s.Text(1);
  }
  return out;
}

void SqliteStorage::WriteSlots(std::int64_t playerId, const std::map<int, std::string>& slots, UnixSeconds now) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  for (const auto& [slot, content] : slots) {
    Prepare(
        "INSERT INTO slots(player_id, slot, content, updated_at) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(player_id, slot) DO UPDATE SET content = excluded.content, updated_at = excluded.updated_at")
        .Bind(1, playerId)
        .Bind(2, slot)
        .Bind(3, content)
        .Bind(4, now)
        .Run();
  }
  t.Commit();
}

void SqliteStorage::SaveAttribution(std::int64_t playerId, const std::string& adid, const std::string& type,
                                    UnixSeconds now) {
  std::lock_guard lock(mutex_);
  Prepare(
      "INSERT INTO attribution(player_id, adid, type, updated_at) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(player_id) DO UPDATE SET adid = excluded.adid, type = excluded.type, updated_at = excluded.updated_at")
      .Bind(1, playerId)
      .Bind(2, adid)
      .Bind(3, type)
      .Bind(4, now)
      .Run();
}

int SqliteStorage::AddPass(std::int64_t playerId, DayNumber day) {
  std::lock_guard lock(mutex_);
  auto s = Prepare(
      "INSERT INTO passes(player_id, day, count) VALUES(?1, ?2, 1) "
      "ON CONFLICT(player_id, day) DO UPDATE SET count = count + 1 RETURNING count");
  s.Bind(1, playerId).Bind(2, day);
  int n = s.Step() ? static_cast<int>(s.Int(0)) : 0;
  s.Run();
  return n;
}

int SqliteStorage::PassCount(std::int64_t playerId, DayNumber day) {
  auto s = Read("SELECT count FROM passes WHERE player_id = ?1 AND day = ?2");
  s.Bind(1, playerId).Bind(2, day);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

bool SqliteStorage::MarkEightieth(std::int64_t playerId, DayNumber day, int minPasses) {
  std::lock_guard lock(mutex_);
  auto s = Prepare(
      "INSERT INTO eightieth_days(player_id, day) SELECT ?1, ?2 WHERE "
      "COALESCE((SELECT count FROM passes WHERE player_id = ?1 AND day = ?2), 0) >= ?3 ON CONFLICT DO NOTHING");
  s.Bind(1, playerId).Bind(2, day).Bind(3, minPasses).Run();
  if (sqlite3_changes(db_) == 1) return true;
  auto c = Prepare("SELECT 1 FROM eightieth_days WHERE player_id = ?1 AND day = ?2");
  c.Bind(1, playerId).Bind(2, day);
  return c.Step();  // already marked today
}

int SqliteStorage::EightiethDays(std::int64_t playerId) {
  auto s = Read("SELECT COUNT(*) FROM eightieth_days WHERE player_id = ?1");
  s.Bind(1, playerId);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

int SqliteStorage::TotalPasses(std::int64_t playerId) {
  auto s = Read("SELECT COALESCE(SUM(count), 0) FROM passes WHERE player_id = ?1");
  s.Bind(1, playerId);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

std::vector<std::string> SqliteStorage::OnceKeys(std::int64_t playerId, const std::string& kind) {
  auto s = Read("SELECT detail FROM ledger WHERE player_id = ?1 AND kind = ?2 AND once_key = 1 ORDER BY id");
  s.Bind(1, playerId).Bind(2, kind);
  std::vector<std::string> keys;
  while (s.Step()) keys.push_back(s.Text(0));
  return keys;
}

MoveResult SqliteStorage::OnceKeyAllows(std::int64_t playerId, const Credit& credit, const OnceRule& once) {
  auto stored = [&](const std::string& key) {
    auto s = Prepare("SELECT 1 FROM ledger WHERE player_id = ?1 AND kind = ?2 AND once_key = 1 AND detail = ?3");
    s.Bind(1, playerId).Bind(2, credit.kind).Bind(3, key);
    return s.Step();
  };
  if (!once.onceKey.empty() && stored(once.onceKey)) return MoveResult::AlreadyPaid;
  if (!once.afterKey.empty() && !stored(once.afterKey)) return MoveResult::NotEarned;
  return MoveResult::Done;
}

int SqliteStorage::CreditsToday(std::int64_t playerId, const std::string& kind, DayNumber day) {
  auto s = Read("SELECT COUNT(*) FROM ledger WHERE player_id = ?1 AND kind = ?2 AND day = ?3");
  s.Bind(1, playerId).Bind(2, kind).Bind(3, day);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

bool SqliteStorage::CreditUnderCap(std::int64_t playerId, const Credit& credit, UnixSeconds now, const OnceRule& once) {
  {
    auto s = Prepare("SELECT COUNT(*) FROM ledger WHERE player_id = ?1 AND kind = ?2 AND day = ?3");
    s.Bind(1, playerId).Bind(2, credit.kind).Bind(3, credit.day);
    if (s.Step() && s.Int(0) >= credit.dailyCap) return false;
  }
  Prepare("INSERT INTO ledger(player_id, kind, detail, amount, day, created_at, once_key) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .Bind(1, playerId)
      .Bind(2, credit.kind)
      .Bind(3, once.onceKey.empty() ? credit.detail : once.onceKey)
      .Bind(4, credit.amount)
      .Bind(5, credit.day)
      .Bind(6, now)
      .Bind(7, once.onceKey.empty() ? 0 : 1)
      .Run();
  return true;
}

std::string SqliteStorage::AdConfirmationFor(std::int64_t playerId, const Credit& credit) {
  if (credit.adPlacement.empty()) return "-";
  auto s = Prepare(
      "SELECT trans_id FROM ad_confirmations WHERE player_id = ?1 AND placement = ?2 AND ledger_id IS NULL "
      "AND received_at >= ?3 ORDER BY received_at, trans_id LIMIT 1");
  s.Bind(1, playerId).Bind(2, credit.adPlacement).Bind(3, credit.adFreshFrom);
  return s.Step() ? s.Text(0) : std::string();
}

void SqliteStorage::SpendAdConfirmation(const std::string& transId, std::int64_t ledgerId) {
  if (transId == "-") return;
  Prepare("UPDATE ad_confirmations SET ledger_id = ?1 WHERE trans_id = ?2").Bind(1, ledgerId).Bind(2, transId).Run();
}

bool SqliteStorage::RecordAdConfirmation(std::int64_t playerId, const std::string& transId,
                                         const std::string& placement, UnixSeconds madeAt, UnixSeconds now) {
  std::lock_guard lock(mutex_);
  Prepare(
      "INSERT INTO ad_confirmations(trans_id, player_id, placement, made_at, received_at) VALUES(?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT DO NOTHING")
      .Bind(1, transId)
      .Bind(2, playerId)
      .Bind(3, placement)
      .Bind(4, madeAt)
      .Bind(5, now)
      .Run();
  return sqlite3_changes(db_) == 1;
}

MoveResult SqliteStorage::Pay(std::int64_t playerId, const Credit& credit, UnixSeconds now, const OnceRule& once) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  const std::string video = AdConfirmationFor(playerId, credit);
  if (video.empty()) return MoveResult::NoAdConfirmation;
  if (MoveResult allowed = OnceKeyAllows(playerId, credit, once); allowed != MoveResult::Done) return allowed;
  if (!CreditUnderCap(playerId, credit, now, once)) return MoveResult::CapReached;
  SpendAdConfirmation(video, sqlite3_last_insert_rowid(db_));
  t.Commit();
  return MoveResult::Done;
}

MoveResult SqliteStorage::Withdraw(std::int64_t playerId, const std::string& code, Money amount, UnixSeconds now,
                                   std::int64_t* withdrawalId) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  if (ScalarLocked("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE player_id = ?1", playerId) < amount)
    return MoveResult::NotEnoughBalance;
  Prepare("INSERT INTO ledger(player_id, kind, detail, amount, day, created_at) VALUES(?1, 'withdraw', ?2, ?3, ?4 / 86400, ?4)")
      .Bind(1, playerId)
      .Bind(2, code)
      .Bind(3, -amount)
      .Bind(4, now)
      .Run();
  std::int64_t ledgerId = sqlite3_last_insert_rowid(db_);
  Prepare("INSERT INTO withdrawals(player_id, code, amount, status, ledger_id, created_at) VALUES(?1, ?2, ?3, 'pending', ?4, ?5)")
      .Bind(1, playerId)
      .Bind(2, code)
      .Bind(3, amount)
      .Bind(4, ledgerId)
      .Bind(5, now)
      .Run();
  if (withdrawalId) *withdrawalId = sqlite3_last_insert_rowid(db_);
  t.Commit();
  return MoveResult::Done;
}

int SqliteStorage::PayOutWithdrawals(std::int64_t playerId, UnixSeconds createdBefore) {
  std::lock_guard lock(mutex_);
  Prepare("UPDATE withdrawals SET status = 'paid' WHERE player_id = ?1 AND status = 'pending' AND created_at <= ?2")
      .Bind(1, playerId)
      .Bind(2, createdBefore)
      .Run();
  return sqlite3_changes(db_);
}

AccountTotals SqliteStorage::Totals(std::int64_t playerId) {
  AccountTotals a;
  ReadSnapshotOf<Connection> snapshot(Reader());
  auto s = Read(
      "SELECT COALESCE(SUM(amount), 0), COALESCE(SUM(CASE WHEN amount > 0 AND kind <> 'refund' THEN amount END), 0) "
      "FROM ledger WHERE player_id = ?1");
  s.Bind(1, playerId);
  if (s.Step()) {
    a.balance = s.Int(0);
    a.earned = s.Int(1);
  }
  auto w = Read(
      "SELECT COALESCE(SUM(CASE WHEN status = 'paid' THEN amount END), 0), "
      "COALESCE(SUM(CASE WHEN status = 'pending' THEN amount END), 0) FROM withdrawals WHERE player_id = ?1");
  w.Bind(1, playerId);
  if (w.Step()) {
    a.withdrawn = w.Int(0);
    a.withdrawPending = w.Int(1);
  }
  return a;
}

WithdrawalPage SqliteStorage::Withdrawals(std::int64_t playerId, int page, int size) {
  WithdrawalPage out;
  ReadSnapshotOf<Connection> snapshot(Reader());
  {
    auto n = Read("SELECT COUNT(*) FROM withdrawals WHERE player_id = ?1");
    n.Bind(1, playerId);
    if (n.Step()) out.total = static_cast<int>(n.Int(0));
  }
  auto s = Read(
      "SELECT id, code, amount, status, created_at FROM withdrawals WHERE player_id = ?1 "
      "ORDER BY id DESC LIMIT ?2 OFFSET ?3");
  s.Bind(1, playerId).Bind(2, size).Bind(3, static_cast<std::int64_t>(page - 1) * size);
  while (s.Step()) out.rows.push_back({s.Int(0), s.Text(1), s.Int(2), s.Text(3), s.Int(4)});
  return out;
}

void SqliteStorage::IssueTicket(const ReplayTicket& t) {
  std::lock_guard lock(mutex_);
  Prepare("INSERT INTO replay_tickets(id, player_id, seed, issued_at, expires_at) VALUES(?1, ?2, ?3, ?4, ?5)")
      .Bind(1, t.id)
      .Bind(2, t.playerId)
      .Bind(3, static_cast<std::int64_t>(t.seed))
      .Bind(4, t.issuedAt)
      .Bind(5, t.expiresAt)
      .Run();
}

std::optional<ReplayTicket> SqliteStorage::FindTicket(const std::string& id) {
  auto s = Read(
      "SELECT player_id, seed, issued_at, expires_at, proven_frames, proven_digest FROM replay_tickets WHERE id = ?1");
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  ReplayTicket t;
  t.id = id;
  t.playerId = s.Int(0);
  t.seed = static_cast<std::uint64_t>(s.Int(1));
  t.issuedAt = s.Int(2);
  t.expiresAt = s.Int(3);
  t.provenFrames = static_cast<int>(s.Int(4));
  t.provenDigest = s.Text(5);
  return t;
}

int SqliteStorage::RecordProof(const ReplayTicket& before, int frames, const std::string& digest,
                               const std::vector<int>& mergeFrames, UnixSeconds now) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  {
    auto s = Prepare(
        "UPDATE replay_tickets SET proven_frames = ?1, proven_digest = ?2 "
        "WHERE id = ?3 AND player_id = ?4 AND proven_frames = ?5 AND proven_digest = ?6");
    s.Bind(1, frames).Bind(2, digest).Bind(3, before.id).Bind(4, before.playerId).Bind(5, before.provenFrames)
        .Bind(6, before.provenDigest).Run();
    if (sqlite3_changes(db_) != 1) return -1;
  }
  int added = 0;
  for (int f : mergeFrames) {
    Prepare("INSERT OR IGNORE INTO proven_merges(player_id, ticket_id, frame, proven_at) VALUES(?1, ?2, ?3, ?4)")
        .Bind(1, before.playerId)
        .Bind(2, before.id)
        .Bind(3, f)
        .Bind(4, now)
        .Run();
    added += sqlite3_changes(db_);
  }
  t.Commit();
  return added;
}

int SqliteStorage::UnspentMerges(std::int64_t playerId) {
  auto s = Read("SELECT COUNT(*) FROM proven_merges WHERE player_id = ?1 AND ledger_id IS NULL");
  s.Bind(1, playerId);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

int SqliteStorage::ProvenMerges(std::int64_t playerId, UnixSeconds from, UnixSeconds to) {
  auto s = Read("SELECT COUNT(*) FROM proven_merges WHERE player_id = ?1 AND proven_at >= ?2 AND proven_at < ?3");
  s.Bind(1, playerId).Bind(2, from).Bind(3, to);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

int SqliteStorage::TicketsIssuedSince(std::int64_t playerId, UnixSeconds since) {
  auto s = Read("SELECT COUNT(*) FROM replay_tickets WHERE player_id = ?1 AND issued_at >= ?2");
  s.Bind(1, playerId).Bind(2, since);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

std::vector<int> SqliteStorage::TicketMerges(const std::string& ticketId) {
  std::vector<int> frames;
  auto s = Read("SELECT frame FROM proven_merges WHERE ticket_id = ?1 ORDER BY frame");
  s.Bind(1, ticketId);
  while (s.Step()) frames.push_back(static_cast<int>(s.Int(0)));
  return frames;
}

MoveResult SqliteStorage::PayForMerge(std::int64_t playerId, const Credit& credit, UnixSeconds now, bool doubled,
                                      const OnceRule& once) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  // A stage paid before is refused as such, whatever merges are left.
  if (MoveResult allowed = OnceKeyAllows(playerId, credit, once); allowed != MoveResult::Done) return allowed;
  std::int64_t merge = 0;
  {
    auto s = Prepare(doubled ? "SELECT id FROM proven_merges WHERE player_id = ?1 AND ledger_id IS NOT NULL AND "
                               "ad_ledger_id IS NULL ORDER BY ledger_id DESC LIMIT 1"
                             : "SELECT id FROM proven_merges WHERE player_id = ?1 AND ledger_id IS NULL ORDER BY id LIMIT 1");
    s.Bind(1, playerId);
    if (!s.Step()) return MoveResult::NoProvenMerge;
    merge = s.Int(0);
  }
  const std::string video = AdConfirmationFor(playerId, credit);
  if (video.empty()) return MoveResult::NoAdConfirmation;
  if (!CreditUnderCap(playerId, credit, now, once)) return MoveResult::CapReached;
  const std::int64_t ledgerId = sqlite3_last_insert_rowid(db_);
  Prepare(doubled ? "UPDATE proven_merges SET ad_ledger_id = ?1 WHERE id = ?2"
                  : "UPDATE proven_merges SET ledger_id = ?1 WHERE id = ?2")
      .Bind(1, ledgerId)
      .Bind(2, merge)
      .Run();
  SpendAdConfirmation(video, ledgerId);
  t.Commit();
  return MoveResult::Done;
}

}  // namespace backend
