// The schema's numbered steps on both storages: a database of an older version is brought up to
// date on start with its data kept, and ends with the schema a new database gets; a database of
// a newer version is refused with one line and exit 1.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "backend/pg_storage.h"
#include "backend/schema.h"
#include "backend/sqlite_storage.h"
#include "tests/backend/pg_cluster.h"
#include "tests/backend/server_process.h"
#include "tests/backend/signed_client.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

// Made by drovik-server before SQLite had more than its first step (user_version 1): player 1
// (login code "old-database-player") with four clear rewards, a withdrawal of cash03 and saved
// progress in slot 1.
const fs::path OLD_SQLITE = fs::path(DROVIK_SOURCE_DIR) / "tests/backend/data/schema_v1.sqlite";

// The rows of a query on an SQLite file, one text per row, columns joined by "|".
std::vector<std::string> Rows(const fs::path& db, const std::string& sql) {
  sqlite3* raw = nullptr;
  std::vector<std::string> out;
  if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
      while (sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
          const unsigned char* t = sqlite3_column_text(s, i);
          row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
        }
        out.push_back(row);
      }
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(raw);
  return out;
}

const char* const SCHEMA_QUERY = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class SchemaSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("drovik-schema-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(SchemaSteps, AnOldSqliteDatabaseIsBroughtUpToDateOnStartWithItsDataKept) {
  const fs::path db = dir / "old.sqlite";
  fs::copy_file(OLD_SQLITE, db);
  ASSERT_EQ(Rows(db, "PRAGMA user_version"), std::vector<std::string>{"1"});

  // Two processes starting together on the old file: the steps run once, both serve.
  std::unique_ptr<ServerProcess> a, b;
  std::thread other([&] { b = std::make_unique<ServerProcess>(db.string(), dir, "b"); });
  a = std::make_unique<ServerProcess>(db.string(), dir, "a");
  other.join();
  ASSERT_GT(a->port, 0) << a->Errors();
  ASSERT_GT(b->port, 0) << b->Errors();

  // The old player logs in again and finds their money, withdrawal and progress.
  SignedClient p(b->port);
  ASSERT_EQ(p.Login("old-database-player").code, 6000);
  EXPECT_EQ(p.Get("/user/info").records.value("id", ""), "1");
  Reply account = p.Get("/account/info");
  EXPECT_EQ(account.records["coinTotal"].get<double>(), 500);
  EXPECT_EQ(account.records["cashTotal"].get<double>(), 0.35);
  Reply list = p.Get("/account/withdraw/list", {{"page", "1"}, {"size", "10"}});
  ASSERT_EQ(list.records["records"].size(), 1u);
  EXPECT_EQ(list.records["records"][0]["remark"], "0.3元");
  EXPECT_NE(p.Get("/user/content/infoV2").records.dump().find("curLevel"), std::string::npos);
  EXPECT_EQ(p.Get("/pass/add/num").code, 6000);
  a.reset();
  b.reset();

  // The migrated file has the version and the very schema a new file gets.
  EXPECT_EQ(Rows(db, "PRAGMA user_version"), std::vector<std::string>{std::to_string(backend::SCHEMA_VERSION)});
  const fs::path fresh = dir / "fresh.sqlite";
  std::string error;
  ASSERT_TRUE(backend::SqliteStorage::Open(fresh.string(), &error)) << error;
  EXPECT_EQ(Rows(db, SCHEMA_QUERY), Rows(fresh, SCHEMA_QUERY));
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM ledger"), std::vector<std::string>{"5"});
}

TEST_F(SchemaSteps, APostgresDatabaseOfTheFirstStepIsBroughtUpToDateAndANewerOneIsRefused) {
  if (!PgCluster::Installed()) GTEST_SKIP() << PgCluster::NOT_INSTALLED;
  std::string why;
  auto cluster = PgCluster::Start(&why);
  ASSERT_TRUE(cluster) << why;

  // A database as the first step left it, with a player in it.
  ASSERT_TRUE(cluster->CreateDatabase("old"));
  ASSERT_TRUE(cluster->Exec("old", backend::SchemaSteps(backend::SqlDialect::Postgres)[0]));
  ASSERT_TRUE(cluster->Exec("old", "CREATE TABLE schema_version(version INTEGER NOT NULL); "
                                   "INSERT INTO schema_version VALUES(1); "
                                   "INSERT INTO players(identity_hash, created_at) VALUES('h', 1)"));
  {
    ServerProcess s(cluster->Address("old"), dir, "old");
    ASSERT_GT(s.port, 0) << s.Errors();
  }
  EXPECT_EQ(cluster->Scalar("old", "SELECT version FROM schema_version"), std::to_string(backend::SCHEMA_VERSION));
  EXPECT_EQ(cluster->Scalar("old", "SELECT COUNT(*) FROM players"), "1");
  // Its indexes are those of a database made whole.
  ASSERT_TRUE(cluster->CreateDatabase("fresh"));
  ASSERT_TRUE(backend::PgStorage::Open(cluster->Address("fresh"), &why)) << why;
  const char* indexes = "SELECT indexname || ' ' || indexdef FROM pg_indexes WHERE schemaname = 'public' ORDER BY 1";
  EXPECT_EQ(cluster->Column("old", indexes), cluster->Column("fresh", indexes));

  ASSERT_TRUE(cluster->Exec("fresh", "UPDATE schema_version SET version = 99"));
  ServerProcess newer(cluster->Address("fresh"), dir, "newer");
  EXPECT_EQ(newer.exitCode, 1);
  std::vector<std::string> lines = Lines(newer.Errors());
  ASSERT_EQ(lines.size(), 1u) << newer.Errors();
  EXPECT_NE(lines[0].find("has schema version 99, newer than this server's (" + std::to_string(backend::SCHEMA_VERSION) +
                          ")"),
            std::string::npos)
      << lines[0];
}

TEST_F(SchemaSteps, ANewerSqliteDatabaseIsRefusedWithOneLine) {
  const fs::path db = dir / "newer.sqlite";
  fs::copy_file(OLD_SQLITE, db);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  sqlite3_exec(raw, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  ServerProcess s(db.string(), dir, "newer");
  EXPECT_EQ(s.exitCode, 1);
  std::vector<std::string> lines = Lines(s.Errors());
  ASSERT_EQ(lines.size(), 1u) << s.Errors();
  EXPECT_EQ(lines[0], "drovik-server: database " + db.string() + " has schema version 99, newer than this server's (" +
                          std::to_string(backend::SCHEMA_VERSION) + "); use a drovik-server as new as the database");
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM ledger"), std::vector<std::string>{"5"});  // left as it was
}

}  // namespace
}  // namespace backend_test
