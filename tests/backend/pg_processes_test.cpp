// Several drovik-server processes on one PostgreSQL database: a nonce used at one is refused
// at the other, pass rewards sent through both at once are each paid exactly once, a process
// killed under load loses and doubles nothing, and the database going away and coming back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "backend/game_server.h"
#include "backend/pg_storage.h"
#include "tests/backend/pg_cluster.h"
#include "tests/backend/server_process.h"
#include "tests/backend/signed_client.h"


namespace backend_test {
namespace {

namespace fs = std::filesystem;

class SharedDatabase : public PgDatabaseTest {
 protected:
  SharedDatabase() : PgDatabaseTest("shared", "drovik-shared") {}

  // ASSERT macros need a function returning void, so a server that did not start is only an EXPECT
  // failure here; each test asserts the port again before using it.
  std::unique_ptr<ServerProcess> Server(const std::string& name) {
    auto p = std::make_unique<ServerProcess>(cluster->Address("shared"), dir, name);
    EXPECT_GT(p->port, 0) << p->Errors();
    return p;
  }

  // A client of `port` that signs with the session `from` logged in elsewhere.
  static SignedClient SameSession(int port, const SignedClient& from) {
    // No Login goes to this port: the process there has to accept a token that was handed out
    // elsewhere.
    SignedClient c(port);
    c.token = from.token;
    c.key = from.key;
    c.keyText = from.keyText;
    return c;
  }

};

TEST_F(SharedDatabase, ANonceUsedAtOneProcessIsRefusedAtTheOther) {
  auto a = Server("a");
  auto b = Server("b");
  ASSERT_GT(a->port, 0);
  ASSERT_GT(b->port, 0);
  const std::int64_t now = protocol::UnixSecondsNow();
  SignedClient atA(a->port, [now] { return now; });
  ASSERT_EQ(atA.Login("nonce-player").code, 6000);
  SignedClient atB = SameSession(b->port, atA);
  ASSERT_EQ(atA.Get("/pass/get/num", {}, Forge().Nonce("123456")).code, 6000);
  // The same second, token and nonce as the call process `a` has just answered. A server that kept
  // used nonces only in its own memory would serve this one.
  SignedClient replay(b->port, [now] { return now; });
  replay.token = atA.token;
  replay.keyText = atA.keyText;
  EXPECT_EQ(replay.Get("/pass/get/num", {}, Forge().Nonce("123456")).code, 8003);
  // The session itself is known at the other process: a fresh nonce is served there.
  EXPECT_EQ(atB.Get("/pass/get/num", {}, Forge().Nonce("123457")).code, 6000);
}

// Every pass reward sent, by the pass number that names it in the ledger, with its outcome.
struct Outcome {
  // Status 0 stands for a call that got no HTTP answer, which is how the kill test tells cut-off
  // calls from refused ones.
  int status = 0;
  int code = -1;
  std::int64_t amount = 0;
};

struct Load {
  // Guards `sent` while clients run; the tests read the map without it only after joining every
  // thread. `answered` is atomic because the main thread polls it during the load.
  std::mutex m;
  std::map<int, Outcome> sent;  // passNum -> outcome
  std::atomic<int> answered{0};

