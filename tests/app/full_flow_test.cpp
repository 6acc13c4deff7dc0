// The full flow: drovik --headless --full-flow plays a short seeded game
// through the game's own screens against the reference backend started
// here (game server and identity service on a free loopback port). The
// player is prepared on the server with one pass made, so the first task of
// the withdrawal screen can be claimed without playing the board to a pass.
// The report must show every screen, the calls with their codes, the new
// player's gift, the doubled reward and the HUD showing in yuan the balance
// of the server's ledger; the same seed must play the same run again, and the
// recorded log must replay bit for bit. A second case prepares a player one
// pass short of the withdrawal's gates, who makes that pass on the board and
// withdraws. To look at a run:
// DROVIK_FLOW_SHOTS=DIR draws its four moments there, DROVIK_FLOW_REPORT=FILE
// keeps the report, DROVIK_FLOW_BOARD_SECONDS=600 plays the board to game over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "sim/economy/economy.h"
#include "backend/game_server.h"
#include "sim/economy/rules.h"
#include "backend/sqlite_operator_storage.h"
#include "backend/sqlite_storage.h"
#include "game/server/user_save_net_work.h"
#include "game/ui/screens/screen_text.h"
#include "game/util/c_func.h"
#include "protocol/clock.h"
#include "tests/backend/signed_client.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// Runs drovik with `args` to its end; the exit status, or -1 when it had to be stopped.
int RunDrovik(std::vector<std::string> args, const std::string& errPath) {
  args.insert(args.begin(), DROVIK_EXE);
  return testing_support::RunToEnd(std::move(args), errPath, 120);
}

class FullFlowTest : public ::testing::Test {
protected:
  void SetUp() override {
    {
      std::lock_guard lock(logMutex_);
      log_.clear();
    }
    dir_ = fs::temp_directory_path() / ("drovik-fullflow-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    std::string error;
    storage_ = backend::SqliteStorage::Open((dir_ / "server.sqlite").string(), &error);
    ASSERT_TRUE(storage_) << error;
    // The identity service checks what the game's own settings file signs with.
    json settings = json::parse(ReadFile(std::string(DROVIK_SOURCE_DIR) + "/config/drovik.json"));
    backend::ServerConfig config;
    config.identity = {settings["identityPackageName"], settings["identitySignKey"], {}};
    config.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    server_ = std::make_unique<backend::GameServer>(*storage_, rules_, config);
    ASSERT_TRUE(server_->Bind(&error)) << error;
    server_->Start();
  }
  void TearDown() override {
    if (server_) server_->Stop();
    server_.reset();
    storage_.reset();
    fs::remove_all(dir_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_->Port()); }

  // The player of `code`, made on the server by a login.
  std::int64_t MakePlayer(const std::string& code) {
    backend_test::SignedClient client(server_->Port());
    EXPECT_EQ(client.Login(code).code, 6000);
    return std::stoll(client.Get("/user/info").records["id"].get<std::string>());
  }
  backend::DayNumber Today() const { return rules_.Day(protocol::UnixSecondsNow()); }

  // Prepares the player of `code` with one pass made on the server (the first task, stage 1, is
  // then claimable), plays the full flow as that player in a fresh data folder and gives the
  // report (null when the run failed). `log`: where to record the run, empty for none.
  json PlayAs(const std::string& code, const std::string& name, const std::string& log) {
    storage_->AddPass(MakePlayer(code), Today());
    return Play(code, name, log, {"--set", "flow.passes=0"});
  }
  json Play(const std::string& code, const std::string& name, const std::string& log, std::vector<std::string> extra) {
    const std::string base = Url(), report = (dir_ / (name + ".json")).string(), err = (dir_ / (name + ".err")).string();
    std::vector<std::string> args = {
        "--headless", "--full-flow", "--seed", "5", "--data-dir", (dir_ / name).string(), "--report", report,
        "--set", "server.base=" + base, "--set", "resources.base=" + base + "/res", "--set", "identityServiceBase=" + base,
        "--set", "desktopWechat.codeSecret=" + code, "--set", "flow.boardSeconds=" + Env("DROVIK_FLOW_BOARD_SECONDS", "20")};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!log.empty()) {
      for (const std::string& a : {std::string("--record"), log, std::string("--set"), "flow.shots=" + Env("DROVIK_FLOW_SHOTS", "")})
        args.push_back(a);
    }
    const int rc = RunDrovik(args, err);
    EXPECT_EQ(rc, 0) << ReadFile(err);
    if (rc != 0) return nullptr;
    if (const std::string keep = Env("DROVIK_FLOW_REPORT", ""); !keep.empty() && !log.empty())
      fs::copy_file(report, keep, fs::copy_options::overwrite_existing);
    return json::parse(ReadFile(report));
  }

