// The simulator and the server agree: a new player's first week of simulated games, played by
// each bot, is priced by the simulator (app::PlayerEconomy) and then played against the reference
// server with the shipped rules, every pass reported and every task stage claimed and doubled as
// the game claims them; the yuan a day both give are the same.
#include <algorithm>

#include "app/simulate.h"
#include "backend/endpoints.h"
#include "backend/replay_verifier.h"
#include "sim/economy/rules.h"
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

// The simulator's other two figures, against the server for the same games: the first task claim
// is paid at the first pass and refused before it, at the minute the simulator gives; and the
// first day whose withdrawal the server accepts is the day the simulator gives, every day before
// refused by the server's gates or the balance.
TEST_P(EconomyAgreementTest, TheFirstClaimAndTheFirstWithdrawalComeWhenTheSimulatorSays) {
  WebDataManager::InstallLoginOnGameStart(false);
  std::vector<app::GameResult> games;
  for (std::uint64_t seed = 11; seed <= 13; ++seed) games.push_back(Game(seed, GetParam()));
  WebDataManager::InstallLoginOnGameStart(true);
  const std::vector<int> stages = app::TaskStages();
  const double minutes = 0.25;
  const nlohmann::json simulated = app::PlayerEconomy(games, rules, stages, minutes);
  ASSERT_TRUE(simulated["minutesToFirstClaim"].is_number()) << simulated.dump();
  ASSERT_TRUE(simulated["dayOfFirstWithdrawal"].is_number()) << simulated.dump() << ": games that reach a withdrawal";

  const std::string code = "economy-gates-" + std::to_string(static_cast<int>(GetParam()));
  SignedClient c = LoggedIn(code);
  ASSERT_EQ(c.Get("/gift/newPlayer").code, protocol::kCodeSuccess);
  const std::string smallest = rules.withdrawOptions.front().code;
  std::size_t next = 0, nextStage = 0;
  int passes = 0, withdrawalDay = 0;
  double playedBefore = 0, firstClaim = -1;
  for (int day = 1; day <= 60 && !withdrawalDay; ++day) {
    if (day > 1) ASSERT_EQ(c.Login(code).code, protocol::kCodeSuccess);
    double played = 0;
    int today = 0, creditsToday = 0;
    while (played < minutes * 60) {
      const app::GameResult& g = games[next++ % games.size()];
      if (firstClaim < 0)  // no pass yet: the first stage is not paid
        EXPECT_EQ(c.Get("/pass/reward", {{"passNum", std::to_string(stages.front())}}).code, backend::CODE_STAGE_NOT_REACHED);
      for (double at : g.bigMergeTimes) {
        ASSERT_EQ(c.Get("/pass/add/num").code, protocol::kCodeSuccess);
        ++passes;
        if (++today == rules.eightiethMinPasses)  // as the game asks once the day's passes reach it
          EXPECT_EQ(c.Get("/times/add/eightieth", {{"type", "pass_80"}}).code, protocol::kCodeSuccess);
        while (nextStage < stages.size() && stages[nextStage] <= passes && creditsToday + 2 <= rules.passRewardDailyCap) {
          const std::string stage = std::to_string(stages[nextStage++]);
          ASSERT_EQ(c.Get("/pass/reward", {{"passNum", stage}}).code, protocol::kCodeSuccess) << "stage " << stage;
          ASSERT_EQ(c.Get("/pass/reward", {{"passNum", stage}, {"type", "ad"}}).code, protocol::kCodeSuccess);
          creditsToday += 2;
          if (firstClaim < 0) firstClaim = (playedBefore + played + at) / 60;
        }
      }
      played += g.length;
    }
    playedBefore += played;
    // The day's last act: the smallest withdrawal, accepted once the gates and the balance allow.
    const Reply w = c.Get("/account/withdraw/create", {{"withdrawCode", smallest}, {"captchaValue", "no"}});
    if (w.code == protocol::kCodeSuccess) withdrawalDay = day;
    else EXPECT_NE(w.code, protocol::kCodeBadParameter) << w.msg;
    now += 86400;
  }
  EXPECT_DOUBLE_EQ(firstClaim, simulated["minutesToFirstClaim"].get<double>()) << simulated.dump();
  EXPECT_EQ(withdrawalDay, simulated["dayOfFirstWithdrawal"].get<int>()) << simulated.dump();
  EXPECT_GT(withdrawalDay, 1) << "days before it were refused";
}

INSTANTIATE_TEST_SUITE_P(BothBots, EconomyAgreementTest, ::testing::Values(app::BotAim::Random, app::BotAim::SameKind),
                         [](const ::testing::TestParamInfo<app::BotAim>& p) {
                           return p.param == app::BotAim::Random ? std::string("Random") : std::string("SameKind");
                         });

}  // namespace
}  // namespace backend_test
