// The full flow against the reference server with every check on, each its own process: a
// drovik-server with the shipped rules, the identity service, replays verified by its verifier
// processes and rewarded videos checked against the simulated ad network's key, and a
// drovik-server --ad-network confirming videos to it. `drovik --headless --full-flow --seed 7`
// with the ads.network setting plays as a new player: its first board game starts again from
// the server's ticket, its pass is proven by re-play, the stage claim is paid, and the doubled
// reward is paid once, after the network has confirmed the video watched to its end. Closed
// early, the video earns nothing: the network confirmed nothing, so nothing more can be paid.
// The board is the test board of large pieces on both sides (the game's testOnly.board, the
// server's --proof-board), so that the pass comes within seconds of play.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/ad_confirmation.h"
#include "sim/economy/economy.h"
#include "sim/economy/rules.h"
#include "backend/sqlite_storage.h"
#include "protocol/url_encoding.h"
#include "tests/backend/server_process.h"
#include "tests/backend/signed_client.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The network's video length: the desktop's simulated video counts down as long.
constexpr int VIDEO_SECONDS = 5;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CheckedServerFlowTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("drovik-checkedflow-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string source = DROVIK_SOURCE_DIR;
    std::string why;
    ASSERT_TRUE(backend::LoadRules(source + "/backend/rules.json", &rules_, &why)) << why;
    auto key = backend::AdKey::Generate();
    ASSERT_TRUE(key && key->WritePrivate((dir_ / "ad.key").string(), &why) &&
                key->WritePublic((dir_ / "ad.pub").string(), &why))
        << why;
    db_ = (dir_ / "server.sqlite").string();
    server_ = std::make_unique<backend_test::ServerProcess>(
        db_, dir_, "server",
        std::vector<std::string>{"--res", source + "/assets/res", "--rules", source + "/backend/rules.json",
                                 "--identity", source + "/config/drovik.json", "--verify-replays",
                                 "--proof-board", "large-pieces",
                                 "--ad-network-key", (dir_ / "ad.pub").string()});
    ASSERT_GT(server_->port, 0) << server_->Errors();
    network_ = std::make_unique<backend_test::AdNetworkProcess>(dir_, dir_ / "ad.key", Base(), VIDEO_SECONDS);
    ASSERT_GT(network_->port, 0) << ReadFile(network_->err);
  }
  void TearDown() override {
    network_.reset();
    server_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(server_->port); }

  // Plays the full flow, seed 7, as the player of `code` in a fresh data folder; the report, or
  // null when the run failed.
  json Play(const std::string& code, const std::string& name, std::vector<std::string> extra) {
    const std::string base = Base(), report = (dir_ / (name + ".json")).string();
    const fs::path err = dir_ / (name + ".err");
    std::vector<std::string> args = {
        DROVIK_EXE, "--headless", "--full-flow", "--seed", "7", "--data-dir", (dir_ / name).string(),
        "--report", report, "--set", "server.base=" + base, "--set", "resources.base=" + base + "/res",
        "--set", "identityServiceBase=" + base, "--set", "ads.network=" + network_->Url(),
        "--set", "desktopWechat.codeSecret=" + code, "--set", "flow.boardSeconds=20",
        // The board draws only the two kinds below the largest candy, as the server re-plays it,
        // so the pass comes within seconds whatever seed the server's ticket gives the game.
        "--set", "testOnly.board=large-pieces"};
    args.insert(args.end(), extra.begin(), extra.end());
    const int rc = testing_support::RunToEnd(std::move(args), err.string(), 240);
    EXPECT_EQ(rc, 0) << ReadFile(err) << "\nserver:\n" << server_->Errors();
    if (rc != 0) return nullptr;
    return json::parse(ReadFile(report));
  }

  static std::vector<json> Calls(const json& report, const std::string& path) {
    std::vector<json> out;
    for (const json& c : report["calls"])
      if (c["path"] == path) out.push_back(c);
    return out;
  }

  // The player's doubled pass reward for stage 1, asked for by a client of its own.
  static backend_test::Reply AskDoubled(backend_test::SignedClient& c) {
    return c.Get("/pass/reward", {{"passNum", "1"}, {"type", "ad"}});
  }
  static backend::Money Balance(backend_test::SignedClient& c) {
    return static_cast<backend::Money>(c.Get("/account/info").records.value("coinTotal", -1.0));
  }
  // A video watched to its end at the network for `player`, at the doubling's placement.
  json WatchAtTheNetwork(const std::string& player) {
    httplib::Client http("127.0.0.1", network_->port);
    http.set_read_timeout(30, 0);
    auto get = [&](const std::string& path, const protocol::Params& params) {
      auto res = http.Get((path + "?" + protocol::EncodeParams(params)).c_str());
      return res ? json::parse(res->body, nullptr, false) : json();
    };
    json shown = get("/ads/reward/show", {{"user", player}, {"placement", std::string(backend::AD_PLACEMENT_PASS_DOUBLE)}});
    std::this_thread::sleep_for(std::chrono::milliseconds(VIDEO_SECONDS * 1000 + 50));
    return get("/ads/reward/complete", {{"view", shown.value("view", "")}});
  }

  // What the flow's first claim and its doubling pay a new player under the shipped rules.
  backend::Money First() const { return backend::PassReward(rules_, 1, rules_.newPlayerGift, false); }
  backend::Money Doubled() const { return backend::PassReward(rules_, 1, rules_.newPlayerGift + First(), true); }

  fs::path dir_;
  std::string db_;
  backend::EconomyRules rules_;
  std::unique_ptr<backend_test::ServerProcess> server_;
  std::unique_ptr<backend_test::AdNetworkProcess> network_;
};

