// The money loop's server side: task stages paid once per player against the passes made,
// the level those passes give, the new player's gift, the withdrawal options and gates, and the
// economy clock a test moves a day at a time.
#include "tests/backend/backend_fixture.h"

#include "backend/endpoints.h"
#include "backend/request_check.h"

namespace backend_test {
namespace {

// The numbers are chosen to fit together: each stage pays 1000, so three paid stages cover cash03
// at 3000 exactly. Two passes make a day count, two counted days open the day gate, and level 6
// takes five passes. Changing one value shifts the balances, codes and messages the tests below
// expect.
backend::EconomyRules StageRules() {
  backend::EconomyRules rules;
  rules.passRewardPerStage = true;
  rules.passBands = {{1, 1000}};
  rules.balanceBands = {{0, 100}};
  rules.withdrawOptions = {{"cash03", "0.3元", 3000}, {"cash05", "0.5元", 5000}, {"cash1", "1元", 10000}};
  rules.withdrawMinDays = 2;
  rules.withdrawMinLevel = 6;
  rules.eightiethMinPasses = 2;
  rules.newPlayerGift = 500;
  return rules;
}

// The helper returns void because a gtest ASSERT needs that. A failed pass ends this loop only,
// not the test that called it.
void AddPasses(SignedClient& c, int n) {
  for (int i = 0; i < n; ++i) ASSERT_EQ(c.Get("/pass/add/num").code, 6000);
}

TEST_F(BackendTest, ATaskStagePaysOnceItsPassesAreMadeAndItsVideoDoublesItOnce) {
  StartServer({}, StageRules());
  SignedClient c = LoggedIn("stager");
  AddPasses(c, 1);
  struct Claim {
    const char* passNum;
    bool ad;
    int code;
    const char* why;
  };
  // The rows run in order against one player with a single pass made, and each relies on what the
  // rows before it stored. The video's claim for stage 1, for example, is refused in the second
  // row and accepted in the fifth, because the plain reward was paid in between.
  const Claim claims[] = {
      {"2", false, backend::CODE_STAGE_NOT_REACHED, "one pass made, the stage needs two"},
      {"1", true, backend::CODE_ALREADY_PAID, "the video doubles a stage only after its plain reward"},
      {"1", false, 6000, "stage 1 reached"},
      {"1", false, backend::CODE_ALREADY_PAID, "a stage pays its plain reward once"},
      {"1", true, 6000, "the video's doubling"},
      {"1", true, backend::CODE_ALREADY_PAID, "and only once"},
  };
  for (const Claim& claim : claims) {
    protocol::Params params{{"passNum", claim.passNum}};
    if (claim.ad) params.emplace_back("type", "ad");
    // Taken afresh for every row, since an accepted claim changes what is stored and the next
    // refusal has to be compared with that newer state.
    const std::string before = Snapshot();
    Reply r = c.Get("/pass/reward", params);
    EXPECT_EQ(r.code, claim.code) << claim.why;
    if (claim.code != 6000) EXPECT_EQ(Snapshot(), before) << claim.why << ": a refusal stores nothing";
  }
  EXPECT_EQ(c.Get("/account/info").records["coinTotal"], 3000.0) << "1000 plain, 2000 doubled";

  // Another install of the same player (a new login) sees the passes and the stages paid.
  AddPasses(c, 2);
  SignedClient other = LoggedIn("stager");
  Reply count = other.Get("/pass/get/num");
  EXPECT_EQ(count.records["passNumToday"], 3);
  EXPECT_EQ(count.records["passNumTotal"], 3);
  EXPECT_EQ(count.records["passStagesPaid"], nlohmann::json::array({1}));
  EXPECT_EQ(count.records["passStagesDoubled"], nlohmann::json::array({1}));
  EXPECT_EQ(other.Get("/pass/reward", {{"passNum", "1"}}).code, backend::CODE_ALREADY_PAID);
  // One pass and then two more make three, so stage 3 is reached. Stage 2 is never claimed, which
  // shows that stages may be paid with gaps: the paid list becomes 1 and 3.
  EXPECT_EQ(other.Get("/pass/reward", {{"passNum", "3"}}).code, 6000);
  EXPECT_EQ(other.Get("/pass/get/num").records["passStagesPaid"], nlohmann::json::array({1, 3}));
}

TEST_F(BackendTest, TheNewPlayersGiftIsPaidOncePerPlayerAndOnlyWhenTheRulesOfferOne) {
  StartServer({}, StageRules());
  SignedClient c = LoggedIn("newcomer");
  Reply gift = c.Get("/gift/newPlayer");
  ASSERT_EQ(gift.code, 6000);
  EXPECT_EQ(gift.records["amount"], "500");
  // Taken before the second login, so the comparison below covers that login as well as the
  // refused gift.
  const std::string before = Snapshot();
  SignedClient again = LoggedIn("newcomer");
  EXPECT_EQ(again.Get("/gift/newPlayer").code, backend::CODE_ALREADY_PAID) << "a second install";
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(again.Get("/account/info").records["coinTotal"], 500.0);

  backend::EconomyRules none = StageRules();
  none.newPlayerGift = 0;
  StartServer({}, none);
  // A player who has never claimed the gift is used, so the refusal comes from the rules offering
  // none and not from an earlier payment.
  EXPECT_EQ(LoggedIn("other").Get("/gift/newPlayer").code, backend::CODE_NO_GIFT);
}

TEST_F(BackendTest, WithdrawalOptionsComeFromTheRulesAndACreateChecksTheDaysAndTheLevel) {
  StartServer({}, StageRules());
  SignedClient c = LoggedIn("withdrawer");
  Reply options = c.Get("/account/withdraw/options");
  ASSERT_EQ(options.code, 6000);
  ASSERT_EQ(options.records["options"].size(), 3u);
  EXPECT_EQ(options.records["options"][1]["withdrawCode"], "cash05");
  EXPECT_EQ(options.records["options"][1]["withdrawAmount"], "5000");
  EXPECT_EQ(options.records["minDays"], 2);
  EXPECT_EQ(options.records["minLevel"], 6);
  EXPECT_EQ(options.records["dayPasses"], 2);

  // Day one: three passes, the day counts; the balance covers the smallest option.
  AddPasses(c, 3);
  ASSERT_EQ(c.Get("/times/add/eightieth", {{"type", "pass_80"}}).code, 6000);
  // Three stages at 1000 give 3000, exactly the price of cash03, so the refusal that follows
  // cannot be put down to a short balance.
  for (const char* stage : {"1", "2", "3"}) ASSERT_EQ(c.Get("/pass/reward", {{"passNum", stage}}).code, 6000);
  const protocol::Params create{{"withdrawCode", "cash03"}, {"captchaValue", "no"}};
  const std::string before = Snapshot();
  // Both gates are shut here: one day of two is counted, and three passes give only level 4 of 6.
  // The message expected below is the one about days, so the day gate is reported ahead of the
  // level gate.
  Reply refused = c.Get("/account/withdraw/create", create);
  EXPECT_EQ(refused.code, backend::CODE_GATES_NOT_MET) << "one day counted of two";
  EXPECT_EQ(refused.msg, "每日合成2个西瓜共2天即可提现");
  EXPECT_EQ(Snapshot(), before) << "a refused withdrawal moves no money";
  // Day two: two passes count the day; five passes in all is level 6.
  now += 86400;
  AddPasses(c, 1);
  // The player has four passes in all but only one today, and a day needs two of its own;
  // yesterday's passes do not help it count.
  ASSERT_EQ(c.Get("/times/add/eightieth", {{"type", "pass_80"}}).code, backend::CODE_NOT_ENOUGH_PASSES);
  AddPasses(c, 1);
  ASSERT_EQ(c.Get("/times/add/eightieth", {{"type", "pass_80"}}).code, 6000);
  Reply created = c.Get("/account/withdraw/create", create);
  EXPECT_EQ(created.code, 6000) << created.msg;
  EXPECT_EQ(c.Get("/account/info").records["coinTotal"], 0.0);
}

TEST_F(BackendTest, TheLevelGateNeedsEveryPassOfEveryDay) {
  backend::EconomyRules rules = StageRules();
  // With no days required, the level gate alone can refuse the withdrawal.
  rules.withdrawMinDays = 0;
  StartServer({}, rules);
  SignedClient c = LoggedIn("climber");
  AddPasses(c, 4);
  // Brings the balance to the 3000 that cash03 costs. The refused attempt leaves it alone, so the
  // second attempt needs no further rewards.
  for (const char* stage : {"1", "2", "3"}) ASSERT_EQ(c.Get("/pass/reward", {{"passNum", stage}}).code, 6000);
  const protocol::Params create{{"withdrawCode", "cash03"}, {"captchaValue", "no"}};
  Reply refused = c.Get("/account/withdraw/create", create);
  EXPECT_EQ(refused.code, backend::CODE_GATES_NOT_MET) << "four passes is level 5";
  EXPECT_EQ(refused.msg, "到达6级即可提现");
  // The four passes made before the day changes and the one after it add up to five, which is
  // level 6.
  now += 86400;
  AddPasses(c, 1);
  EXPECT_EQ(c.Get("/account/withdraw/create", create).code, 6000) << "a pass of another day counts too";
}

TEST_F(BackendTest, TheTestClockMovesTheEconomysDaysButNotTheSignatureClock) {
  // Atomic because the server reads it through the lambda below while the test changes it.
  std::atomic<std::int64_t> shift{0};
  backend::ServerConfig config;
  config.economyClockShift = [&shift] { return shift.load(); };
  StartServer(config, StageRules());
  SignedClient c = LoggedIn("traveller");
  AddPasses(c, 2);
  ASSERT_EQ(c.Get("/times/add/eightieth", {{"type", "pass_80"}}).code, 6000);
  shift = 86400;  // signed with the real clock, the calls are still fresh
  Reply next = c.Get("/pass/get/num");
  ASSERT_EQ(next.code, 6000);
  EXPECT_EQ(next.records["passNumToday"], 0) << "a new day";
  EXPECT_EQ(next.records["passNumTotal"], 2);
  AddPasses(c, 2);
  ASSERT_EQ(c.Get("/times/add/eightieth", {{"type", "pass_80"}}).code, 6000);
  // Two passes on each side of the shift make two counted days, so the shifted day is counted
  // separately from the first.
  EXPECT_EQ(c.Get("/times/get/eightieth", {{"type", "pass_80"}}).records["times"], 2);
}

}  // namespace
}  // namespace backend_test
