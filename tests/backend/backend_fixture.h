// A game server on a free loopback port for one test, over a fresh SQLite file, with its
// clock in the test's hands and its log lines recorded.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/game_server.h"
#include "backend/sqlite_storage.h"
#include "tests/backend/signed_client.h"

namespace backend_test {

// Each test gets its own directory, database and server, and moves time by assigning to now, which
// both the server and its clients read. SetUp starts a server with default settings; a test that
// needs others calls StartServer again before it creates clients, since a client keeps the port it
// was made with.
class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override { StartServer({}); }
  // The server goes first because it was built on a reference to the storage; the files go last,
  // and a failed removal is ignored.
  void TearDown() override {
    server.reset();
    storage.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void StartServer(backend::ServerConfig config, backend::EconomyRules rules = {}) {
    server.reset();
    storage.reset();
    // Only the first call makes the directory, so a restart within a test opens the same database
    // again. Process id and test name keep parallel runs apart.
    if (dir.empty()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      dir = std::filesystem::temp_directory_path() /
            ("drovik-backend-" + std::to_string(::getpid()) + "-" + info->name());
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
    }
    dbPath = (dir / "server.sqlite").string();
    std::string error;
    storage = backend::SqliteStorage::Open(dbPath, &error);
    ASSERT_TRUE(storage) << error;
    // Port 0 lets the system choose a free port. Port, threads, clock and log from the caller's
    // config are overwritten here.
    config.port = 0;
    config.threads = 8;
    config.clock = [this] { return now.load(); };
    config.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex);
      log.push_back(line);
    };
    server = std::make_unique<backend::GameServer>(*storage, rules, config);
    ASSERT_TRUE(server->Bind(&error)) << error;
    server->Start();
  }

  SignedClient Client() { return SignedClient(server->Port(), [this] { return now.load(); }); }

  SignedClient LoggedIn(const std::string& code) {
    SignedClient c = Client();
    EXPECT_EQ(c.Login(code).code, 6000);
    return c;
  }

  // Everything the server keeps about players' progress and money (not the nonce window and
  // sessions), as one comparable text.
  std::string Snapshot() {
    // A second, read-only connection reads the file while the server has it open.
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string out;
    for (const char* table : {"players", "slots", "attribution", "passes", "eightieth_days", "ledger", "withdrawals"}) {
      std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
      out += std::string(table) + ":";
      while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
          const unsigned char* t = sqlite3_column_text(s, i);
          out += t ? reinterpret_cast<const char*>(t) : "NULL";
          out += "|";
        }
        out += ";";
      }
      sqlite3_finalize(s);
      out += "\n";
    }
    sqlite3_close(db);
    return out;
  }

  std::vector<std::string> LogLines() {
    std::lock_guard lock(logMutex);
    return log;
  }

  // Starts at the real time and then stands still until a test changes it.
  std::atomic<std::int64_t> now{protocol::UnixSecondsNow()};
  std::filesystem::path dir;
  std::string dbPath;
  std::unique_ptr<backend::SqliteStorage> storage;
  std::unique_ptr<backend::GameServer> server;
  std::mutex logMutex;
  std::vector<std::string> log;
};

}  // namespace backend_test
