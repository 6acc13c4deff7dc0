// The operator console's API on both storages: nothing without the token, players and their
// ledgers, today's passes, pending withdrawals marked paid (the game's history shows it) or
// refused (the amount back in the balance, in one transaction), and the token never logged.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "backend/game_server.h"
#include "backend/operator_console.h"
#include "backend/pg_storage.h"
#include "backend/sqlite_operator_storage.h"
#include "backend/sqlite_storage.h"
#include "tests/backend/pg_cluster.h"
#include "tests/backend/signed_client.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

// Handed straight to MountOperatorConsole, not read from a file. Tests build their wrong tokens by
// adding to it or cutting it, so a changed value still works as long as it stays non-empty.
const std::string TOKEN = "operator-token-for-tests-0123456789";

// Runs the game server with the console mounted on it, once per storage named by the parameter.
// Game calls go through storage_ and console calls through operator_, and both reach the same
// data, so a test can change something on one side and check it on the other.
class OperatorConsole : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string error;
    if (std::string(GetParam()) == "sqlite") {
      // The process id keeps parallel runs apart, but tests within one process share this path.
      // TearDown must therefore remove it, or one test's players would appear in the next test's
      // lists.
      dir_ = fs::temp_directory_path() / ("drovik-console-" + std::to_string(::getpid()));
      fs::create_directories(dir_);
      std::string path = (dir_ / "server.sqlite").string();
      // SQLite takes two objects on one file: this one for the game, and ownOperator_ for the
      // console.
      storage_ = backend::SqliteStorage::Open(path, &error);
      ASSERT_TRUE(storage_) << error;
      ownOperator_ = backend::SqliteOperatorStorage::Open(path, &error);
      ASSERT_TRUE(ownOperator_) << error;
      operator_ = ownOperator_.get();
    } else {
      if (!PgCluster::Installed()) GTEST_SKIP() << PgCluster::NOT_INSTALLED;
      cluster_ = PgCluster::Start(&error);
      ASSERT_TRUE(cluster_) << error;
      ASSERT_TRUE(cluster_->CreateDatabase("console"));
      auto pg = backend::PgStorage::Open(cluster_->Address("console"), &error);
      ASSERT_TRUE(pg) << error;
      // One PgStorage serves both roles. The raw pointer is taken before the move and stays valid
      // after it, because moving a unique_ptr does not move the object it owns.
      operator_ = pg.get();
      storage_ = std::move(pg);
    }
    // A withdrawal costs 1000 coins, the size of one credit in the tests, so two credits pay for
    // exactly two withdrawals.
    rules_.withdrawOptions = {{"cash01", "0.1元", 1000}};
    rules_.payoutDelaySeconds = 86400;  // stays pending until an operator acts
    backend::ServerConfig config;
    config.threads = 4;
    // Reads now_ at each call, so a test passes hours by adding to it, without sleeping. It is
    // atomic because server threads read it while the test thread writes.
    config.clock = [this] { return now_.load(); };
    config.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_ += line + "\n";
    };
    // The console's routes join the game server's own HTTP server and port. Its log lines go to
    // the same log_ as the server's, under the same mutex, so one search covers both.
    config.extraRoutes = [this](httplib::Server& http) {
      backend::MountOperatorConsole(http, *operator_, rules_, TOKEN, [this] { return now_.load(); },
                                    [this](const std::string& line) {
                                      std::lock_guard lock(logMutex_);
                                      log_ += line + "\n";
                                    });
    };
    server_ = std::make_unique<backend::GameServer>(*storage_, rules_, config);
    ASSERT_TRUE(server_->Bind(&error)) << error;
    server_->Start();
  }
  void TearDown() override {
    // The server goes first, while the storage, the clock and the log its callbacks use still
    // exist. Left to the destructor it would outlive log_ and logMutex_, which are declared after
    // it and so destroyed earlier. After a skipped SetUp it is null and this does nothing.
    server_.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing. dir_ is empty on PostgreSQL,
    // so nothing is removed there.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // An operator's call: the JSON body, or null with the status in `status`.
  nlohmann::json Admin(const std::string& path, const std::string& form = "", int* status = nullptr,
                       const std::string& token = TOKEN) {
    httplib::Client http("127.0.0.1", server_->Port());
    httplib::Headers h{{"Authorization", "Bearer " + token}};
    // An empty form means GET and any other a POST, so a POST without fields cannot be sent
    // through this helper.
    auto res = form.empty() ? http.Get(path.c_str(), h)
                            : http.Post(path.c_str(), h, form, "application/x-www-form-urlencoded");
    // 0 stands for no reply at all, which keeps a dead connection apart from an HTTP refusal.
    if (status) *status = res ? res->status : 0;
    if (!res || res->status != 200) return nullptr;
    return nlohmann::json::parse(res->body);
  }

  SignedClient Player(const std::string& code) {
    SignedClient c(server_->Port(), [this] { return now_.load(); });
    // EXPECT rather than ASSERT, since GoogleTest's fatal assertions only compile in functions
    // returning void.
    EXPECT_EQ(c.Login(code).code, 6000);
    return c;
  }

  std::atomic<std::int64_t> now_{1767240000};
  backend::EconomyRules rules_;
  // Declared before storage_ so that it is destroyed after it: the database outlives the
  // connections to it.
  std::unique_ptr<PgCluster> cluster_;
  fs::path dir_;
  std::unique_ptr<backend::Storage> storage_;
  std::unique_ptr<backend::OperatorStorage> ownOperator_;
  // Not owned: points into ownOperator_ on SQLite and into storage_ on PostgreSQL.
  backend::OperatorStorage* operator_ = nullptr;
  std::unique_ptr<backend::GameServer> server_;
  std::mutex logMutex_;
  std::string log_;
};

