// The simulator and the server agree: a new player's first week of simulated games, played by
// each bot, is priced by the simulator (app::PlayerEconomy) and then played against the reference
// server with the shipped rules, every pass reported and every task stage claimed and doubled as
// the game claims them; the yuan a day both give are the same.
#include <algorithm>

#include "app/simulate.h"
#include "backend/replay_verifier.h"
#include "backend/rules.h"
#include "game/server/web_data_manager.h"
#include "tests/backend/backend_fixture.h"

namespace backend_test {
namespace {

constexpr int WEEK = 7;

// A game on the test board (big merges within seconds), as the simulator reports games.
app::GameResult Game(std::uint64_t seed, app::BotAim aim) {
  std::vector<int> frames;
  const std::string log = backend::RecordBoardGame(seed, "large-pieces", 15, false, &frames, aim);
  app::GameResult g;
  g.seed = seed;
  int lines = 0;
  for (std::size_t at = 0; (at = log.find("{\"dt\":", at)) != std::string::npos; ++at) ++lines;
  g.length = lines / 60.0;
  g.bigMerges = static_cast<int>(frames.size());
  for (int f : frames) g.bigMergeTimes.push_back(f / 60.0);
  return g;
}

class EconomyAgreementTest : public BackendTest, public ::testing::WithParamInterface<app::BotAim> {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(backend::LoadRules(std::string(DROVIK_SOURCE_DIR) + "/backend/rules.json", &rules, &why)) << why;
    now = rules.DayStart(rules.Day(protocol::UnixSecondsNow())) + 3600;
    StartServer({}, rules);
  }

  // The player's week against the server, claiming as the game claims; the coins it was paid.
  backend::Money PlayWeek(const std::vector<app::GameResult>& games, const std::vector<int>& stages, double minutes) {
    const std::string code = "economy-" + std::to_string(static_cast<int>(GetParam()));
    SignedClient c = LoggedIn(code);
    EXPECT_EQ(c.Get("/gift/newPlayer").code, protocol::kCodeSuccess);
    std::size_t next = 0, nextStage = 0;
    int passes = 0;
    for (int day = 1; day <= WEEK; ++day) {
      if (day > 1) EXPECT_EQ(c.Login(code).code, protocol::kCodeSuccess);  // a day's launch
      double played = 0;
      int creditsToday = 0;
      while (played < minutes * 60) {
        const app::GameResult& g = games[next++ % games.size()];
        for (std::size_t b = 0; b < g.bigMergeTimes.size(); ++b) {
          EXPECT_EQ(c.Get("/pass/add/num").code, protocol::kCodeSuccess);
          ++passes;
          while (nextStage < stages.size() && stages[nextStage] <= passes && creditsToday + 2 <= rules.passRewardDailyCap) {
            const std::string stage = std::to_string(stages[nextStage++]);
            EXPECT_EQ(c.Get("/pass/reward", {{"passNum", stage}}).code, protocol::kCodeSuccess) << "stage " << stage;
            EXPECT_EQ(c.Get("/pass/reward", {{"passNum", stage}, {"type", "ad"}}).code, protocol::kCodeSuccess);
            creditsToday += 2;
          }
        }
        played += g.length;
      }
      now += 86400;
    }
    return static_cast<backend::Money>(c.Get("/account/info").records.value("coinTotal", -1.0));
  }

  backend::EconomyRules rules;
};

TEST_P(EconomyAgreementTest, YuanADayOfTheSimulatorIsWhatTheServerPays) {
  WebDataManager::InstallLoginOnGameStart(false);
  std::vector<app::GameResult> games;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) games.push_back(Game(seed, GetParam()));
  WebDataManager::InstallLoginOnGameStart(true);
  int merges = 0;
  for (const auto& g : games) merges += g.bigMerges;
  ASSERT_GT(merges, 0) << "games with passes to price";
  const std::vector<int> stages = app::TaskStages();
  ASSERT_FALSE(stages.empty());
  const double minutes = 0.5;
  const nlohmann::json simulated = app::PlayerEconomy(games, rules, stages, minutes);
  const backend::Money paid = PlayWeek(games, stages, minutes);
  EXPECT_GT(simulated.value("tasksClaimed", 0), 0);
  EXPECT_DOUBLE_EQ(double(paid) / rules.rate / WEEK, simulated.value("yuanPerDayFirstWeek", -1.0))
      << simulated.dump() << ": the server paid " << paid << " coins in the week";
}

INSTANTIATE_TEST_SUITE_P(BothBots, EconomyAgreementTest, ::testing::Values(app::BotAim::Random, app::BotAim::SameKind),
                         [](const ::testing::TestParamInfo<app::BotAim>& p) {
                           return p.param == app::BotAim::Random ? std::string("Random") : std::string("SameKind");
                         });

}  // namespace
}  // namespace backend_test
