// The SQLite storage's write-ahead log is copied into the database file while the server runs,
// not only when it closes: otherwise the log grows for as long as the server serves.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "backend/sqlite_storage.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

// The players in the database file itself, the log left aside.
int PlayersInTheFile(const fs::path& db) {
  sqlite3* raw = nullptr;
  int n = -1;
  std::string uri = "file:" + db.string() + "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM players", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(raw);
  return n;
}

TEST(SqliteLog, WritesReachTheDatabaseFileWhileTheStorageIsOpen) {
  fs::path dir = fs::temp_directory_path() / ("drovik-sqlite-log-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path db = dir / "server.sqlite";
  std::string error;
  auto storage = backend::SqliteStorage::Open(db.string(), &error);
  ASSERT_TRUE(storage) << error;
  for (int i = 0; i < 3; ++i) storage->FindOrCreatePlayer("player-" + std::to_string(i), 1000);
  // The checkpoints run a few times a second; give them ten seconds on a loaded machine.
  int seen = PlayersInTheFile(db);
  for (int i = 0; i < 500 && seen != 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    seen = PlayersInTheFile(db);
  }
  EXPECT_EQ(seen, 3) << "the log was never copied into the database file";
  storage.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace backend_test
