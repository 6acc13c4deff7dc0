// One table of calls and what each must answer, run through the game server against both
// storages (an SQLite file and a throw-away PostgreSQL cluster): every endpoint's effect,
// rewards capped per day, a withdrawal's two rows written together, and a withdrawal that
// fails half way through leaving the balance and the history as they were.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "backend/game_server.h"
#include "backend/pg_storage.h"
#include "backend/sqlite_storage.h"
#include "tests/backend/pg_cluster.h"
#include "tests/backend/signed_client.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

enum class Act { Call, BreakWithdrawals, HealWithdrawals };

struct Step {
  Act act = Act::Call;
  const char* path = "";
  bool post = false;
  protocol::Params params;
  int code = 6000;
  const char* field = nullptr;  // a key of "records" to check, with its value as text
  const char* value = nullptr;
};

Step Get(const char* path, protocol::Params p, int code, const char* field = nullptr, const char* value = nullptr) {
  return {Act::Call, path, false, std::move(p), code, field, value};
}

Step Do(Act a) {
  Step s;
  s.act = a;
  return s;
}

const std::string DOC = R"({"userSave":{"curLevel":3,"note":"a&b=c+d %e 中"}})";

std::vector<Step> Steps() {
  return {
      Get("/account/info", {}, 6000, "coinTotal", "0"),
      Get("/pass/reward", {{"passNum", "1"}}, 6000, "amount", "1000"),
      Get("/pass/reward", {{"passNum", "2"}, {"type", "ad"}}, 6000, "amount", "2000"),
      Get("/pass/reward", {{"passNum", "3"}}, 6000, "amount", "1000"),
      Get("/pass/reward", {{"passNum", "4"}}, 7101),  // the day's cap of three
      Get("/redPacket/reward", {{"bizCode", "Turntable"}}, 6000, "amount", "300"),
      Get("/redPacket/reward", {{"bizCode", "Turntable"}}, 7101),
      Get("/account/info", {}, 6000, "coinTotal", "4300"),
      // A withdrawal whose second row cannot be written leaves nothing behind.
      Do(Act::BreakWithdrawals),
      Get("/account/withdraw/create", {{"withdrawCode", "cash03"}, {"captchaValue", "no"}}, 9000),
      Get("/account/info", {}, 6000, "coinTotal", "4300"),
      Get("/account/withdraw/list", {{"page", "1"}, {"size", "10"}}, 6000, "total", "0"),
      Do(Act::HealWithdrawals),
      Get("/account/withdraw/dictionary", {{"currencyType", "0"}}, 6000, "withdrawCode", "cash03"),
      Get("/account/withdraw/create", {{"withdrawCode", "cash03"}, {"captchaValue", "no"}}, 6000),
      Get("/account/info", {}, 6000, "coinTotal", "1300"),
      Get("/account/withdraw/create", {{"withdrawCode", "cash03"}, {"captchaValue", "no"}}, 7102),
      Get("/account/withdraw/list", {{"page", "1"}, {"size", "10"}}, 6000, "total", "1"),
      Get("/times/add/eightieth", {{"type", "pass_80"}}, 7103),
      Get("/pass/add/num", {}, 6000),
      Get("/pass/add/num", {}, 6000),
      Get("/pass/get/num", {}, 6000, "passNumToday", "2"),
      Get("/times/add/eightieth", {{"type", "pass_80"}}, 6000),
      Get("/times/add/eightieth", {{"type", "pass_80"}}, 6000),  // the day counts once
      Get("/times/get/eightieth", {{"type", "pass_80"}}, 6000, "times", "1"),
      {Act::Call, "/user/content/update", true, {{"content1", DOC}, {"content8", "last"}}, 6000, nullptr, nullptr},
      Get("/user/content/infoV2", {}, 6000, "content1", DOC.c_str()),
      Get("/user/content/infoV2", {}, 6000, "content8", "last"),
      Get("/user/saveAttrCode", {{"adid", "af-123"}, {"attributionType", "appflyer"}}, 6000),
      Get("/pass/clear/reward", {{"amount", "100"}}, 6000),
      Get("/account/info", {}, 6000, "coinTotal", "1400"),
  };
}

bool Matches(const nlohmann::json& v, const std::string& want) {
  if (v.is_string()) return v.get<std::string>() == want;
  if (v.is_number()) return v.get<double>() == std::stod(want);
  return v.dump() == want;
}

// One storage under test and a way to reach its tables behind the server's back.
struct Backend {
  std::unique_ptr<backend::Storage> storage;
  std::function<bool(const char* sql)> exec;
  const char* breakSql = "";
  const char* healSql = "";
};