  // Pass numbers must differ between calls, since a second outcome for the same number would
  // overwrite the first.
  void Record(int passNum, const Reply& r) {
    Outcome o{r.status, r.code, 0};
    // The amount comes as decimal text. It stays 0 for a refusal or an answer without the field.
    if (r.code == 6000 && r.records.contains("amount")) o.amount = std::stoll(r.records["amount"].get<std::string>());
    std::lock_guard lock(m);
    sent[passNum] = o;
    // Counts every HTTP 200, refusals by game code included.
    if (r.status == 200) ++answered;
  }
};

// The pass numbers the ledger holds, with the amounts paid for them.
std::map<int, std::int64_t> Ledger(const PgCluster& c) {
  std::map<int, std::int64_t> out;
  for (const std::string& row : c.Column("shared", "SELECT detail || '=' || amount FROM ledger WHERE kind = 'pass'")) {
    std::size_t eq = row.find('=');
    // For "pass 7=500" `eq` is 6, so substr(5, 1) gives 7 and the rest gives 500. Amounts are
    // summed, not assigned: a reward paid twice shows as 1000 and no longer matches the answer the
    // client got.
    out[std::stoi(row.substr(5, eq - 5))] += std::stoll(row.substr(eq + 1));  // "pass N=amount"
  }
  return out;
}

// Compares three accounts of the same load: the answers the clients got, the ledger rows and the
// balance. A reward paid twice, paid without an answer saying so, or granted beyond the cap makes
// them disagree.
TEST_F(SharedDatabase, EightClientsThroughBothProcessesArePaidExactlyWhatTheyWereGranted) {
  auto a = Server("a");
  auto b = Server("b");
  ASSERT_GT(a->port, 0);
  ASSERT_GT(b->port, 0);
  SignedClient first(a->port);
  ASSERT_EQ(first.Login("busy-player").code, 6000);
  Load load;
  constexpr int CLIENTS = 8, EACH = 15;  // 120 rewards against a daily cap of 100
  std::vector<std::thread> threads;
  for (int t = 0; t < CLIENTS; ++t) {
    threads.emplace_back([&, t] {
      // Odd clients talk to `b` and even ones to `a`, four each, all in one player's session, so
      // both processes compete for the same daily cap.
      SignedClient c = SameSession(t % 2 ? b->port : a->port, first);
      for (int k = 0; k < EACH; ++k) {
        // Client 3 at k = 4 sends pass 305 with nonce 200305. EACH must stay at 100 or below, or
        // the numbers of neighbouring clients would overlap.
        int passNum = t * 100 + k + 1;
        load.Record(passNum, c.Get("/pass/reward", {{"passNum", std::to_string(passNum)}},
                                   Forge().Nonce(std::to_string(200000 + passNum))));
      }
    });
  }
  for (auto& th : threads) th.join();

  std::int64_t granted = 0;
  int paid = 0, capped = 0;
  std::map<int, std::int64_t> ledger = Ledger(*cluster);
  for (const auto& [passNum, o] : load.sent) {
    SCOPED_TRACE(passNum);
    ASSERT_EQ(o.status, 200);
    ASSERT_TRUE(o.code == 6000 || o.code == 7101) << o.code;
    if (o.code == 6000) {
      ++paid;
      granted += o.amount;
      // A missing row becomes -1, which no grant equals. Looking it up with [] alone would also
      // insert an entry and spoil the size check below.
      EXPECT_EQ(ledger.count(passNum) ? ledger[passNum] : -1, o.amount);
    } else {
      ++capped;
      EXPECT_EQ(ledger.count(passNum), 0u);
    }
  }
  EXPECT_EQ(static_cast<int>(load.sent.size()), CLIENTS * EACH);
  EXPECT_EQ(paid, 100);
  EXPECT_EQ(capped, CLIENTS * EACH - 100);
  // Each paid reward was found in the ledger above, so equal sizes mean that it holds no other
  // pass.
  EXPECT_EQ(ledger.size(), static_cast<std::size_t>(paid));
  Reply info = first.Get("/account/info");
  // Checked against the answers and not the ledger, so a balance that drifted from the rows fails
  // too.
  EXPECT_EQ(static_cast<std::int64_t>(info.records["coinTotal"].get<double>()), granted);
}

TEST_F(SharedDatabase, AProcessKilledUnderLoadLosesAndDoublesNothing) {
  auto a = Server("a");
  auto b = Server("b");
  ASSERT_GT(a->port, 0);
  ASSERT_GT(b->port, 0);
  // The login is made at the process that survives, and its session is then used at both.
  SignedClient first(b->port);
  ASSERT_EQ(first.Login("survivor").code, 6000);
  Load load;
  constexpr int CLIENTS = 8, EACH = 10;  // under the daily cap: every answered reward is paid
  std::atomic<bool> killed{false};
  std::atomic<int> afterKill{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < CLIENTS; ++t) {
    threads.emplace_back([&, t] {
      // Half the clients start at the process that will be killed; after a failed call they go on
      // at the other one, as behind a load balancer.
      SignedClient atA = SameSession(a->port, first);
      SignedClient atB = SameSession(b->port, first);
      bool onA = t % 2 == 0;
      for (int k = 0; k < EACH; ++k) {
        int passNum = t * 100 + k + 1;
        // Read before the call, so that `afterKill` counts only answers to requests begun after
        // the kill. Read afterwards, it could count one that was already under way.
        bool wasKilled = killed;
        Reply r = (onA ? atA : atB).Get("/pass/reward", {{"passNum", std::to_string(passNum)}},
                                        Forge().Nonce(std::to_string(300000 + passNum)));
        load.Record(passNum, r);
        // The cut-off pass is not sent again: whether it was paid is unknown, and the ledger
        // checks below allow for both.
        if (r.status == 0) onA = false;
        if (wasKilled && !onA && r.status == 200) ++afterKill;
      }
    });
  }
  // Waits for 80 / 4 = 20 answers so that the kill lands in the middle of the load. The count of
  // 20000 sleeps ends the wait if the answers never come.
  for (int i = 0; i < 20000 && load.answered < CLIENTS * EACH / 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  a->Kill();
  killed = true;
  for (auto& th : threads) th.join();

  std::map<int, std::int64_t> ledger = Ledger(*cluster);
  int unanswered = 0;
  for (const auto& [passNum, o] : load.sent) {
    SCOPED_TRACE(passNum);
    if (o.status == 0) {
      // Cut off with the process: paid once or not at all, never twice.
      ++unanswered;
      EXPECT_LE(ledger.count(passNum), 1u);
      continue;
    }
    ASSERT_EQ(o.code, 6000);
    // The ledger adds up rows of one pass, so a doubled payment fails here as well as a lost one.
    EXPECT_EQ(ledger.count(passNum) ? ledger[passNum] : -1, o.amount);
  }
  EXPECT_LE(unanswered, CLIENTS / 2);  // at most the one call in flight of each client at the killed process
  for (const auto& [passNum, amount] : ledger) EXPECT_TRUE(load.sent.count(passNum)) << "a row nobody asked for";
  EXPECT_GT(afterKill.load(), 0);  // the other process went on serving
  EXPECT_EQ(static_cast<int>(load.sent.size()), CLIENTS * EACH);
}

TEST_F(SharedDatabase, TheDatabaseGoingAwayGetsARefusalAndServingResumesWhenItIsBack) {
  std::string error;
  // Declared before `server`, and therefore destroyed after it, because the server works on this
  // storage.
  auto storage = backend::PgStorage::Open(cluster->Address("shared"), &error, 4);
  ASSERT_TRUE(storage) << error;
  backend::ServerConfig config;
  config.threads = 4;
  backend::GameServer server(*storage, {}, config);
  ASSERT_TRUE(server.Bind(&error)) << error;
  server.Start();
  SignedClient c(server.Port());
  ASSERT_EQ(c.Login("outage").code, 6000);
  ASSERT_EQ(c.Get("/pass/reward", {{"passNum", "1"}}).code, 6000);

  cluster->Pause();
  Reply away = c.Get("/pass/reward", {{"passNum", "2"}});
  // The refusal is an ordinary HTTP 200 with a game code: the server itself keeps answering while
  // its database is away.
  EXPECT_EQ(away.status, 200);
  EXPECT_EQ(away.code, 9000);
  EXPECT_EQ(c.Get("/account/info").code, 9000);

  ASSERT_TRUE(cluster->Resume());
  // Pass 3 and not 2 again, so that a late payment of the refused pass 2 would show up as its own
  // ledger row. The same server and session go on, with no restart or new login.
  EXPECT_EQ(c.Get("/pass/reward", {{"passNum", "3"}}).code, 6000);
  // Only the two granted rewards are in the ledger.
  EXPECT_EQ(cluster->Column("shared", "SELECT detail FROM ledger ORDER BY id"),
            (std::vector<std::string>{"pass 1", "pass 3"}));
  server.Stop();
}

TEST(DatabaseAddress, AnUnreachableDatabaseStopsTheStartWithOneLineWithoutThePassword) {
  fs::path dir = fs::temp_directory_path() / ("drovik-unreachable-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  int port = PgCluster::FreePort();
  std::string where = "127.0.0.1:" + std::to_string(port);
  // connect_timeout bounds each connection attempt at five seconds, so the start cannot hang on
  // it.
  ServerProcess p("postgresql://drovik:hunter2secret@" + where + "/game?connect_timeout=5", dir, "s");
  EXPECT_EQ(p.port, 0);
  // With a pid the process still has to be waited for; without one its exit code is already in
  // `exitCode`.
  EXPECT_EQ(p.pid > 0 ? p.Wait() : p.exitCode, 1);
  std::string err = p.Errors();
  EXPECT_NE(err.find(where), std::string::npos) << err;
  EXPECT_EQ(err.find("hunter2secret"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  fs::remove_all(dir);
}

TEST(ServerProgram, ServesTheOperatorConsoleOnlyWithItsToken) {
  fs::path dir = fs::temp_directory_path() / ("drovik-console-program-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string token = "a-token-of-the-operators-own-Qz81kP";
  std::ofstream(dir / "token") << token << "\n";
  for (const char* db : {"plain.sqlite", "console.sqlite"}) {
    SCOPED_TRACE(db);
    bool console = std::string(db) == "console.sqlite";
    std::vector<std::string> more;
    if (console) more = {"--operator-token-file", (dir / "token").string()};
    ServerProcess p((dir / db).string(), dir, db, more);
    ASSERT_GT(p.port, 0) << p.Errors();
    httplib::Client http("127.0.0.1", p.port);
    auto res = http.Get("/admin/api/players", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, console ? 200 : 404);
  }
  ServerProcess bad((dir / "bad.sqlite").string(), dir, "bad", {"--operator-token-file", (dir / "missing").string()});
  EXPECT_EQ(bad.port, 0);
  EXPECT_EQ(bad.pid > 0 ? bad.Wait() : bad.exitCode, 1);
  EXPECT_NE(bad.Errors().find("operator token"), std::string::npos) << bad.Errors();
  fs::remove_all(dir);
}

TEST(DatabaseAddress, ThePasswordIsTakenOutOfEveryForm) {
  // In the third form the password itself holds an @, so the host begins after the last one. In
  // the query forms the neighbouring separator has to go too: removing the first parameter leaves
  // "?sslmode=require", removing the last leaves no trailing "&".
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://u:pw@h:5432/db", "postgresql://u@h:5432/db"},
      {"postgresql://u@h/db", "postgresql://u@h/db"},
      {"postgres://u:p@ss@h/db", "postgres://u@h/db"},
      {"postgresql://h/db?password=pw&sslmode=require", "postgresql://h/db?sslmode=require"},
      {"postgresql://h/db?sslmode=require&password=pw", "postgresql://h/db?sslmode=require"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(backend::AddressWithoutPassword(in), out) << in;
  EXPECT_TRUE(backend::IsPostgresAddress("postgresql://u@h/db"));
  EXPECT_FALSE(backend::IsPostgresAddress("server.sqlite"));
}

}  // namespace
}  // namespace backend_test