  // The server's log lines so far.
  std::vector<std::string> ServerLog() {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  fs::path dir_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
  backend::EconomyRules rules_ = FlowRules();
  static backend::EconomyRules FlowRules() {
    backend::EconomyRules rules;
    rules.passRewardPerStage = true;
    rules.newPlayerGift = 500;
    return rules;
  }
  std::unique_ptr<backend::SqliteStorage> storage_;
  std::unique_ptr<backend::GameServer> server_;
};

TEST_F(FullFlowTest, PlaysEveryScreenAgainstTheBackendAndReplays) {
  const std::string log = (dir_ / "run.jsonl").string();
  json r = PlayAs("dev-fullflowtest-first-player-000000", "first", log);
  ASSERT_FALSE(r.is_null());
  EXPECT_TRUE(r["finished"].get<bool>()) << r["failure"];
  // The same seed as another player of the same level plays the same run, frame for frame.
  EXPECT_EQ(PlayAs("dev-fullflowtest-second-player-00000", "second", "").dump(1), r.dump(1));

  // Every screen, the first ones in the order a new player meets them.
  std::vector<std::string> seen;
  for (const json& v : r["screens"]) seen.push_back(v["screen"]);
  for (const char* screen : {"Login", "LoginProgress", "Verification", "Board", "NewbieGuide", "Settings",
                             "RedEnvelopeBalance", "WithdrawRecord", "BigMergeCount", "Withdrawal", "TaskReward",
                             "RewardVideo", "WithdrawalTip"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), screen), seen.end()) << screen << " was not shown";
  auto at = [&](const char* s) { return std::find(seen.begin(), seen.end(), s) - seen.begin(); };
  EXPECT_LT(at("Login"), at("Verification"));
  EXPECT_LT(at("Verification"), at("Board"));
  EXPECT_LT(at("Withdrawal"), at("TaskReward"));
  EXPECT_LT(at("TaskReward"), at("RewardVideo"));
  EXPECT_TRUE(r["taskClaimed"].get<bool>());
  EXPECT_GT(r["drops"].get<int>(), 3) << "the board was played";

  // The calls and their codes.
  auto calls = [&](const std::string& path) {
    std::vector<json> out;
    for (const json& c : r["calls"])
      if (c["path"] == path) out.push_back(c);
    return out;
  };
  ASSERT_EQ(calls("/anti/identity/check").size(), 1u);
  EXPECT_EQ(calls("/anti/identity/check")[0]["code"], "6000");
  ASSERT_FALSE(calls("/login").empty());
  EXPECT_EQ(calls("/login").back()["code"], 6000);
  ASSERT_GE(calls("/account/withdraw/list").size(), 2u) << "both histories asked for page 1";
  for (const json& c : calls("/account/withdraw/list")) EXPECT_EQ(c["code"], 6000);
  const std::vector<json> rewards = calls("/pass/reward");
  ASSERT_EQ(rewards.size(), 2u);
  EXPECT_EQ(rewards[0]["step"], "withdrawal: claim a task");
  EXPECT_EQ(rewards[1]["step"], "rewarded video: close") << "paid once the video was watched to its end and closed";
  for (const json& c : rewards) EXPECT_EQ(c["code"], 6000);
  ASSERT_EQ(calls("/gift/newPlayer").size(), 1u);
  EXPECT_EQ(calls("/gift/newPlayer")[0]["amount"], "500") << "the newbie envelope's gift";
  const backend::Money first = std::stoll(rewards[0]["amount"].get<std::string>());
  const backend::Money doubled = std::stoll(rewards[1]["amount"].get<std::string>());
  EXPECT_EQ(first, backend::PassReward(rules_, 1, 500, false));
  EXPECT_EQ(doubled, backend::PassReward(rules_, 1, 500 + first, true)) << "the video's reward is the doubled one";

  // What the replies credited is the server's ledger, and the HUD ends showing it in yuan.
  const backend::AccountTotals totals = storage_->Totals(1);  // the first player, made by its login
  EXPECT_EQ(totals.balance, 500 + first + doubled);
  EXPECT_EQ(r["balance"]["creditedThisRun"].get<long long>(), totals.balance);
  EXPECT_DOUBLE_EQ(r["balance"]["userCoinsNum"].get<double>(), double(totals.balance));
  EXPECT_DOUBLE_EQ(r["balance"]["serverCoins"].get<double>(), double(totals.balance));
  EXPECT_EQ(r["balance"]["hudAtEnd"], screens::Yuan(double(totals.balance)));
  EXPECT_TRUE(r["balance"]["hudMatchesServer"].get<bool>());
  for (const json& c : calls("/pass/add/num"))
    EXPECT_EQ(c["step"].get<std::string>().rfind("board:", 0), 0u) << "only a big merge counts a pass, no login";

