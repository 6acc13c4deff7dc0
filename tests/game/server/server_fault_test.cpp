// The game scene through a server that fails on purpose. Each case plays a
// round with good replies, a round through the fault, and a round with good
// replies again: login, the four profile calls, a big merge on the board with
// its pass calls and rewards, a task claim and a progress save. Through the
// fault the frames keep stepping, the HUD keeps what it showed, the local
// progress keeps every change and nothing the broken replies said is taken;
// the next good round brings the server's copy and the HUD up to date.
#include <sstream>
#include <string>

#include "tests/game/server/reference_server_fixture.h"
#include "game/ui/screens/screen_text.h"

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/settings.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/screen.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_manager.h"
#include "game/server/net_url.h"
#include "protocol/clock.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"
#include "tests/game/server/fault_server.h"

namespace facadetest {
namespace {

using servertest::Fault;
using servertest::FaultServer;

constexpr float DT = 1.f / 60.f;
constexpr int GAME_SCENE = 1;
// Short enough for a slow reply to be given up quickly, long enough for a
// busy machine to answer a good one.
constexpr double CLIENT_TIMEOUT = 0.5;

struct FaultCase {
  Fault fault;
  bool realReplies;  // the fault keeps the server's own answer (only a header is off)
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << servertest::FaultName(c.fault); }

Quorbex::GameManager* gm() { return Quorbex::GameManager::Instance(); }
// The board's HUD, which the game opens with each new board.
GameMainView* HudView() { return UIManager::Instance()->GetView<GameMainView>(UIType::Game_Main_View); }

class ServerFaultTest : public ReferenceServerTest, public ::testing::WithParamInterface<FaultCase> {
protected:
  void SetUp() override {
    ReferenceServerTest::SetUp();
    if (HasFatalFailure()) return;
    engine::Settings::Set("server.timeout", CLIENT_TIMEOUT);
    WebRequest::Reset();
    const std::string backendUrl = globalData::formalUrl;
    faults_ = std::make_unique<FaultServer>(std::stoi(backendUrl.substr(backendUrl.rfind(':') + 1)));
    globalData::formalUrl = faults_->Url();
    engine::Screen::SetResolution(450, 800);
    ASSERT_TRUE(engine::SceneManager::LoadScene(GAME_SCENE));
    Step(2);
    ASSERT_NE(gm(), nullptr);
    ASSERT_TRUE(HudView());
  }
  void TearDown() override {
    engine::Engine::Reset();
    faults_.reset();
    engine::Settings::Set("server.timeout", engine::HttpRequest::DEFAULT_TIMEOUT_SECONDS);
    ReferenceServerTest::TearDown();
  }

  static void Step(int frames) {
    for (int i = 0; i < frames; ++i) engine::Engine::Step(DT);
  }

  // Two of the second-largest pieces meet; the largest one they make counts a
  // pass (and from the fifth pass of the day an eightieth one) through the facade.
  void BigMerge() {
    using Quorbex::FruitSeriesType;
    auto* fm = gm()->m_FruitManager.get();
    auto* anchor = fm->m_SpawnFruitPosTrans.get();
    Quorbex::Fruit* lower = fm->SpawnFruit(FruitSeriesType::SoftCandy9, {0, -4.f, 0}, anchor, false);
    Quorbex::Fruit* upper = fm->SpawnFruit(FruitSeriesType::SoftCandy9, {0, -4.f, 0}, anchor, false);
    ASSERT_TRUE(lower && upper);
    lower->EnableFruit();
    lower->m_Rigidbody2D()->SetBodyType(engine::RigidbodyType2D::Static);
    upper->EnableFruit();
    upper->transform()->SetPosition({0, -4.f + lower->GetTopmostPoint().y + upper->GetTopmostPoint().y + 0.005f, 0});
    const int before = facade()->RequestsInFlight();
    bool called = false;
    for (int i = 0; i < 240 && !called; ++i) {
      Step(1);
      called = facade()->RequestsInFlight() > before;
    }
    ASSERT_TRUE(called) << "the big merge made no pass call";
  }

  // One round of play against whatever the server answers; `round` marks
  // the task claimed and the level reached, so each round's progress differs.
  void PlayRound(int round) {
    facade()->WxLogin("dev-faults-player");
    Settle();
    BigMerge();
    facade()->GetPassReward(data()->CurLevel, false);
    facade()->GetPassRedEnvelope(false);
    Settle();
    // A task claimed, then a merge reward counted: each saved at once.
    data()->TaskCollection.push_back(round);
    data()->SaveUserContent1();
    Settle();
    data()->SingleSyntheticReward += 1;
    data()->SaveUserContent1();
    Settle();
    // The four profile calls last, so the round ends on what the server holds.
    facade()->GetUserInfo();
    facade()->GetUserContentInfo();
    facade()->GetUserAccountInfo();
    facade()->GetPassNum();
    Settle();
    Step(10);
    HudView()->Refresh();
  }

  // What the HUD shows.
  static std::string Hud() {
    GameMainView* hud = HudView();
    return "balance=" + hud->cashBalanceText->text() + " envelope=" + hud->redEnvelopeBalanceText->text() +
           " bigMerges=" + hud->allBigSynthesisNumText->text() + " popup=" + hud->cashBalancePopupText->text();
  }
  // What the replies put into the player state.
  static std::string FromServer() {
    const UserData& u = *data();
    std::ostringstream out;
    out << "id=" << u.UserUniqueID << " name=" << u.userName << " coins=" << u.userCoinsNum
        << " passes=" << u.PassNumToday << " eightieth=" << u.EightiethNum
        << " envelope=" << u.RedPacketAmount.value_or("-") << " reward=" << u.PassRewardAmount.value_or("-");
    return out.str();
  }
  static std::string Credentials() {
    return engine::PreferenceStore::GetProtectedString("WXToken") + "|" +
           engine::PreferenceStore::GetProtectedString("tttk");
  }
  static std::string ServerTime() {
    const WebRequest* w = WebRequest::inst();
    return w->hasAssignServerTime ? w->serverTime.ToString() : "none";
  }

