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

// Reads the connection's latest error, so it must be called before anything else is done on db.
[[noreturn]] void Fail(sqlite3* db, const char* what) {
  throw std::runtime_error(std::string("storage: ") + what + ": " + sqlite3_errmsg(db));
}

// A cached statement's rows; the statement is reset and unbound when they go away.
class SqliteCursor final : public SqlCursor {
 public:
  SqliteCursor(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
  ~SqliteCursor() override {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  void Bind(SqlValues values) {
    int i = 0;
    for (const SqlValue& v : values) {
      ++i;
      int rc = std::holds_alternative<std::int64_t>(v)
                   ? sqlite3_bind_int64(s_, i, std::get<std::int64_t>(v))
                   : sqlite3_bind_text(s_, i, std::get<std::string_view>(v).data(),
                                       static_cast<int>(std::get<std::string_view>(v).size()), SQLITE_TRANSIENT);
      if (rc != SQLITE_OK) Fail(db_, "bind");
    }
  }
  bool Next() override {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "step");
  }
  std::int64_t Int(int col) override { return sqlite3_column_int64(s_, col); }
  std::string Text(int col) override {
    const unsigned char* p = sqlite3_column_text(s_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s_, col)))
             : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* s_;
};

// A session on one connection, holding `lock` (the writer's) for as long as it lives.
class SqliteSession final : public SqlSession {
 public:
  SqliteSession(SqliteDatabase::Connection& c, std::unique_lock<std::mutex> lock) : c_(c), lock_(std::move(lock)) {}
  ~SqliteSession() override {
    if (open_) sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  SqlRows Query(const char* sql, SqlValues values) override {
    auto cursor = std::make_unique<SqliteCursor>(c_.db, c_.Prepare(sql));
    cursor->Bind(values);
    return SqlRows(std::move(cursor));
  }
  std::int64_t Run(const char* sql, SqlValues values) override {
    SqliteCursor cursor(c_.db, c_.Prepare(sql));
    cursor.Bind(values);
    while (cursor.Next()) {
    }
    return sqlite3_changes(c_.db);
  }
  void Begin(SqlTransaction kind) override {
    // IMMEDIATE takes the file's write lock at once: no other process writes until COMMIT, and
    // no transaction finds half way through that another wrote first.
    Exec(kind == SqlTransaction::Write ? "BEGIN IMMEDIATE" : "BEGIN");
    open_ = true;
  }
  void Commit() override {
    Exec("COMMIT");
    open_ = false;
  }
  // The write transaction holds the whole file.
  void LockPlayer(std::int64_t) override {}

 private:
  void Exec(const char* sql) {
    if (sqlite3_exec(c_.db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(c_.db, "exec");
  }
  SqliteDatabase::Connection& c_;
  std::unique_lock<std::mutex> lock_;
  bool open_ = false;
};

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
        // Returning 0 makes SQLite give up: the blocked call fails with SQLITE_BUSY, which Step
        // and Exec turn into an exception.
        if (tries >= LAST_TRY) return 0;
        // Try 0 sleeps 10 us and try 6 sleeps 640 us (10 << 6), 1.27 ms together; from try 7 on it
        // is 1000 us each, 5000 times.
        std::this_thread::sleep_for(std::chrono::microseconds(tries < DOUBLINGS ? 10 << tries : 1000));
        return 1;
      },
      nullptr);
}

// ---- the connections ----

SqliteDatabase::Connection::~Connection() {
  for (auto& [sql, stmt] : cache) sqlite3_finalize(stmt);
  sqlite3_close(db);
}