  // The recorded run replays bit for bit without the server.
  server_->Stop();
  EXPECT_EQ(RunDrovik({"--replay", log}, (dir_ / "replay.err").string()), 0) << ReadFile((dir_ / "replay.err").string());

  // The log keeps no credential: the login code given with --set, the token and the signing key
  // the server sent are not in it, and only its owner can read it.
  const std::string text = ReadFile(log);
  EXPECT_EQ(text.find("dev-fullflowtest-first-player-000000"), std::string::npos);
  int tokens = 0, keys = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    json j = json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("net")) continue;
    for (const json& reply : j["net"])
      for (const json& h : reply["headers"]) {
        const std::string name = h[0], value = h[1];
        if (name == "tk") {
          ++tokens;
          EXPECT_EQ(value, "replay-token");
        } else if (name == "st") {
          ++keys;
          EXPECT_EQ(CFunc::DecodeBase64_Comm(value), "replay0_replay1_a_replay3_replay4_replay5_replay6");
        }
      }
  }
  EXPECT_GT(tokens, 0);
  EXPECT_GT(keys, 0);
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // The desktop's analytics file holds the run's funnel, one JSON line a call, in the order played.
  std::vector<std::string> events;
  {
    std::istringstream in(ReadFile((dir_ / "first" / "analytics.jsonl").string()));
    for (std::string line; std::getline(in, line);) {
      json j = json::parse(line, nullptr, false);
      ASSERT_TRUE(j.is_object()) << line;
      EXPECT_TRUE(j.contains("time") && j.contains("day") && j.contains("distinct")) << line;
      if (j.value("sdk", "") == "analytics" && j.contains("event")) events.push_back(j["event"]);
    }
  }
  // In the order the bot plays: it verifies before the game server's login, and opens the HUD's
  // screens (the task claim, the video, the withdrawal) before it drops its first piece.
  std::vector<std::string> funnel = {"game_start", "verification_passed", "login", "task_claim",
                                     "video_watched", "withdrawal_asked", "first_drop"};
  if (r["board"].is_object() && !r["board"].empty()) funnel.push_back("game_over");
  size_t reached = 0;
  for (const std::string& e : events)
    if (reached < funnel.size() && e == funnel[reached]) ++reached;
  EXPECT_EQ(reached, funnel.size()) << "the funnel's steps in order; first missing: "
                                    << (reached < funnel.size() ? funnel[reached] : "") << "\n"
                                    << ReadFile((dir_ / "first" / "analytics.jsonl").string());
  EXPECT_EQ(std::count(events.begin(), events.end(), "game_start"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "video_watched"), 1);

  // At the default level stderr shows only real warnings and errors, and a run against a healthy
  // server has none: a success, an ordinary tap, a signature or a refusal the game expects and
  // handles (the replay ticket of a server that does not verify replays) is no line there.
  // Both runs count: the first is recorded, and a recorded run asks for no game ticket.
  for (const char* run : {"first", "second"})
    EXPECT_EQ(ReadFile((dir_ / (std::string(run) + ".err")).string()), "") << "on the " << run << " run's stderr";
}

