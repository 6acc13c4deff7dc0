// Storage in one SQLite file: the embedded default of the game server. The operations are
// SqlStorage's; this file keeps how SQLite is connected to (one writing connection, a reading
// connection per thread, a checkpointer of its own) and how its schema is brought up.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backend/schema.h"
#include "backend/sql_storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

// Retries a call that finds the database locked by another connection (another process on the
// same file) after short, growing waits, for about five seconds before it fails.
void WaitWhileBusy(sqlite3* db);

// An SQLite file as the dialect layer's database: writes go one at a time through one
// connection; reads, with `readers`, through a connection of the calling thread's own, beside
// each other and beside the writer (the write-ahead log gives each statement a consistent
// snapshot), else through the writing one.
class SqliteDatabase final : public SqlDatabase {
 public:
  // Opens an existing file (the caller creates it with the rights it wants). Returns nothing
  // and sets `error` when it cannot be opened.
  static std::unique_ptr<SqliteDatabase> Open(const std::string& path, bool readers, std::string* error);
  ~SqliteDatabase() override;

  SqlSessionPtr Write() override;
  SqlSessionPtr Read() override;

  // On the writing connection, without a session: pragmas and schema steps while opening.
  void Exec(const char* sql);
  int UserVersion();
  const std::string& Path() const { return path_; }

  // A connection with its prepared statements.
  struct Connection {
    sqlite3* db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache;
    ~Connection();
    sqlite3_stmt* Prepare(const char* sql);
  };

 private:
  SqliteDatabase() = default;
  Connection& Reader();

  std::string path_;
  bool readers_ = true;
  Connection writer_;
  std::mutex writerMutex_;        // one write at a time inside the one connection
  std::uint64_t generation_ = 0;  // tells this database's reading connections from another's
  std::mutex readersMutex_;
  std::vector<std::unique_ptr<Connection>> readerConnections_;
};

class SqliteStorage final : public SqlStorage {
 public:
  static constexpr int SCHEMA_VERSION = backend::SCHEMA_VERSION;

  // Opens (creating when missing, readable by the owner only) and brings an empty database to
  // the current schema. Returns nothing and sets `error` when the file cannot be used.
  static std::unique_ptr<SqliteStorage> Open(const std::string& path, std::string* error);
  ~SqliteStorage() override;

  int SchemaVersion() { return db_->UserVersion(); }

 private:
  explicit SqliteStorage(std::unique_ptr<SqliteDatabase> db) : SqlStorage(*db), db_(std::move(db)) {}
  bool Migrate(std::string* error);
  void StartCheckpointer();

  std::unique_ptr<SqliteDatabase> db_;
  // Copies the write-ahead log into the database from a connection of its own, so that no
  // request waits for a checkpoint's disk syncs.
  sqlite3* checkpointDb_ = nullptr;
  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
};

}  // namespace backend