  std::unique_ptr<FaultServer> faults_;
};

TEST_P(ServerFaultTest, TheGameGoesOnAndAGoodReplyBringsEverythingBack) {
  const FaultCase& c = GetParam();
  PlayRound(1);
  ASSERT_FALSE(data()->UserUniqueID.empty()) << "the good round did not log in";
  ASSERT_EQ(storage->Slots(Player())[0], data()->UserSaveDocument()) << "the good round's save did not land";
  const std::string hud = Hud(), fromServer = FromServer(), credentials = Credentials(), time = ServerTime();
  ASSERT_NE(time, "none");
  const std::string savedBefore = storage->Slots(Player())[0];

  faults_->Set(c.fault);
  const int frames = engine::Time::frameCount();
  PlayRound(2);
  EXPECT_GT(engine::Time::frameCount(), frames);
  EXPECT_NE(gm(), nullptr) << "the board is gone";
  EXPECT_EQ(ServerTime(), time) << "no good \"Date\" came, so the server time stays";
  // The local progress keeps both changes of the round whatever the replies said.
  EXPECT_EQ(data()->TaskCollection, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(data()->SingleSyntheticReward, 2);
  EXPECT_EQ(data()->CurLevel, data()->AllBigSynthesisNum + 1) << "the level is the pass count last read";
  if (c.realReplies) {
    EXPECT_EQ(faults_->Faulted(), 0);
    EXPECT_EQ(storage->Slots(Player())[0], data()->UserSaveDocument()) << "the real replies still save";
  } else {
    EXPECT_GT(faults_->Faulted(), 0);
    EXPECT_EQ(Credentials(), credentials) << "the stored token or key changed";
    // A call that got through on a retry may have credited the player; the balance is then read
    // again. So the HUD and the player state hold what they held, or the server's own balance.
    const std::string serverCoins = "coins=" + std::to_string(storage->Totals(Player()).balance);
    auto withoutCoins = [](std::string s) {
      const size_t at = s.find(" coins="), end = s.find(' ', at + 1);
      return s.erase(at, end - at);
    };
    EXPECT_EQ(withoutCoins(FromServer()), withoutCoins(fromServer)) << "the player state took something a broken reply said";
    EXPECT_TRUE(FromServer() == fromServer || FromServer().find(serverCoins + " ") != std::string::npos) << FromServer();
    const std::string serverHud = Hud().substr(0, Hud().find(" envelope="));
    EXPECT_TRUE(Hud() == hud || serverHud == "balance=" + screens::Yuan(storage->Totals(Player()).balance))
        << "the HUD shows something a broken reply said: " << Hud();
    EXPECT_EQ(storage->Slots(Player())[0], savedBefore);
  }

  faults_->Clear();
  PlayRound(3);
  EXPECT_EQ(data()->TaskCollection, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(data()->SingleSyntheticReward, 3);
  EXPECT_EQ(data()->CurLevel, storage->TotalPasses(Player()) + 1) << "the server's pass count wins";
  EXPECT_EQ(storage->Slots(Player())[0], data()->UserSaveDocument()) << "the progress of every round is on the server";
  const auto profile = storage->Profile(Player());
  ASSERT_TRUE(profile);
  EXPECT_EQ(data()->userName, profile->nickname);
  EXPECT_EQ(data()->userCoinsNum, float(storage->Totals(Player()).balance));
  EXPECT_GT(data()->PassNumToday, 0);
  EXPECT_EQ(data()->PassNumToday, storage->PassCount(Player(), backend::EconomyRules().Day(protocol::UnixSecondsNow())));
  EXPECT_TRUE(DateTime::TryParse(WebRequest::ResponseHeaderTime)) << WebRequest::ResponseHeaderTime;
  EXPECT_EQ(WebRequest::inst()->retryTimes, 2) << "the retry budget is back";

  // A fresh start of the game, then two credits: the HUD ends on the server's balance.
  const std::string recovered = FromServer();
  *data() = UserData();
  LogIn("dev-faults-player");
  EXPECT_EQ(FromServer().substr(0, FromServer().find(" passes=")), recovered.substr(0, recovered.find(" passes=")));
  facade()->GetPassReward(data()->CurLevel, false);
  facade()->GetPassRedEnvelope(false);
  Settle();
  HudView()->Refresh();
  Step(60);  // the count up to the new balance
  EXPECT_EQ(data()->userCoinsNum, float(storage->Totals(Player()).balance)) << "read again after each credit";
  EXPECT_EQ(HudView()->cashBalanceText->text(), screens::Yuan(storage->Totals(Player()).balance));
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerFaultTest,
                         ::testing::Values(FaultCase{Fault::Status500, false}, FaultCase{Fault::Status404, false},
                                           FaultCase{Fault::NotJson, false}, FaultCase{Fault::EmptyBody, false},
                                           FaultCase{Fault::Slow, false}, FaultCase{Fault::Closed, false},
                                           FaultCase{Fault::WrongDate, true}, FaultCase{Fault::NoDate, true},
                                           FaultCase{Fault::Oversized, false}, FaultCase{Fault::UnknownCode, false}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(servertest::FaultName(info.param.fault));
                         });

}  // namespace
}  // namespace facadetest