sqlite3_stmt* SqliteDatabase::Connection::Prepare(const char* sql) {
  auto it = cache.find(sql);
  if (it == cache.end()) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) Fail(db, "prepare");
    it = cache.emplace(sql, s).first;
  }
  return it->second;
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::Open(const std::string& path, bool readers, std::string* error) {
  std::unique_ptr<SqliteDatabase> d(new SqliteDatabase());
  if (sqlite3_open_v2(path.c_str(), &d->writer_.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    *error = std::string("cannot open database: ") + (d->writer_.db ? sqlite3_errmsg(d->writer_.db) : "out of memory");
    return nullptr;
  }
  static std::atomic<std::uint64_t> generations{0};
  d->generation_ = ++generations;
  d->path_ = path;
  d->readers_ = readers;
  WaitWhileBusy(d->writer_.db);
  return d;
}

SqliteDatabase::~SqliteDatabase() { readerConnections_.clear(); }

SqliteDatabase::Connection& SqliteDatabase::Reader() {
  // Per thread, per database; the database owns the connections and closes them when it goes.
  thread_local std::unordered_map<std::uint64_t, Connection*> mine;
  Connection*& c = mine[generation_];
  if (c) return *c;
  auto conn = std::make_unique<Connection>();
  if (sqlite3_open_v2(path_.c_str(), &conn->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    Fail(conn->db, "open a reading connection");
  WaitWhileBusy(conn->db);
  sqlite3_exec(conn->db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
  std::lock_guard lock(readersMutex_);
  readerConnections_.push_back(std::move(conn));
  c = readerConnections_.back().get();
  return *c;
}

SqlSessionPtr SqliteDatabase::Write() { return std::make_unique<SqliteSession>(writer_, std::unique_lock(writerMutex_)); }

SqlSessionPtr SqliteDatabase::Read() {
  if (!readers_) return Write();
  return std::make_unique<SqliteSession>(Reader(), std::unique_lock<std::mutex>());
}

void SqliteDatabase::Exec(const char* sql) {
  if (sqlite3_exec(writer_.db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(writer_.db, "exec");
}

int SqliteDatabase::UserVersion() {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(writer_.db, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK) Fail(writer_.db, "prepare");
  int v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
  sqlite3_finalize(s);
  return v;
}

// ---- the storage: opening, the schema, the checkpointer ----

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::string& path, std::string* error) {
  // Create the file for its owner only: it holds the players' signing keys.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot open database file " + path;
    return nullptr;
  }
  ::close(fd);
  auto db = SqliteDatabase::Open(path, true, error);
  if (!db) return nullptr;
  std::unique_ptr<SqliteStorage> s(new SqliteStorage(std::move(db)));
  try {
    s->db_->Exec("PRAGMA journal_mode=WAL");
    // WAL with NORMAL survives a crash of the process; only a power loss can drop the newest commits.
    s->db_->Exec("PRAGMA synchronous=NORMAL");
    s->db_->Exec("PRAGMA foreign_keys=ON");
    if (!s->Migrate(error)) return nullptr;
    s->StartCheckpointer();
  } catch (const std::exception& e) {
    *error = e.what();
    return nullptr;
  }
  return s;
}
void SqliteStorage::StartCheckpointer() {
  if (sqlite3_open_v2(db_->Path().c_str(), &checkpointDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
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
  db_->Exec("PRAGMA wal_autocheckpoint=0");
  // A log started again from its beginning is cut back to this size.
  db_->Exec("PRAGMA journal_size_limit=67108864");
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
}

bool SqliteStorage::Migrate(std::string* error) {
  // The version is read under the write lock, so that processes starting together on one file
  // run each step once. The steps are scripts of several statements, run as they stand.
  db_->Exec("BEGIN IMMEDIATE");
  try {
    int version = db_->UserVersion();
    if (version > SCHEMA_VERSION) {
      *error = "database " + db_->Path() + " has schema version " + std::to_string(version) +
               ", newer than this server's (" + std::to_string(SCHEMA_VERSION) +
               "); use a drovik-server as new as the database";
      db_->Exec("ROLLBACK");
      return false;
    }
    for (int step = version; step < SCHEMA_VERSION; ++step) db_->Exec(SchemaSteps(SqlDialect::Sqlite)[step]);
    if (version < SCHEMA_VERSION) db_->Exec(("PRAGMA user_version=" + std::to_string(SCHEMA_VERSION)).c_str());
    db_->Exec("COMMIT");  // nothing written when the schema was current
  } catch (...) {
    try {
      db_->Exec("ROLLBACK");
    } catch (const std::exception&) {
    }
    throw;
  }
  return true;
}

}  // namespace backend