TEST_P(OperatorConsole, NothingIsShownOrChangedWithoutTheToken) {
  // Path and form of each call. Player 1 and withdrawal 1 need not exist, because the token is
  // checked before the id is looked at.
  const std::pair<const char*, const char*> calls[] = {
      {"/admin/api/players", ""},        {"/admin/api/ledger?player=1", ""},
      {"/admin/api/passes", ""},         {"/admin/api/withdrawals", ""},
      {"/admin/api/withdrawals/paid", "id=1"}, {"/admin/api/withdrawals/refused", "id=1"},
  };
  for (const auto& [path, form] : calls) {
    // No token, one character too many and one too few, so matching only a prefix would be caught.
    // Six calls with three tokens make 18 failures from one address. They must stay within
    // MAX_FREE_TOKEN_FAILURES, or 429 would replace the 401 expected here.
    for (const std::string& wrong : {std::string(""), TOKEN + "x", TOKEN.substr(0, TOKEN.size() - 1)}) {
      SCOPED_TRACE(std::string(path) + " with '" + wrong + "'");
      int status = 0;
      EXPECT_TRUE(Admin(path, form, &status, wrong).is_null());
      EXPECT_EQ(status, 401);
    }
  }
  int status = 0;
  EXPECT_TRUE(Admin("/admin/api/players", "", &status).is_array());
  // The page itself is static and holds no data.
  httplib::Client http("127.0.0.1", server_->Port());
  auto page = http.Get("/admin");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("/admin/console.js"), std::string::npos);
  // Before the token is given the tables are hidden, and the style's own display rules
  // (main is a flex box) do not bring them back: "hidden" wins over every display.
  EXPECT_NE(page->body.find(R"(<main id="console" hidden>)"), std::string::npos);
  auto style = http.Get("/admin/console.css");
  ASSERT_TRUE(style);
  // rfind with position 0 matches only at the very start, so the rule must be the first thing in
  // the style sheet.
  EXPECT_EQ(style->body.rfind("[hidden] { display: none !important; }", 0), 0u) << style->body.substr(0, 200);
}

