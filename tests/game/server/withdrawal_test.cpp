// A withdrawal from the game to the operator and back, against the reference game server: the
// game creates it with the chosen option's code and reads the balance again, the history shows
// it as 审核中, the operator marks it paid (已到账) or refuses it (已退回, the balance restored),
// and the game's next look at the history and the account shows that.
#include <ctime>
#include <string>

#include "tests/game/server/reference_server_fixture.h"

#include "backend/sqlite_operator_storage.h"

namespace facadetest {
namespace {

class WithdrawalTest : public ReferenceServerTest {
protected:
  void SetUp() override {
    ReferenceServerTest::SetUp();
    backend::EconomyRules rules;
    rules.withdrawOptions = {{"cash03", "0.3元", 3000}, {"cash05", "0.5元", 5000}};
    rules.payoutDelaySeconds = 30LL * 86400;  // the operator pays, not the clock
    StartServer(rules);
  }
  std::string HistoryTop() {
    facade()->GetWithdrawalsRecord(1, 10);
    Settle();
    const auto& page = facade()->withdrawalsRecords;
    return page && !page->records.empty() ? page->records.front().transferStatusDesc : "(none)";
  }
};

TEST_F(WithdrawalTest, AWithdrawalReachesTheOperatorAndTheHistoryShowsWhatTheOperatorDid) {
  LogIn("dev-withdrawal-player");
  const std::int64_t player = Player();
  const backend::DayNumber today = backend::EconomyRules().Day(std::time(nullptr));
  ASSERT_EQ(storage->Pay(player, {"pass", "test", 10000, today, 100}, 0), backend::MoveResult::Done);
  facade()->GetUserAccountInfo();
  Settle();
  ASSERT_EQ(data()->userCoinsNum, 10000.f);
  std::string error;
  auto console = backend::SqliteOperatorStorage::Open(DbPath(), &error);
  ASSERT_TRUE(console) << error;

  struct Case {
    const char* what;
    bool pay;
    const char* shown;
    float balanceAfter;  // coins once the operator has acted
  };
  for (const Case& c : {Case{"paid", true, "已到账", 7000.f}, Case{"refused", false, "已退回", 10000.f}}) {
    SCOPED_TRACE(c.what);
    int answered = 0, answer = 0;
    Subscription listening =
        facade()->WithdrawAnswered.Subscribe([&](int code, const std::string&) { ++answered, answer = code; });
    facade()->GetAccountWithdrawCreate("cash03");
    Settle();
    listening.Reset();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(answer, 6000);
    EXPECT_EQ(data()->userCoinsNum, 7000.f) << "the balance is read again after the debit";
    EXPECT_EQ(HistoryTop(), "审核中");

    const auto pending = console->PendingWithdrawals();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].playerId, player);
    EXPECT_EQ(pending[0].amount, 3000);
    ASSERT_TRUE(c.pay ? console->MarkWithdrawalPaid(pending[0].id)
                      : console->RefuseWithdrawal(pending[0].id, today, std::time(nullptr)));
    EXPECT_EQ(HistoryTop(), c.shown);
    facade()->GetUserAccountInfo();
    Settle();
    EXPECT_EQ(data()->userCoinsNum, c.balanceAfter) << (c.pay ? "paid out of the balance" : "given back");
    // Back to 10000 for the next case: the refusal gave 3000 back, the payment did not.
    if (c.pay) {
      ASSERT_EQ(storage->Pay(player, {"pass", "again", 3000, today, 100}, 0), backend::MoveResult::Done);
      facade()->GetUserAccountInfo();
      Settle();
    }
  }
}

TEST_F(WithdrawalTest, ARefusedWithdrawalShowsTheServersTextAndMovesNoMoney) {
  LogIn("dev-withdrawal-poor");
  std::string message;
  int code = 0;
  Subscription listening =
      facade()->WithdrawAnswered.Subscribe([&](int c, const std::string& m) { code = c, message = m; });
  facade()->GetAccountWithdrawCreate("cash05");
  Settle();
  listening.Reset();
  EXPECT_EQ(code, 7102);
  EXPECT_EQ(message, "balance too low");
  EXPECT_EQ(HistoryTop(), "(none)");
}

}  // namespace
}  // namespace facadetest
