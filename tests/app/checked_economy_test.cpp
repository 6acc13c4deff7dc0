// The aiming bot's simulated games against a server with every check on: replays verified by
// the server program's own verifier process, the shipped rules, and rewarded videos paid only
// against the simulated ad network's signed confirmation. A new player's week: every board game
// is played by the aiming bot from a ticket the server gave (on the test board of large pieces,
// which the server re-plays proofs on too), its big merges are proven by re-play before they
// are counted, each task stage is claimed once its proven passes reach it and doubled after a
// video watched to its end at the network. The simulator, pricing the same games, gives the yuan
// a day the server paid.
#include <httplib.h>

#include <algorithm>

#include "app/simulate.h"
#include "backend/ad_confirmation.h"
#include "backend/ad_network.h"
#include "backend/proof_endpoints.h"
#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"
#include "sim/economy/rules.h"
#include "game/server/web_data_manager.h"
#include "protocol/url_encoding.h"
#include "tests/backend/backend_fixture.h"

namespace backend_test {
namespace {

constexpr int WEEK = 7;
constexpr const char* BOARD = "large-pieces";

class CheckedEconomyTest : public BackendTest {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(backend::LoadRules(std::string(DROVIK_SOURCE_DIR) + "/backend/rules.json", &rules, &why)) << why;
    now = rules.DayStart(rules.Day(protocol::UnixSecondsNow())) + 3600;
    networkKey = backend::AdKey::Generate();
    ASSERT_TRUE(networkKey);
    serverKey = networkKey->PublicOnly();
    backend::ProofWorkerOptions proofOptions;
    proofOptions.exe = DROVIK_SERVER_EXE;
    proofOptions.args = {"--proof-board", BOARD};
    proofOptions.workers = 1;
    proofs = std::make_unique<backend::ProofWorkerPool>(proofOptions);
    backend::ServerConfig config;
    config.proofs = proofs.get();
    config.adNetworkKey = serverKey.get();
    StartServer(config, rules);
    backend::AdNetworkConfig net;
    net.callbackBase = "http://127.0.0.1:" + std::to_string(server->Port());
    net.clock = [this] { return now.load(); };
    network = std::make_unique<backend::AdNetwork>(*networkKey, net);
    ASSERT_TRUE(network->Bind(&why)) << why;
    network->Start();
  }
  void TearDown() override {
    network.reset();
    BackendTest::TearDown();  // the server before the verifier it asks
    proofs.reset();
  }

  // A board game of the aiming bot from the server's ticket, proven there; as the simulator
  // reports games. Its proof's answer is checked.
  app::GameResult PlayProven(SignedClient& c) {
    app::GameResult g;
    Reply t = c.Get("/replay/ticket");
    EXPECT_EQ(t.code, protocol::kCodeSuccess) << t.msg;
    if (t.code != protocol::kCodeSuccess) return g;
    g.seed = t.records["seed"].get<std::uint64_t>();
    std::vector<int> frames;
    const std::string log = backend::RecordBoardGame(g.seed, BOARD, 15, false, &frames, app::BotAim::SameKind);
    int lines = 0;
    for (std::size_t at = 0; (at = log.find("{\"dt\":", at)) != std::string::npos; ++at) ++lines;
    g.length = lines / 60.0;
    g.bigMerges = static_cast<int>(frames.size());
    for (int f : frames) g.bigMergeTimes.push_back(f / 60.0);
    if (frames.empty()) return g;
    nlohmann::json claims = nlohmann::json::array();
    for (int f : frames) claims.push_back({{"f", f}, {"kind", std::string(backend::BIG_MERGE_KIND)}});
    const std::string body =
        nlohmann::json{{"drovik_proof", 1}, {"ticket", t.records.value("ticket", "")}, {"claims", claims}}.dump() +
        "\n" + log;
    Reply proof = c.Post(std::string(backend::kProofPath), {},
                         Forge().Body(body).ContentType(std::string(backend::PROOF_CONTENT_TYPE)));
    EXPECT_EQ(proof.code, protocol::kCodeSuccess) << "seed " << g.seed << ": " << proof.msg;
    EXPECT_EQ(proof.records.value("added", -1), g.bigMerges);
    return g;
  }