TEST_P(OperatorConsole, WithdrawalsMarkedPaidOrRefusedShowInTheGameAndTheBalance) {
  SignedClient p = Player("console-player");
  ASSERT_EQ(p.Get("/pass/clear/reward", {{"amount", "1000"}}).code, 6000);
  ASSERT_EQ(p.Get("/pass/clear/reward", {{"amount", "1000"}}).code, 6000);
  ASSERT_EQ(p.Get("/pass/add/num").code, 6000);
  const protocol::Params withdraw{{"withdrawCode", "cash01"}, {"captchaValue", "no"}};
  ASSERT_EQ(p.Get("/account/withdraw/create", withdraw).code, 6000);
  ASSERT_EQ(p.Get("/account/withdraw/create", withdraw).code, 6000);

  nlohmann::json players = Admin("/admin/api/players");
  ASSERT_EQ(players.size(), 1u);
  const std::int64_t id = players[0]["id"];
  // 1000 + 1000 credited, less two withdrawals of 1000: the amount is taken when the withdrawal is
  // created, not when it is paid.
  EXPECT_EQ(players[0]["balance"], 0);
  EXPECT_EQ(Admin("/admin/api/players?id=" + std::to_string(id)).size(), 1u);
  EXPECT_EQ(Admin("/admin/api/players?id=999").size(), 0u);
  EXPECT_EQ(Admin("/admin/api/ledger?player=" + std::to_string(id)).size(), 4u);  // two credits, two withdrawals
  nlohmann::json passes = Admin("/admin/api/passes");
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0]["passes"], 1);

  nlohmann::json pending = Admin("/admin/api/withdrawals");
  ASSERT_EQ(pending.size(), 2u);
  // pending[0] is marked paid and pending[1] refused. The game's list further down shows the
  // refused one first, so the two lists run in opposite orders.
  const std::string first = std::to_string(pending[0]["id"].get<std::int64_t>());
  const std::string second = std::to_string(pending[1]["id"].get<std::int64_t>());
  EXPECT_FALSE(Admin("/admin/api/withdrawals/paid", "id=" + first).is_null());
  EXPECT_FALSE(Admin("/admin/api/withdrawals/refused", "id=" + second).is_null());

  // Each withdrawal is settled once: a second mark of either kind changes nothing.
  for (const char* how : {"paid", "refused"}) {
    // Four calls: each withdrawal gets its own mark again and the opposite one. A refusal accepted
    // twice would refund the amount twice.
    for (const std::string& w : {first, second}) {
      int status = 0;
      Admin(std::string("/admin/api/withdrawals/") + how, "id=" + w, &status);
      EXPECT_EQ(status, 409) << how << " " << w;
    }
  }
  int status = 0;
  // An id that is not a number is a malformed request, 400, unlike the 409 for a withdrawal
  // already settled.
  Admin("/admin/api/withdrawals/paid", "id=abc", &status);
  EXPECT_EQ(status, 400);
  EXPECT_EQ(Admin("/admin/api/withdrawals").size(), 0u);

  // The game's own history and account: one paid, one returned with its amount back.
  Reply list = p.Get("/account/withdraw/list", {{"page", "1"}, {"size", "10"}});
  ASSERT_EQ(list.records["records"].size(), 2u);
  EXPECT_EQ(list.records["records"][0]["transferStatusDesc"], "已退回");
  EXPECT_EQ(list.records["records"][1]["transferStatusDesc"], "已到账");
  Reply account = p.Get("/account/info");
  // The balance was 0, so these 1000 coins are the one refund.
  EXPECT_EQ(account.records["coinTotal"].get<double>(), 1000);
  // 1000 coins are worth 0.1, so the two credits make 0.2. Counting the refund as earnings would
  // show 0.3.
  EXPECT_EQ(account.records["cashTotal"].get<double>(), 0.2);  // the refund is not earned again
  EXPECT_EQ(Admin("/admin/api/ledger?player=" + std::to_string(id))[0]["kind"], "refund");

  std::lock_guard lock(logMutex_);
  // Shows that console calls do reach the log, so the token's absence below is not just an empty
  // log.
  EXPECT_NE(log_.find("/admin/api/withdrawals/refused"), std::string::npos);
  EXPECT_EQ(log_.find(TOKEN), std::string::npos);
}

TEST(OperatorToken, TheTokenFileIsReadAndShortTokensAreRefused) {
  fs::path file = fs::temp_directory_path() / ("drovik-token-" + std::to_string(::getpid()));
  // File text and whether it is accepted. The good one also has spaces around it, which must be
  // trimmed from the loaded token. Most of the refused ones are long enough to fail for a single
  // reason.
  const std::pair<const char*, bool> cases[] = {
      {"  a-long-enough-operator-token-of-random-9xQ  \n", true}, {"short\n", false}, {"", false},
      {"a-long-enough-operator-token\n", false},                     // 28 characters
      {"abababababababababababababababababab\n", false},            // 36, but two of them
      {"an operator token with spaces in it, long\n", false}};
  for (const auto& [text, ok] : cases) {
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read. Opening truncates, so no earlier case is left behind.
    std::ofstream(file) << text;
    std::string token, error;
    EXPECT_EQ(backend::LoadOperatorToken(file.string(), &token, &error), ok) << text;
    if (ok) {
      EXPECT_EQ(token, "a-long-enough-operator-token-of-random-9xQ");
    }
  }
  fs::remove(file);
  std::string token, error;
  // The file is gone now: a missing file is a failure, not an empty token.
  EXPECT_FALSE(backend::LoadOperatorToken(file.string(), &token, &error));
  EXPECT_TRUE(backend::OperatorTokenMatches("same-token-text!", "same-token-text!"));
  // Same length and different only in the last character, so the comparison has to reach the end.
  EXPECT_FALSE(backend::OperatorTokenMatches("same-token-text?", "same-token-text!"));
}