class StorageCases : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // An SQLite file or a PostgreSQL database, empty.
  Backend Open() {
    Backend b;
    std::string error;
    if (std::string(GetParam()) == "sqlite") {
      dir_ = fs::temp_directory_path() / ("drovik-cases-" + std::to_string(::getpid()));
      fs::create_directories(dir_);
      std::string path = (dir_ / "server.sqlite").string();
      b.storage = backend::SqliteStorage::Open(path, &error);
      b.exec = [path](const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
      };
      b.breakSql = "CREATE TRIGGER fail_withdrawals BEFORE INSERT ON withdrawals BEGIN SELECT RAISE(ABORT, 'disk gone'); END";
      b.healSql = "DROP TRIGGER fail_withdrawals";
    } else {
      cluster_ = PgCluster::Start(&error);
      EXPECT_TRUE(cluster_) << error;
      if (!cluster_) return b;
      EXPECT_TRUE(cluster_->CreateDatabase("cases"));
      b.storage = backend::PgStorage::Open(cluster_->Address("cases"), &error);
      PgCluster* c = cluster_.get();
      b.exec = [c](const char* sql) { return c->Exec("cases", sql); };
      b.breakSql =
          "CREATE FUNCTION fail() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'disk gone'; END$$;"
          "CREATE TRIGGER fail_withdrawals BEFORE INSERT ON withdrawals FOR EACH ROW EXECUTE FUNCTION fail()";
      b.healSql = "DROP TRIGGER fail_withdrawals ON withdrawals";
    }
    EXPECT_TRUE(b.storage) << error;
    return b;
  }

  std::unique_ptr<PgCluster> cluster_;
  fs::path dir_;
};

TEST_P(StorageCases, EveryCallHasTheSameEffectOnBothStorages) {
  if (std::string(GetParam()) == "postgres" && !PgCluster::Installed()) GTEST_SKIP() << PgCluster::NOT_INSTALLED;
  Backend b = Open();
  ASSERT_TRUE(b.storage);
  backend::EconomyRules rules;
  rules.passBands = {{1, 1000}};
  rules.balanceBands = {{0, 100}};
  rules.passRewardDailyCap = 3;
  rules.redPacketDailyCap = 1;
  rules.eightiethMinPasses = 2;
  std::atomic<std::int64_t> now{1767240000};
  backend::ServerConfig config;
  config.threads = 4;
  config.clock = [&now] { return now.load(); };
  backend::GameServer server(*b.storage, rules, config);
  std::string error;
  ASSERT_TRUE(server.Bind(&error)) << error;
  server.Start();

  SignedClient c(server.Port(), [&now] { return now.load(); });
  ASSERT_EQ(c.Login("cases").code, 6000);
  int i = 0;
  for (const Step& s : Steps()) {
    SCOPED_TRACE("step " + std::to_string(i++) + " " + s.path);
    if (s.act == Act::BreakWithdrawals) {
      ASSERT_TRUE(b.exec(b.breakSql));
      continue;
    }
    if (s.act == Act::HealWithdrawals) {
      ASSERT_TRUE(b.exec(b.healSql));
      continue;
    }
    Reply r = s.post ? c.Post(s.path, s.params) : c.Get(s.path, s.params);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.code, s.code) << r.msg;
    if (s.field) {
      ASSERT_TRUE(r.records.contains(s.field)) << s.field;
      EXPECT_TRUE(Matches(r.records[s.field], s.value)) << s.field << " = " << r.records[s.field].dump();
    }
  }
  // The refused withdrawal wrote no ledger row either: one withdrawal row, one withdrawal entry.
  ASSERT_TRUE(b.exec("CREATE TABLE probe AS SELECT COUNT(*) AS n FROM ledger WHERE kind = 'withdraw'"));
  if (cluster_) {
    EXPECT_EQ(cluster_->Scalar("cases", "SELECT n FROM probe"), "1");
  } else {
    sqlite3* db = nullptr;
    sqlite3_open((dir_ / "server.sqlite").c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT n FROM probe", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  server.Stop();
}

// The replay window on both storages: a nonce is refused again for as long as it lies inside the
// window, whatever is pruned meanwhile, and usable once it has left the window.
TEST_P(StorageCases, ANonceIsRefusedInsideTheWindowAndPrunedAfterIt) {
  if (std::string(GetParam()) == "postgres" && !PgCluster::Installed()) GTEST_SKIP() << PgCluster::NOT_INSTALLED;
  Backend b = Open();
  ASSERT_TRUE(b.storage);
  backend::Storage& s = *b.storage;
  const std::int64_t player = s.FindOrCreatePlayer("nonce-player", 1000);
  const std::int64_t window = 600;
  struct Case {
    std::int64_t now;
    const char* nonce;
    bool fresh;
  } cases[] = {
      {1000, "100001", true},  {1000, "100001", false},  // the same second
      {1001, "100002", true},  {1300, "100001", false},  // later, still inside the window
      {1599, "100001", false}, {1601, "100002", false},  // pruned up to 1001 at 1601: 100002 stays
      {1601, "100001", true},  {1602, "100002", true},   // each back once it has left the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.now) + " " + c.nonce);
    EXPECT_EQ(s.RememberNonce(player, c.nonce, 5000, c.now, c.now - window), c.fresh);
  }
}

INSTANTIATE_TEST_SUITE_P(Both, StorageCases, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace backend_test
