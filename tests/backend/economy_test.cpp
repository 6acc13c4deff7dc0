// The economy: pass rewards that shrink as the balance nears the withdrawal
// threshold, the withdrawal offered once the balance covers it, payouts that
// turn a pending withdrawal into a paid one, and a balance that is always
// the ledger's sum.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "sim/economy/economy.h"
#include "tests/backend/backend_fixture.h"

namespace backend_test {
namespace {

// A reward is the pass's band amount times the percent of the band the balance falls in, counted
// in permille of the threshold. 1499 is just under half of 3000 and still pays 500 in full; 1500
// is 500 permille and pays 60%, 300. Pass 12 at 9000, far over the threshold, stays in the last
// band: 5% of 300 is 15. An ad doubles the reward, 40 to 80.
TEST(Economy, APassPaysLessTheNearerTheBalanceIsToTheThreshold) {
  backend::EconomyRules rules;  // pass bands 500 / 300 from pass 10 / 100 from pass 30; threshold 3000
  struct Case {
    int passNum;
    backend::Money balance;
    bool ad;
    backend::Money pays;
  };
  for (const Case& c : {Case{1, 0, false, 500}, Case{1, 1499, false, 500}, Case{1, 1500, false, 300},
                        Case{1, 2400, false, 125}, Case{1, 2850, false, 40}, Case{1, 2850, true, 80},
                        Case{1, 3000, false, 25}, Case{12, 9000, false, 15}, Case{30, 2850, false, 8}}) {
    SCOPED_TRACE(testing::Message() << "pass " << c.passNum << " at " << c.balance << (c.ad ? " ad" : ""));
    EXPECT_EQ(backend::PassReward(rules, c.passNum, c.balance, c.ad), c.pays);
  }
  // Without the minimum this pass would pay 5% of 100, which is 5; it is raised to 10.
  rules.minPassReward = 10;
  EXPECT_EQ(backend::PassReward(rules, 30, 3000, false), 10) << "never below the minimum";
  // The doubling comes after the minimum: 5 raised to 10, then 20. Doubled first, it would be 10.
  EXPECT_EQ(backend::PassReward(rules, 30, 3000, true), 20);
}

TEST(Economy, TheLargestWithdrawalTheBalanceCoversIsOffered) {
  backend::EconomyRules rules;
  // Amounts are in units of 1/10000 yuan, so 10000 is 1 yuan. The dearer option stands first, so
  // the threshold has to come from the smallest amount and not from the first entry.
  rules.withdrawOptions = {{"cash1", "1元", 10000}, {"cash03", "0.3元", 3000}};
  EXPECT_EQ(backend::WithdrawThreshold(rules), 3000);
  struct Case {
    backend::Money balance;
    const char* offered;  // nullptr: none
  };
  // The balances sit on both sides of each amount: 2999 covers nothing, 3000 exactly covers the
  // smaller, and 9999 is one unit short of the larger.
  for (const Case& c : {Case{0, nullptr}, Case{2999, nullptr}, Case{3000, "cash03"}, Case{9999, "cash03"},
                        Case{12000, "cash1"}}) {
    SCOPED_TRACE(c.balance);
    const backend::WithdrawOption* o = backend::OfferedWithdrawal(rules, c.balance);
    if (!c.offered) {
      EXPECT_EQ(o, nullptr);
    } else {
      // Stops here on a null offer, since the next line reads through the pointer.
      ASSERT_TRUE(o);
      EXPECT_EQ(o->code, c.offered);
    }
  }
}

TEST(Economy, ItsRulesComeFromTheRulesFile) {
  backend::EconomyRules shipped;
  std::string error;
  ASSERT_TRUE(backend::LoadRules(std::string(DROVIK_SOURCE_DIR) + "/backend/rules.json", &shipped, &error)) << error;
  EXPECT_EQ(shipped.balanceBands.size(), 5u);
  EXPECT_EQ(shipped.payoutDelaySeconds, 600);
  // The refused texts are an empty band list, bands that start at 500 and repeat it, a percent
  // over 100 and a negative delay.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {R"({"balance_bands": [{"from_permille": 0, "percent": 100}, {"from_permille": 900, "percent": 10}],)"
       R"( "min_pass_reward": 3, "payout_delay_seconds": 60})", true},
      {R"({"balance_bands": []})", false},
      {R"({"balance_bands": [{"from_permille": 500, "percent": 50}, {"from_permille": 500, "percent": 10}]})", false},
      {R"({"balance_bands": [{"from_permille": 0, "percent": 101}]})", false},
      {R"({"payout_delay_seconds": -1})", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    backend::EconomyRules r;
    EXPECT_EQ(backend::ParseRules(k.text, &r, &error), k.ok) << error;
  }
  backend::EconomyRules r;
  ASSERT_TRUE(backend::ParseRules(cases[0].text, &r, &error));
  // 2700 is 900 permille of 3000, so the second band gives 10% of 500. The text names neither pass
  // bands nor withdrawal options: those keep their defaults.
  EXPECT_EQ(backend::PassReward(r, 1, 2700, false), 50);
  EXPECT_EQ(r.payoutDelaySeconds, 60);
}

// Reads the balance straight from the database file, so that the server's answers are checked
// against its stored rows.
class EconomyTest : public BackendTest {
protected:
  // The player's balance as the ledger sums it.
  long long LedgerSum() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    // The sum covers the whole table, with no player picked out, so it is one player's balance
    // only while a test has a single player. An empty ledger gives 0; -1 means the query returned
    // no row.
    sqlite3_prepare_v2(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger", -1, &s, nullptr);
    long long sum = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return sum;
  }
};

TEST_F(EconomyTest, PlayingTowardsAWithdrawalThatIsPendingAndThenPaid) {
  SignedClient c = LoggedIn("saver");
  const protocol::Params offer{{"currencyType", "0"}};
  EXPECT_EQ(c.Get("/account/withdraw/dictionary", offer).code, 7102) << "nothing offered at first";

  // Pass rewards shrink as the balance nears 0.3 yuan, and the balance is the ledger's sum all along.
  long long last = 1 << 30, balance = 0;
  int passes = 0;
  // The cap of 100 passes ends the loop if rewards ever become too small to reach the threshold;
  // the assertion after it then fails.
  while (balance < 3000 && passes < 100) {
    Reply r = c.Get("/pass/reward", {{"passNum", std::to_string(++passes)}});
    ASSERT_EQ(r.code, 6000) << r.msg;
    const long long amount = std::stoll(r.records["amount"].get<std::string>());
    // Equal rewards are allowed, since several passes in a row can fall in the same bands. The
    // large starting value of last lets the first reward through.
    EXPECT_LE(amount, last) << "pass " << passes;
    last = amount;
    balance = static_cast<long long>(c.Get("/account/info").records["coinTotal"].get<double>());
    EXPECT_EQ(balance, LedgerSum());
  }
  ASSERT_GE(balance, 3000) << "the threshold is reachable by playing";
  // At the full 500 a pass, six passes would make 3000, so needing more shows that the rewards
  // really shrank.
  EXPECT_GT(passes, 6) << "and takes a while";

  Reply offered = c.Get("/account/withdraw/dictionary", offer);
  ASSERT_EQ(offered.code, 6000);
  ASSERT_EQ(c.Get("/account/withdraw/create", {{"withdrawCode", offered.records["withdrawCode"]}, {"captchaValue", "no"}})
                .code,
            6000);
  // The money leaves the balance when the withdrawal is created, not when it is paid out.
  EXPECT_EQ(LedgerSum(), balance - 3000);
  const protocol::Params page{{"page", "1"}, {"size", "10"}};
  struct Step {
    std::int64_t wait;  // seconds since the withdrawal
    const char* status;
    double frozen, paid;  // yuan
  };
  const std::int64_t created = now.load();
  // 599 and 600 are the two sides of the payout delay. Each wait is added to the creation time,
  // not to the step before, and the waits ascend, so the clock never runs backwards.
  for (const Step& s : {Step{0, "审核中", 0.3, 0}, Step{599, "审核中", 0.3, 0}, Step{600, "已到账", 0, 0.3},
                        Step{86400, "已到账", 0, 0.3}}) {
    SCOPED_TRACE(s.wait);
    now = created + s.wait;
    Reply list = c.Get("/account/withdraw/list", page);
    ASSERT_EQ(list.records["records"].size(), 1u);
    EXPECT_EQ(list.records["records"][0]["transferStatusDesc"], s.status);
    Reply account = c.Get("/account/info");
    EXPECT_DOUBLE_EQ(account.records["cashWithdrawFreeze"].get<double>(), s.frozen);
    EXPECT_DOUBLE_EQ(account.records["cashWithdraw"].get<double>(), s.paid);
    // The 3000 was already taken at creation, so passing from frozen to paid must leave the
    // account's total equal to the ledger's sum.
    EXPECT_EQ(static_cast<long long>(account.records["coinTotal"].get<double>()), LedgerSum())
        << "a payout moves no money";
  }
}

}  // namespace
}  // namespace backend_test