TEST(OperatorToken, AMadeTokenIsLongRandomOwnerOnlyAndNeverOverwritten) {
  fs::path dir = fs::temp_directory_path() / ("drovik-made-token-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string error, first, second;
  ASSERT_TRUE(backend::MakeOperatorToken((dir / "a").string(), &error)) << error;
  ASSERT_TRUE(backend::MakeOperatorToken((dir / "b").string(), &error)) << error;
  // Reading the made tokens back through the loader proves that they meet its own rules on length
  // and variety.
  ASSERT_TRUE(backend::LoadOperatorToken((dir / "a").string(), &first, &error)) << error;
  ASSERT_TRUE(backend::LoadOperatorToken((dir / "b").string(), &second, &error)) << error;
  EXPECT_EQ(first.size(), 43u);
  EXPECT_NE(first, second);
  // The mask drops the file type, and the comparison is exact: any group, other or execute bit
  // fails it.
  EXPECT_EQ(fs::status(dir / "a").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(backend::MakeOperatorToken((dir / "a").string(), &error));
  std::string again;
  ASSERT_TRUE(backend::LoadOperatorToken((dir / "a").string(), &again, &error));
  EXPECT_EQ(again, first) << "the existing token stays";
  fs::remove_all(dir);
}

// Guessing the token: the first wrong tokens are answered at once, then each makes the address
// wait twice as long before anything it sends is checked (the right token included), then it is
// locked out; a right token in time clears the count.
TEST_P(OperatorConsole, WrongTokensAreThrottledThenLockedOut) {
  int status = 0;
  // Each call leaves its HTTP status in the captured status, which the checks below read.
  auto wrong = [&] { return Admin("/admin/api/players", "", &status, TOKEN + "-guess"); };
  for (int i = 0; i < backend::MAX_FREE_TOKEN_FAILURES; ++i) {
    wrong();
    ASSERT_EQ(status, 401) << i;
  }
  EXPECT_TRUE(Admin("/admin/api/players", "", &status).is_array()) << "the right token clears the count";
  // One more than the free number, counted from zero after the right token above. The last is
  // still checked and answered 401, but it starts the first wait.
  for (int i = 0; i <= backend::MAX_FREE_TOKEN_FAILURES; ++i) wrong();
  EXPECT_EQ(status, 401);
  // Now the address waits 2 s: even the right token is not checked.
  httplib::Client http("127.0.0.1", server_->Port());
  auto refused = http.Get("/admin/api/players", {{"Authorization", "Bearer " + TOKEN}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  EXPECT_EQ(refused->get_header_value("Retry-After"), "2");
  EXPECT_NE(refused->body.find("try again in 2 s"), std::string::npos) << refused->body;
  // Each later wrong token doubles the wait, until the lockout.
  std::int64_t wait = 2;
  // Starts with MAX_FREE_TOKEN_FAILURES + 1 failures counted, and each round adds one. The clock
  // moves by exactly the wait, 2 s in the first round, so the next guess is checked and the wait
  // becomes 4 s. The second guess in a round is refused unchecked and must not count, or the
  // lockout would come early.
  for (int failures = backend::MAX_FREE_TOKEN_FAILURES + 1; failures < backend::MAX_TOKEN_FAILURES; ++failures) {
    now_ += wait;
    wrong();
    EXPECT_EQ(status, 401) << failures;
    wait *= 2;
    wrong();
    EXPECT_EQ(status, 429) << "a guess while waiting is not checked";
  }
  // 600 s into a lockout of 15 minutes (900 s) leaves 300 s, the 5 minutes in the reply. The 301 s
  // added further down bring it to 901 s, just past the end.
  now_ += 600;
  refused = http.Get("/admin/api/players", {{"Authorization", "Bearer " + TOKEN}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  EXPECT_NE(refused->body.find("locked out for 5 minutes"), std::string::npos) << refused->body;
  {
    std::lock_guard lock(logMutex_);
    EXPECT_NE(log_.find("operator console: 127.0.0.1 locked out for 15 minutes after 30 wrong tokens"), std::string::npos)
        << log_;
  }
  now_ += 301;
  EXPECT_TRUE(Admin("/admin/api/players", "", &status).is_array()) << "the lockout ends";
}

// SetUp compares against "sqlite" only, so any other value would run on PostgreSQL. The value also
// becomes the test name's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Both, OperatorConsole, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace backend_test
