// Withdrawals racing through two drovik-server processes on one PostgreSQL database: a balance
// that covers exactly one withdrawal pays exactly one, however many are sent at once and
// wherever they land. Each of the two processes reads the balance and writes the withdrawal in
// its own transaction; only the lock on the player's row keeps a second reader from seeing the
// balance the first is about to spend.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "sim/economy/rules.h"
#include "tests/backend/pg_cluster.h"
#include "tests/backend/server_process.h"
#include "tests/backend/signed_client.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

class WithdrawalRace : public PgDatabaseTest {
 protected:
  WithdrawalRace() : PgDatabaseTest("race", "drovik-withdraw-race") {}

  std::string Count(const std::string& sql) const { return cluster->Scalar("race", sql); }

};

TEST_F(WithdrawalRace, ABalanceForOneWithdrawalPaysOneWhateverRacesThroughBothProcesses) {
  // The servers run on their built-in rules; the first withdrawal option is the one raced for.
  const backend::WithdrawOption option = backend::EconomyRules().withdrawOptions.at(0);
  ServerProcess a(cluster->Address("race"), dir, "a");
  ServerProcess b(cluster->Address("race"), dir, "b");
  ASSERT_GT(a.port, 0) << a.Errors();
  ASSERT_GT(b.port, 0) << b.Errors();

  // Several rounds, each a new player whose balance is exactly one withdrawal, each a burst of
  // withdrawals released at once on kept-alive connections, half to each process.
  constexpr int ROUNDS = 6, CLIENTS = 24;
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string code = "racer-" + std::to_string(round);
    SignedClient first(a.port);
    ASSERT_EQ(first.Login(code).code, 6000);
    const std::string player = first.Get("/user/info").records.value("id", "");
    ASSERT_FALSE(player.empty());
    // The balance is put in the ledger directly, so that it is the option's amount whatever
    // the rewards pay.
    ASSERT_TRUE(cluster->Exec("race", "INSERT INTO ledger(player_id, kind, detail, amount, day, created_at) VALUES(" +
                                          player + ", 'pass', 'seed', " + std::to_string(option.amount) + ", 0, 0)"));

    std::vector<SignedClient> clients;
    for (int t = 0; t < CLIENTS; ++t) {
      SignedClient c(t % 2 ? b.port : a.port);
      c.token = first.token;
      c.key = first.key;
      c.keyText = first.keyText;
      clients.push_back(std::move(c));
    }
    std::vector<Reply> replies(CLIENTS);
    std::barrier start(CLIENTS);
    std::vector<std::thread> threads;
    for (int t = 0; t < CLIENTS; ++t) {
      threads.emplace_back([&, t] {
        SignedClient& c = clients[t];
        // Opens the connection, so the burst below is only the withdrawals.
        EXPECT_EQ(c.Get("/pass/get/num", {}, Forge().Nonce(std::to_string(300000 + t))).code, 6000);
        start.arrive_and_wait();
        replies[t] = c.Get("/account/withdraw/create", {{"withdrawCode", option.code}, {"captchaValue", "no"}},
                           Forge().Nonce(std::to_string(400000 + t)));
      });
    }
    for (auto& th : threads) th.join();

    int paid = 0, refused = 0;
    for (int t = 0; t < CLIENTS; ++t) {
      ASSERT_EQ(replies[t].status, 200) << "client " << t;
      paid += replies[t].code == 6000;
      refused += replies[t].code == 7102;
    }
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(refused, CLIENTS - 1);
    const std::string of = " WHERE player_id = " + player;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM withdrawals" + of), "1");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ledger" + of + " AND kind = 'withdraw'"), "1");
    EXPECT_EQ(Count("SELECT SUM(amount) FROM ledger" + of), "0") << "never below nothing";
    if (HasFailure()) break;  // one round that paid twice says it all
  }
}

}  // namespace
}  // namespace backend_test
