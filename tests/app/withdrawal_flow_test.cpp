// A withdrawal from play to the operator and back, through the game's own screens and the
// operator console in a real browser. The player is prepared on the server one pass short of the
// withdrawal's gates: six days counted and 38 passes (level 39), four of them today, with the
// balance for the smallest option. drovik --full-flow then makes the missing pass on the board
// (the fifth of the day counts the seventh day, the 39th pass gives level 40), claims a task,
// withdraws the smallest option and sees 审核中 in the history. The operator, in headless
// Chromium on the console, marks it paid, and the history the game opens next shows 已到账; or
// refuses it, and the history shows 已退回 with the amount back on the server and on the HUD.
//
// The pass is a real largest-candy merge on the real board, counted by the server as any other:
// the game runs with the test-only setting testOnly.board=large-pieces, which draws only the two
// candies below the largest, so that the bot makes it in seconds rather than the forty minutes a
// new player's board takes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "backend/endpoints.h"
#include "backend/game_server.h"
#include "backend/operator_console.h"
#include "sim/economy/rules.h"
#include "backend/sqlite_operator_storage.h"
#include "backend/sqlite_storage.h"
#include "game/ui/screens/screen_text.h"
#include "protocol/clock.h"
#include "tests/backend/signed_client.h"
#include "tests/backend/webdriver.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;
using backend_test::Browser;
using nlohmann::json;

const std::string TOKEN = "withdrawal-flow-operator-token-0123";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs drovik with `args` to its end; the exit status, or -1 when it had to be stopped.
int RunDrovik(std::vector<std::string> args, const std::string& errPath) {
  args.insert(args.begin(), DROVIK_EXE);
  return testing_support::RunToEnd(std::move(args), errPath, 300);
}

backend::EconomyRules WithdrawalRules() {
  backend::EconomyRules rules;
  rules.passRewardPerStage = true;
  rules.newPlayerGift = 500;
  rules.withdrawOptions = {{"cash03", "0.3元", 3000}, {"cash05", "0.5元", 5000}, {"cash1", "1元", 10000}};
  rules.withdrawMinDays = 7;
  rules.withdrawMinLevel = 40;
  rules.eightiethMinPasses = 5;
  rules.payoutDelaySeconds = 30LL * 86400;  // the operator pays, not the clock
  return rules;
}

class WithdrawalFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Browser::Installed()) GTEST_SKIP() << Browser::NOT_INSTALLED;
    {
      std::lock_guard lock(logMutex_);
      log_.clear();  // a second run's server starts a log of its own
    }
    dir_ = fs::temp_directory_path() / ("drovik-withdrawal-flow-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string db = (dir_ / "server.sqlite").string();
    std::string error;
    storage_ = backend::SqliteStorage::Open(db, &error);
    ASSERT_TRUE(storage_) << error;
    console_ = backend::SqliteOperatorStorage::Open(db, &error);
    ASSERT_TRUE(console_) << error;
    json settings = json::parse(ReadFile(std::string(DROVIK_SOURCE_DIR) + "/config/drovik.json"));
    backend::ServerConfig config;
    config.identity = {settings["identityPackageName"], settings["identitySignKey"], {}};
    config.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    // The operator console beside the game's endpoints, as drovik-server --operator-token-file serves it.
    config.extraRoutes = [this](httplib::Server& http) {
      backend::MountOperatorConsole(http, *console_, rules_, TOKEN, nullptr, nullptr);
    };
    server_ = std::make_unique<backend::GameServer>(*storage_, rules_, config);
    ASSERT_TRUE(server_->Bind(&error)) << error;
    server_->Start();
  }
  void TearDown() override {
    if (server_) server_->Stop();
    server_.reset();
    console_.reset();
    storage_.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_->Port()); }
  backend::DayNumber Today() const { return rules_.Day(protocol::UnixSecondsNow()); }
  bool Logged(const std::string& text, size_t from = 0) {
    std::lock_guard lock(logMutex_);
    return std::any_of(log_.begin() + std::ptrdiff_t(std::min(from, log_.size())), log_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  // The first log line at or after `from` holding `text`, or the log's size.
  size_t LineOf(const std::string& text, size_t from = 0) {
    std::lock_guard lock(logMutex_);
    for (size_t i = from; i < log_.size(); ++i)
      if (log_[i].find(text) != std::string::npos) return i;
    return log_.size();
  }

  // The player of `code` one pass short of both gates, with 0.3 yuan; the player's id.
  std::int64_t PrepareOnePassShort(const std::string& code) {
    backend_test::SignedClient client(server_->Port());
    EXPECT_EQ(client.Login(code).code, 6000);
    const std::int64_t player = std::stoll(client.Get("/user/info").records["id"].get<std::string>());
    for (int d = 1; d <= 6; ++d) {
      for (int i = 0; i < 5; ++i) storage_->AddPass(player, Today() - d);
      EXPECT_TRUE(storage_->MarkEightieth(player, Today() - d, 5));
    }
    for (int i = 0; i < 4; ++i) storage_->AddPass(player, Today() - 9);  // a day that did not count
    for (int i = 0; i < 4; ++i) storage_->AddPass(player, Today());
    EXPECT_EQ(storage_->Pay(player, {"pass", "prepared", 3000, Today(), 100}, 0), backend::MoveResult::Done);
    EXPECT_EQ(storage_->TotalPasses(player), 38) << "level 39";
    EXPECT_EQ(storage_->EightiethDays(player), 6);
    // The server agrees the gates are not met yet; nothing is written.
    const backend_test::Reply early = client.Get("/account/withdraw/create", {{"withdrawCode", "cash03"}, {"captchaValue", "no"}});
    EXPECT_EQ(early.code, backend::CODE_GATES_NOT_MET) << early.msg;
    EXPECT_TRUE(storage_->Withdrawals(player, 1, 10).rows.empty());
    return player;
  }

  fs::path dir_;
  backend::EconomyRules rules_ = WithdrawalRules();
  std::unique_ptr<backend::SqliteStorage> storage_;
  std::unique_ptr<backend::SqliteOperatorStorage> console_;
  std::unique_ptr<backend::GameServer> server_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

TEST_F(WithdrawalFlowTest, APlayerOnePassShortMakesItWithdrawsAndSeesWhatTheOperatorDidInTheBrowser) {
  for (bool pay : {true, false}) {
    SCOPED_TRACE(pay ? "paid" : "refused");
    if (!pay) {
      TearDown();
      SetUp();
    }
    const std::string name = pay ? "paid" : "refused";
    const std::string code = "dev-withdrawal-flow-" + name + "-player-00";
    const std::int64_t player = PrepareOnePassShort(code);
    ASSERT_FALSE(HasFailure());

    // The operator's browser, logged in to the console before the player starts.
    std::string why;
    std::unique_ptr<Browser> b = Browser::Start(1200, 760, &why);
    ASSERT_TRUE(b) << why;
    ASSERT_TRUE(b->Open(Url() + "/admin")) << b->error;
    ASSERT_TRUE(b->Type("#token", TOKEN)) << b->error;
    ASSERT_TRUE(b->Click("#login button[type=submit]")) << b->error;
    ASSERT_TRUE(b->WaitFor("return !document.getElementById('console').hidden;")) << b->Run("return document.body.innerText;");

    // Once the game has shown its history after the withdrawal, the operator lists the waiting
    // withdrawals and presses Paid (or Refused) on the player's.
    std::atomic<bool> acted{false}, gameEnded{false};
    std::string operatorSaw;
    std::thread operatorThread([&] {
      for (int i = 0; i < 3000; ++i) {  // a bound, not a speed check
        const size_t created = LineOf("/account/withdraw/create 200 code=6000");
        if (Logged("/account/withdraw/list 200 code=6000", created + 1) || gameEnded) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (!b->Click("#all") ||
          !b->WaitFor("return document.querySelectorAll('#withdrawals tbody tr').length === 1 && "
                      "!document.body.classList.contains('busy');")) {
        operatorSaw = "no waiting withdrawal: " + b->error + " " + b->Run("return document.body.innerText;").dump();
        return;
      }
      json row = b->Run("const r = document.querySelector('#withdrawals tbody tr'); "
                        "return [r.dataset.withdrawal, r.cells[1].textContent, r.cells[2].textContent, r.cells[3].textContent];");
      operatorSaw = row.dump();
      const std::string id = row.is_array() && row.size() == 4 ? row[0].get<std::string>() : "";
      const std::string how = pay ? "paid" : "refused";
      if (id.empty() || !b->Click("#withdrawals tr[data-withdrawal='" + id + "'] button." + how)) return;
      acted = b->WaitFor("return document.getElementById('status').textContent === 'withdrawal " + id + " marked " + how + "';");
    });

    const std::string base = Url(), report = (dir_ / (name + ".json")).string(), err = (dir_ / (name + ".err")).string();
    const int rc = RunDrovik({"--headless", "--full-flow", "--seed", "5", "--data-dir", (dir_ / name).string(), "--report", report,
                              "--set", "server.base=" + base, "--set", "resources.base=" + base + "/res", "--set",
                              "identityServiceBase=" + base, "--set", "desktopWechat.codeSecret=" + code, "--set",
                              "flow.boardSeconds=5", "--set", "flow.passes=1", "--set", "flow.passSeconds=900", "--set",
                              "testOnly.board=large-pieces", "--set", "flow.awaitOperatorSeconds=900"},
                             err);
    gameEnded = true;
    operatorThread.join();
    ASSERT_EQ(rc, 0) << ReadFile(err);
    json r = json::parse(ReadFile(report));
    EXPECT_TRUE(r["finished"].get<bool>()) << r["failure"];
    EXPECT_NE(ReadFile(err).find("TEST ONLY: testOnly.board=large-pieces"), std::string::npos)
        << "the test board says so where an operator looks";

    // The pass was made in the game and moved both gates.
    EXPECT_GE(r["passPhase"]["passesAtEnd"].get<int>(), r["passPhase"]["passesAtStart"].get<int>() + 1) << r["passPhase"];
    EXPECT_GE(storage_->TotalPasses(player), 39) << "level 40";
    EXPECT_EQ(storage_->EightiethDays(player), 7) << "the day's fifth pass counted the seventh day";

    // The smallest option was withdrawn and shown pending, then as the operator left it.
    EXPECT_TRUE(acted.load()) << "the operator's console: " << operatorSaw;
    EXPECT_EQ(r["withdrawalTip"], "提现申请已提交，请等待审核");
    EXPECT_EQ(r["historyAfterWithdrawal"], json::array({"审核中"}));
    EXPECT_EQ(r["historyAfterOperator"], json::array({pay ? "已到账" : "已退回"}));
    const backend::WithdrawalPage page = storage_->Withdrawals(player, 1, 10);
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].code, "cash03");
    EXPECT_EQ(page.rows[0].status, pay ? "paid" : "refused");

    // The balance: what the run credited on top of the prepared 0.3 yuan, less the withdrawal
    // when it was paid; the HUD ends showing the server's.
    const backend::Money balance = storage_->Totals(player).balance;
    const backend::Money credited = r["balance"]["creditedThisRun"].get<long long>();
    EXPECT_GT(credited, 0) << "the claimed task";
    EXPECT_EQ(balance, 3000 + credited - (pay ? 3000 : 0));
    EXPECT_TRUE(r["balance"]["hudMatchesServer"].get<bool>());
    EXPECT_EQ(r["balance"]["hudAtEnd"], screens::Yuan(double(balance)));
  }
}

}  // namespace