// A player whose days and level pass the withdrawal's gates, with the balance for the smallest
// option, withdraws through the screens: the server holds the withdrawal, the history shows it
// 审核中; the operator then pays it (or refuses it) and the history the game opens again shows
// 已到账 (已退回, with the balance given back and shown on the HUD).
TEST_F(FullFlowTest, AWithdrawalThroughTheScreensReachesTheOperatorAndComesBack) {
  rules_.withdrawOptions = {{"cash03", "0.3元", 3000}, {"cash05", "0.5元", 5000}, {"cash1", "1元", 10000}};
  rules_.withdrawMinDays = 7;
  rules_.withdrawMinLevel = 40;
  rules_.payoutDelaySeconds = 30LL * 86400;  // the operator pays, not the clock
  for (bool pay : {true, false}) {
    SCOPED_TRACE(pay ? "paid" : "refused");
    TearDown();
    SetUp();
    const std::string code = pay ? "dev-fullflowtest-withdrawal-paid-000" : "dev-fullflowtest-withdrawal-refused";
    const std::int64_t player = MakePlayer(code);
    for (int d = 1; d <= 7; ++d) {
      for (int i = 0; i < 5; ++i) storage_->AddPass(player, Today() - d);
      ASSERT_TRUE(storage_->MarkEightieth(player, Today() - d, 5));
    }
    for (int i = 0; i < 4; ++i) storage_->AddPass(player, Today() - 8);
    ASSERT_EQ(storage_->TotalPasses(player), 39) << "level 40";
    ASSERT_EQ(storage_->Pay(player, {"pass", "prepared", 3000, Today(), 100}, 0), backend::MoveResult::Done);

    // The operator, at the console's storage, once the game has read the history after its withdrawal.
    std::atomic<bool> acted{false};
    std::thread operatorThread([&] {
      std::string error;
      auto console = backend::SqliteOperatorStorage::Open((dir_ / "server.sqlite").string(), &error);
      for (int i = 0; i < 1200 && console; ++i) {  // a bound, not a speed check
        const std::vector<std::string> lines = ServerLog();
        auto created = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
          return l.find("/account/withdraw/create 200 code=6000") != std::string::npos;
        });
        const bool listedAfter = created != lines.end() && std::any_of(created, lines.end(), [](const std::string& l) {
          return l.find("/account/withdraw/list 200 code=6000") != std::string::npos;
        });
        const auto pending = console->PendingWithdrawals();
        if (listedAfter && pending.size() == 1) {
          acted = pay ? console->MarkWithdrawalPaid(pending[0].id)
                      : console->RefuseWithdrawal(pending[0].id, Today(), protocol::UnixSecondsNow());
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    json r = Play(code, pay ? "paid" : "refused", "",
                  {"--set", "flow.passes=0", "--set", "flow.awaitOperatorSeconds=60"});
    operatorThread.join();
    ASSERT_FALSE(r.is_null());
    EXPECT_TRUE(acted.load()) << "the operator saw no pending withdrawal";
    EXPECT_TRUE(r["finished"].get<bool>()) << r["failure"];
    EXPECT_EQ(r["withdrawalTip"], "提现申请已提交，请等待审核");
    EXPECT_EQ(r["historyAfterWithdrawal"], json::array({"审核中"}));
    EXPECT_EQ(r["historyAfterOperator"], json::array({pay ? "已到账" : "已退回"}));
    const backend::WithdrawalPage page = storage_->Withdrawals(player, 1, 10);
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].code, "cash03") << "the first option, the one selected";
    const backend::Money balance = storage_->Totals(player).balance;
    const backend::Money credited = r["balance"]["creditedThisRun"].get<long long>();
    EXPECT_EQ(balance, 3000 + credited - (pay ? 3000 : 0)) << "a refusal gives the amount back";
    EXPECT_TRUE(r["balance"]["hudMatchesServer"].get<bool>());
    EXPECT_EQ(r["balance"]["hudAtEnd"], screens::Yuan(double(balance)));
  }
}

}  // namespace

namespace {

// A step that does not reach its next screen ends the run with a line naming it and exit 1:
// here the identity service does not answer, so the verification never lets the player in.
TEST_F(FullFlowTest, AStepThatDoesNotReachItsScreenNamesItselfAndFails) {
  const std::string base = Url(), err = (dir_ / "flow.err").string(), report = (dir_ / "report.json").string();
  const int rc = RunDrovik({"--headless", "--full-flow", "--seed", "5", "--data-dir", (dir_ / "data").string(),
                            "--set", "server.base=" + base, "--set", "resources.base=" + base + "/res", "--set",
                            "identityServiceBase=http://127.0.0.1:9", "--report", report},
                           err);
  EXPECT_EQ(rc, 1);
  const std::string text = ReadFile(err);
  EXPECT_NE(text.find("FLOW: step 'verification: submit': the board (the game scene with its HUD) did not show"),
            std::string::npos)
      << text;
  json r = json::parse(ReadFile(report));
  EXPECT_FALSE(r["finished"].get<bool>());
  EXPECT_EQ(r["steps"].back()["step"], "verification: type the ID number");
}

// A board-only bot run recorded from the command line replays from the command line: the log
// names the scene the run started in (the board), not the default start scene.
TEST(BoardOnlyReplay, ARecordedAutoplayRunReplaysFromTheCommandLine) {
  const fs::path dir = fs::temp_directory_path() / ("drovik-boardreplay-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string log = (dir / "run.jsonl").string();
  ASSERT_EQ(RunDrovik({"--headless", "--autoplay", "--seed", "3", "--frames", "240", "--data-dir",
                       (dir / "data").string(), "--set", "server.base=http://127.0.0.1:9", "--set",
                       "resources.base=http://127.0.0.1:9/res", "--record", log},
                      (dir / "record.err").string()),
            0);
  EXPECT_NE(ReadFile(log).find("\"scene\":\"Game\""), std::string::npos);
  EXPECT_EQ(RunDrovik({"--replay", log}, (dir / "replay.err").string()), 0) << ReadFile((dir / "replay.err").string());
  fs::remove_all(dir);
}

}  // namespace