TEST_F(CheckedServerFlowTest, TheFlowsPassIsProvenAndTheWatchedVideosDoublingIsPaidOnce) {
  const std::string code = "dev-checkedflow-watched-player-0000";
  json r = Play(code, "watched", {});
  ASSERT_FALSE(r.is_null());
  EXPECT_TRUE(r["finished"].get<bool>()) << r["failure"];
  EXPECT_FALSE(r["videoClosedEarly"].get<bool>());
  EXPECT_GE(r["passPhase"]["passesAtEnd"].get<int>(), 1) << "the board made its pass";

  const std::vector<json> rewards = Calls(r, "/pass/reward");
  ASSERT_EQ(rewards.size(), 2u) << r["calls"].dump(1);
  EXPECT_EQ(rewards[0]["step"], "withdrawal: claim a task");
  EXPECT_EQ(rewards[0]["code"], 6000) << "the stage claim rests on the proven pass";
  EXPECT_EQ(rewards[1]["step"], "rewarded video: close");
  EXPECT_EQ(rewards[1]["code"], 6000) << "the doubling rests on the network's confirmation";
  EXPECT_EQ(rewards[0]["amount"], std::to_string(First()));
  EXPECT_EQ(rewards[1]["amount"], std::to_string(Doubled()));
  EXPECT_TRUE(r["balance"]["hudMatchesServer"].get<bool>());

  // Paid once: a second doubling asked for by the player's own client is refused.
  backend_test::SignedClient c(server_->port);
  ASSERT_EQ(c.Login(code).code, 6000);
  const backend::Money balance = Balance(c);
  EXPECT_EQ(balance, rules_.newPlayerGift + First() + Doubled());
  EXPECT_EQ(r["balance"]["creditedThisRun"].get<long long>(), balance);
  EXPECT_NE(AskDoubled(c).code, 6000);
  EXPECT_EQ(Balance(c), balance);
  const std::int64_t player = std::stoll(c.Get("/user/info").records["id"].get<std::string>());

  // The server's own record: the pass it paid for was a big merge proven by re-play.
  server_.reset();
  std::string error;
  auto storage = backend::SqliteStorage::Open(db_, &error);
  ASSERT_TRUE(storage) << error;
  EXPECT_GE(storage->ProvenMerges(player, 0, std::numeric_limits<backend::UnixSeconds>::max()), 1);
  EXPECT_EQ(storage->Totals(player).balance, balance);
}

TEST_F(CheckedServerFlowTest, AVideoClosedEarlyIsConfirmedByNoOneAndPaysNothingMore) {
  const std::string code = "dev-checkedflow-closed-early-000000";
  json r = Play(code, "early", {"--set", "flow.closeVideoEarly=true"});
  ASSERT_FALSE(r.is_null());
  EXPECT_TRUE(r["finished"].get<bool>()) << r["failure"];
  EXPECT_TRUE(r["videoClosedEarly"].get<bool>());
  std::vector<std::string> seen;
  for (const json& v : r["screens"]) seen.push_back(v["screen"]);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "RewardVideo"), seen.end()) << "the video was shown";

  const std::vector<json> rewards = Calls(r, "/pass/reward");
  ASSERT_EQ(rewards.size(), 1u) << "closed early, the game asks for no doubling: " << r["calls"].dump(1);
  EXPECT_EQ(rewards[0]["code"], 6000);
  EXPECT_EQ(rewards[0]["amount"], std::to_string(First()));

  // Nor can the player's own client have it paid: the network confirmed nothing...
  backend_test::SignedClient c(server_->port);
  ASSERT_EQ(c.Login(code).code, 6000);
  const backend::Money balance = Balance(c);
  EXPECT_EQ(balance, rules_.newPlayerGift + First());
  EXPECT_TRUE(r["balance"]["hudMatchesServer"].get<bool>());
  EXPECT_EQ(AskDoubled(c).code, backend::CODE_NO_AD_CONFIRMATION);
  EXPECT_EQ(Balance(c), balance);
  // ... and only that was missing: a video watched to its end pays the doubling.
  const std::string player = c.Get("/user/info").records.value("id", "");
  json watched = WatchAtTheNetwork(player);
  ASSERT_TRUE(watched.value("ok", false)) << watched.dump() << ReadFile(network_->err);
  backend_test::Reply paid = AskDoubled(c);
  EXPECT_EQ(paid.code, 6000) << paid.msg;
  EXPECT_EQ(Balance(c), balance + Doubled());
}

}  // namespace
