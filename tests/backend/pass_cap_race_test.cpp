// The day's cap on passes a player reports, under reports sent at the same moment, on both
// storages (an SQLite file and a throw-away PostgreSQL cluster): the cap is checked in the same
// step that counts, so however many reports race, the day ends with exactly the cap counted
// and every report past it refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "backend/game_server.h"
#include "backend/pg_storage.h"
#include "backend/request_check.h"
#include "backend/sqlite_storage.h"
#include "tests/backend/pg_cluster.h"
#include "tests/backend/signed_client.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

constexpr int CAP = 3;
constexpr int RACERS = 16;
constexpr int ROUNDS = 4;  // a new day or player each, so one lucky ordering cannot hide a fault

class PassCapRace : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string error;
    if (std::string(GetParam()) == "sqlite") {
      dir_ = fs::temp_directory_path() / ("drovik-pass-cap-" + std::to_string(::getpid()));
      fs::create_directories(dir_);
      storage_ = backend::SqliteStorage::Open((dir_ / "server.sqlite").string(), &error);
    } else {
      if (!PgCluster::Installed()) GTEST_SKIP() << PgCluster::NOT_INSTALLED;
      cluster_ = PgCluster::Start(&error);
      ASSERT_TRUE(cluster_) << error;
      ASSERT_TRUE(cluster_->CreateDatabase("passcap"));
      storage_ = backend::PgStorage::Open(cluster_->Address("passcap"), &error, RACERS);
    }
    ASSERT_TRUE(storage_) << error;
  }
  void TearDown() override {
    storage_.reset();
    cluster_.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  std::unique_ptr<PgCluster> cluster_;
  fs::path dir_;
  std::unique_ptr<backend::Storage> storage_;
};

// The storage's own step: RACERS threads count at once against the cap.
TEST_P(PassCapRace, CountsThatRaceStopAtTheCap) {
  const std::int64_t player = storage_->FindOrCreatePlayer("pass-cap-storage", 1767240000);
  ASSERT_GT(player, 0);
  for (int day = 0; day < ROUNDS; ++day) {
    SCOPED_TRACE("day " + std::to_string(day));
    std::vector<int> counts(RACERS, -1);
    std::barrier start(RACERS);
    std::vector<std::thread> threads;
    for (int t = 0; t < RACERS; ++t)
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        counts[t] = storage_->AddPass(player, 20000 + day, CAP);
      });
    for (auto& th : threads) th.join();
    std::sort(counts.begin(), counts.end());
    std::vector<int> want(RACERS - CAP, 0);
    for (int n = 1; n <= CAP; ++n) want.push_back(n);
    EXPECT_EQ(counts, want) << "each counted pass gets its own number, the rest get 0";
    EXPECT_EQ(storage_->PassCount(player, 20000 + day), CAP);
  }
  // Without a cap every pass counts; another day's count is its own.
  EXPECT_EQ(storage_->AddPass(player, 30000), 1);
  EXPECT_EQ(storage_->AddPass(player, 30000, 0), 2);
  EXPECT_EQ(storage_->TotalPasses(player), ROUNDS * CAP + 2);
}

// The same through the game server: reports of one player on kept-alive connections, released
// at once; a new player each round.
TEST_P(PassCapRace, ReportsSentAtOnceCountNoMoreThanTheDaysCap) {
  std::atomic<std::int64_t> now{1767240000};
  backend::EconomyRules rules;
  rules.passCountDailyCap = CAP;
  backend::ServerConfig config;
  config.threads = RACERS;
  config.clock = [&now] { return now.load(); };
  backend::GameServer server(*storage_, rules, config);
  std::string error;
  ASSERT_TRUE(server.Bind(&error)) << error;
  server.Start();

  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SignedClient first(server.Port(), [&now] { return now.load(); });
    ASSERT_EQ(first.Login("pass-cap-racer-" + std::to_string(round)).code, 6000);
    std::vector<SignedClient> clients;
    for (int t = 0; t < RACERS; ++t) {
      SignedClient c(server.Port(), [&now] { return now.load(); });
      c.token = first.token;
      c.key = first.key;
      c.keyText = first.keyText;
      clients.push_back(std::move(c));
    }
    std::vector<Reply> replies(RACERS);
    std::barrier start(RACERS);
    std::vector<std::thread> threads;
    for (int t = 0; t < RACERS; ++t)
      threads.emplace_back([&, t] {
        SignedClient& c = clients[t];
        // Opens the connection, so that the burst below is only the reports.
        EXPECT_EQ(c.Get("/pass/get/num", {}, Forge().Nonce(std::to_string(300000 + t))).code, 6000);
        start.arrive_and_wait();
        replies[t] = c.Get("/pass/add/num", {}, Forge().Nonce(std::to_string(400000 + t)));
      });
    for (auto& th : threads) th.join();
    int counted = 0, refused = 0;
    for (const Reply& r : replies) {
      counted += r.code == 6000;
      refused += r.code == backend::CODE_LIMIT_REACHED;
    }
    EXPECT_EQ(counted, CAP);
    EXPECT_EQ(refused, RACERS - CAP);
    EXPECT_EQ(first.Get("/pass/get/num").records.value("passNumToday", -1), CAP);
    if (HasFailure()) break;  // one round past the cap says it all
  }
  server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Storages, PassCapRace, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace backend_test
