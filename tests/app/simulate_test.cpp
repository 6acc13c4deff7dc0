// The simulator: the same seeds give the same games on any number of worker
// processes, the summary adds them up, and the day's pass rewards follow the
// backend's reward rules (bands by pass number, balance bands, daily cap).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/simulate.h"
#include "sim/economy/economy.h"
#include "sim/economy/rules.h"
#include "engine/storage/preference_store.h"
#include "game/ui/screens/rewards/newbie_guide_view.h"
#include "tests/support/fixtures.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SimulateTest : public testsupport::EngineTest {};

// Seeds 41 and 42 are the first game of a fresh worker on three processes and
// a later game on one. The player's own store says the newbie guide was never
// shown and a normal start opens it on the board: neither may reach the bot's
// games (a guide the bot never dismisses stalled a worker's first game after
// one drop), and the simulator leaves the player's store as it was. The bot's
// aim reaches every worker: the third run, aiming at random, plays other games.
TEST_F(SimulateTest, SameGamesOnAnyNumberOfProcesses) {
  namespace fs = std::filesystem;
  NewbieGuideView::InstallOpenOnGameStart(true);
  ASSERT_TRUE(engine::PreferenceStore::SetInt(NewbieGuideView::GUIDANCE_STEPS_KEY, 0));
  const fs::path root = fs::path(testing::TempDir()) / ("simulate_test_" + std::to_string(::getpid()));
  std::string games[3];
  const int jobs[3] = {1, 3, 1};
  const app::BotAim aims[3] = {app::BotAim::SameKind, app::BotAim::SameKind, app::BotAim::Random};
  for (int run = 0; run < 3; ++run) {
    app::SimulationOptions o;
    o.games = 4;
    o.jobs = jobs[run];
    o.aim = aims[run];
    o.firstSeed = 40;
    o.maxSeconds = 15;  // short games: stopped at the cap
    o.progress = false;
    o.plots = run == 1;
    o.outDir = (root / std::to_string(run)).string();
    std::ostringstream out;
    ASSERT_EQ(app::RunSimulation(o, out), 0) << out.str();
    games[run] = ReadAll(fs::path(o.outDir) / "games.jsonl");
    nlohmann::json summary = nlohmann::json::parse(ReadAll(fs::path(o.outDir) / "summary.json"));
    EXPECT_EQ(summary["games"], 4);
    EXPECT_EQ(summary["jobs"], jobs[run]);
    EXPECT_EQ(summary["bot"], app::BotAimName(aims[run]));
    EXPECT_EQ(summary["gameSeconds"], 15);
    double merges = 0;
    int lines = 0;
    std::istringstream in(games[run]);
    for (std::string line; std::getline(in, line); ++lines) {
      app::GameResult g;
      ASSERT_TRUE(app::GameResult::FromJson(nlohmann::json::parse(line), g));
      EXPECT_EQ(g.seed, 40u + uint64_t(lines)) << "games in seed order";
      EXPECT_GT(g.drops, 5);
      EXPECT_NEAR(g.length, 15, 0.1);
      merges += g.merges;
    }
    EXPECT_EQ(lines, 4);
    EXPECT_DOUBLE_EQ(summary["merges"]["mean"].get<double>(), merges / 4);
  }
  NewbieGuideView::InstallOpenOnGameStart(false);
  EXPECT_EQ(games[0], games[1]);
  EXPECT_NE(games[0], games[2]);
  EXPECT_EQ(engine::PreferenceStore::GetInt(NewbieGuideView::GUIDANCE_STEPS_KEY, -1), 0);
  for (const char* png : {"length.png", "score.png", "merges.png", "big_merges.png", "merges_by_kind.png"})
    EXPECT_GT(fs::file_size(root / "1" / png), 1000u) << png;
  fs::remove_all(root);
}

TEST(PassRewardsPerDay, FollowTheRewardRules) {
  backend::EconomyRules rules;  // the shipped numbers: 500 a pass at first, 60% from half-way to 3000
  std::vector<app::GameResult> games(1);
  games[0].length = 60;
  games[0].bigMerges = 3;
  struct Case {
    double minutes;
    int cap;
    int games, passes, paid;
    backend::Money coins, coinsWithAds;
  } cases[] = {
      {1, 100, 1, 3, 3, 1500, 1000 + 1000 + 600},  // doubled: the third pass starts from 2000 of 3000
      {2, 100, 2, 6, 6, 500 * 3 + 300 * 3, 1000 + 1000 + 600 + 250 + 80 + 80},  // half-way on the 4th pass; 80%, 95%
      {1, 2, 1, 3, 2, 1000, 2000},                 // the daily cap
  };
  for (const Case& c : cases) {
    rules.passRewardDailyCap = c.cap;
    nlohmann::json days = app::PassRewardsPerDay(games, rules, c.minutes, 2);
    ASSERT_EQ(days.size(), 2u);
    const nlohmann::json& d = days[0];
    EXPECT_EQ(d["games"], c.games) << c.minutes;
    EXPECT_EQ(d["passes"], c.passes);
    EXPECT_EQ(d["passRewardsPaid"], c.paid);
    EXPECT_EQ(d["coins"].get<backend::Money>(), c.coins) << c.minutes << " " << c.cap;
    EXPECT_EQ(d["coinsWithAds"].get<backend::Money>(), c.coinsWithAds);
    // The second day starts from the first day's balance.
    EXPECT_EQ(days[1]["balance"].get<backend::Money>(), c.coins + days[1]["coins"].get<backend::Money>());
  }
}

}  // namespace
