#include "backend/sqlite_operator_storage.h"

namespace backend {

std::unique_ptr<SqliteOperatorStorage> SqliteOperatorStorage::Open(const std::string& path, std::string* error) {
  // One connection for reads and writes: the console's calls are few.
  auto db = SqliteDatabase::Open(path, false, error);
  if (!db) {
    *error = "cannot open database for the operator console: " + *error;
    return nullptr;
  }
  return std::unique_ptr<SqliteOperatorStorage>(new SqliteOperatorStorage(std::move(db)));
}

}  // namespace backend
