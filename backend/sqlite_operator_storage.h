// The operator console's reads and changes on the SQLite file the game server uses, on a
// connection of its own (SQLite's own locking keeps it in step with the game's connections).
// The statements are SqlOperatorStorage's, the same as on PostgreSQL.
#pragma once

#include <memory>
#include <string>

#include "backend/sqlite_storage.h"

namespace backend {

class SqliteOperatorStorage final : public SqlOperatorStorage {
 public:
  // Opens an existing database that already has its schema (after SqliteStorage::Open).
  static std::unique_ptr<SqliteOperatorStorage> Open(const std::string& path, std::string* error);

 private:
  explicit SqliteOperatorStorage(std::unique_ptr<SqliteDatabase> db) : SqlOperatorStorage(*db), db_(std::move(db)) {}
  std::unique_ptr<SqliteDatabase> db_;
};

}  // namespace backend