  // A video at the doubling's placement, watched to its end by the network's clock.
  bool WatchVideo(const std::string& player) {
    httplib::Client http("127.0.0.1", network->Port());
    auto get = [&](std::string_view path, const protocol::Params& params) {
      auto res = http.Get((std::string(path) + "?" + protocol::EncodeParams(params)).c_str());
      return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    };
    nlohmann::json shown =
        get(backend::kAdShowPath, {{"user", player}, {"placement", std::string(backend::AD_PLACEMENT_PASS_DOUBLE)}});
    now += shown.value("seconds", 0);
    return get(backend::kAdCompletePath, {{"view", shown.value("view", "")}}).value("ok", false);
  }

  backend::EconomyRules rules;
  std::unique_ptr<backend::AdKey> networkKey, serverKey;
  std::unique_ptr<backend::ProofWorkerPool> proofs;
  std::unique_ptr<backend::AdNetwork> network;
};

TEST_F(CheckedEconomyTest, TheAimingBotsWeekIsProvenAndPaidWhatTheSimulatorSays) {
  const double minutes = 0.5;
  const std::vector<int> stages = app::TaskStages();
  ASSERT_FALSE(stages.empty());
  const std::string code = "checked-economy-same-kind";
  SignedClient c = LoggedIn(code);
  const std::string player = c.Get("/user/info").records.value("id", "");
  ASSERT_EQ(c.Get("/gift/newPlayer").code, protocol::kCodeSuccess);
  // The games are the ones the server's tickets seeded, so the simulator prices them afterwards,
  // in the order played (it takes them in turn as the week below does).
  WebDataManager::InstallLoginOnGameStart(false);
  std::vector<app::GameResult> games;
  std::size_t nextStage = 0;
  int passes = 0, videos = 0;
  for (int day = 1; day <= WEEK; ++day) {
    if (day > 1) ASSERT_EQ(c.Login(code).code, protocol::kCodeSuccess);  // a day's launch
    double played = 0;
    int creditsToday = 0;
    while (played < minutes * 60) {
      games.push_back(PlayProven(c));
      const app::GameResult& g = games.back();
      for (std::size_t b = 0; b < g.bigMergeTimes.size(); ++b) {
        ASSERT_EQ(c.Get("/pass/add/num").code, protocol::kCodeSuccess);
        ++passes;
        while (nextStage < stages.size() && stages[nextStage] <= passes && creditsToday + 2 <= rules.passRewardDailyCap) {
          const std::string stage = std::to_string(stages[nextStage++]);
          Reply plain = c.Get("/pass/reward", {{"passNum", stage}});
          ASSERT_EQ(plain.code, protocol::kCodeSuccess) << "stage " << stage << ": " << plain.msg;
          EXPECT_EQ(c.Get("/pass/reward", {{"passNum", stage}, {"type", "ad"}}).code, backend::CODE_NO_AD_CONFIRMATION)
              << "no video watched yet";
          ASSERT_TRUE(WatchVideo(player));
          ++videos;
          Reply doubled = c.Get("/pass/reward", {{"passNum", stage}, {"type", "ad"}});
          ASSERT_EQ(doubled.code, protocol::kCodeSuccess) << "stage " << stage << ": " << doubled.msg;
          creditsToday += 2;
        }
      }
      played += g.length;
    }
    now += 86400;
  }
  WebDataManager::InstallLoginOnGameStart(true);
  const backend::Money paid = static_cast<backend::Money>(c.Get("/account/info").records.value("coinTotal", -1.0));
  ASSERT_GT(passes, 0) << "games with passes to price";
  EXPECT_GT(videos, 0);

  const nlohmann::json simulated = app::PlayerEconomy(games, rules, stages, minutes);
  EXPECT_GT(simulated.value("tasksClaimed", 0), 0);
  EXPECT_DOUBLE_EQ(double(paid) / rules.rate / WEEK, simulated.value("yuanPerDayFirstWeek", -1.0))
      << simulated.dump() << ": the server paid " << paid << " coins in the week";
}

}  // namespace
}  // namespace backend_test
