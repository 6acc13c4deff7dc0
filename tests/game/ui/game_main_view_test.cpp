// The HUD built from its packed template: texts and badges from the player
// state, popups, the merge icon, the marquee and the buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/server/user_data.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"
#include "game/ui/screens/game_over_view.h"
#include "tests/support/fixtures.h"

namespace {

using engine::LogType;
using testsupport::LogRecorder;

class HudTest : public testsupport::EngineTest {
protected:
  // UserData is a singleton that outlives a test, so it goes back to defaults before and after
  // each one; otherwise the balance or names of one test would show in the next.
  void SetUp() override {
    testsupport::EngineTest::SetUp();
    *UserData::inst() = UserData{};
  }
  void TearDown() override {
    testsupport::EngineTest::TearDown();
    *UserData::inst() = UserData{};
  }
  GameMainView* OpenHud() { return UIManager::Instance()->ShowView<GameMainView>(UIType::Game_Main_View); }
  static bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }
};

// ---- balance, badge and popups ----

// Balances are coins (1/10000 yuan) and show in yuan; the first withdrawal is
// the server's smallest option (0.3 yuan until the options are read), the days
// seven of five big merges each.
struct BalanceCase {
  std::string name;
  float coins;
  int eightieth;
  int passesToday;
  bool badge;
  bool reached;        // redEnvelopeBalanceObj shown, Obj1 hidden
  std::string yuan;    // both balance texts
  bool firstPopup;
  bool secondPopup;
  std::string firstText;   // checked when firstPopup
  std::string secondText;  // checked when secondPopup
};

void PrintTo(const BalanceCase& c, std::ostream* os) { *os << c.name; }

// n is the yuan still missing up to the first withdrawal, first that withdrawal. At 1250 coins of
// 3000 the balance 0.125 is shown rounded down as 0.12 and the missing 0.175 rounded up as 0.18;
// at 2999 coins the one missing coin still shows as 0.01.
std::string Earn(const std::string& n, const std::string& first = "0.3") {
  return "再赚<color=#FFE340>" + n + "</color>元可提现<color=#FFE340>" + first + "元</color>";
}
// n is the number of big merges left: seven days of five, less five for each day done and less
// today's merges. Two days done leave 7 * 5 - 2 * 5 = 25; six days and three merges today leave 5
// - 3 = 2. With six days and five merges today, today is already one of the six, so a whole day of
// 5 is left.
std::string Merge(const std::string& n) { return "再合<color=#FFE340>" + n + "</color>个"; }

class HudBalanceTest : public HudTest, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(HudBalanceTest, RefreshShowsTheBalance) {
  const BalanceCase& c = GetParam();
  UserData::inst()->userCoinsNum = c.coins;
  UserData::inst()->EightiethNum = c.eightieth;
  UserData::inst()->PassNumToday = c.passesToday;
  UserData::inst()->UserLevel = 37;
  GameMainView* hud = OpenHud();  // activation refreshes
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(Shown(hud->userLevelObj), c.badge);
  if (c.badge) {
    EXPECT_EQ(hud->userLevelText->text(), "37");
  }
  EXPECT_EQ(Shown(hud->redEnvelopeBalanceObj), c.reached);
  EXPECT_EQ(Shown(hud->redEnvelopeBalanceObj1), !c.reached);
  EXPECT_EQ(hud->redEnvelopeBalanceText->text(), c.yuan);
  EXPECT_EQ(hud->cashBalanceText->text(), c.yuan);
  EXPECT_EQ(Shown(hud->cashBalancePopupObj), c.firstPopup);
  EXPECT_EQ(Shown(hud->cashBalancePopupObj1), c.secondPopup);
  // An empty text skips the comparison: in the badge case the popups keep what the template gives
  // them.
  if (c.firstPopup && !c.firstText.empty()) {
    EXPECT_EQ(hud->cashBalancePopupText->text(), c.firstText);
  }
  if (c.secondPopup && !c.secondText.empty()) {
    EXPECT_EQ(hud->cashBalancePopupText1->text(), c.secondText);
  }
}

// The second popup needs the balance to reach the first withdrawal, here 3000 coins, and the badge
// needs seven days on top of that. The cases sit on the edges: 2999 against 3000 coins, six days
// against seven. 123456789 coins are 12345.6789 yuan and lose the last two digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, HudBalanceTest,
    ::testing::Values(
        BalanceCase{"Zero", 0.f, 0, 0, false, false, "0", true, false, Earn("0.3"), ""},
        BalanceCase{"OneCoinShortIsAFenToEarn", 2999.f, 0, 0, false, false, "0.29", true, false, Earn("0.01"), ""},
        BalanceCase{"HalfAFenShowsRoundedDown", 1250.f, 0, 0, false, false, "0.12", true, false, Earn("0.18"), ""},
        BalanceCase{"ExactlyTheFirstWithdrawal", 3000.f, 2, 0, false, true, "0.3", false, true, "", Merge("25")},
        BalanceCase{"TodayPartlyMerged", 3500.f, 6, 3, false, true, "0.35", false, true, "", Merge("2")},
        BalanceCase{"TodayCountedAlready", 5000.f, 6, 5, false, true, "0.5", false, true, "", Merge("5")},
        BalanceCase{"BalanceAndDaysShowTheLevel", 3000.f, 7, 0, true, true, "0.3", true, false, "", ""},  // popups as the template has them
        BalanceCase{"LargeBalanceInYuan", 123456789.f, 0, 0, false, true, "12345.67", false, true, "", Merge("35")}),
    [](const auto& info) { return info.param.name; });

TEST_F(HudTest, TheFirstWithdrawalIsTheServersSmallestOption) {
  // The smaller option stands second, so taking the first entry would fail. 4000 coins are past
  // the default 3000 but short of 5000, hence an unreached balance with 0.1 yuan to earn.
  UserData::inst()->WithdrawOptions = {{"cash1", "1元", "10000"}, {"cash05", "0.5元", "5000"}};
  UserData::inst()->userCoinsNum = 4000.f;
  GameMainView* hud = OpenHud();
  EXPECT_FALSE(Shown(hud->redEnvelopeBalanceObj));
  EXPECT_EQ(hud->cashBalancePopupText->text(), Earn("0.1", "0.5"));
}

TEST_F(HudTest, ANewBalanceCountsUpToWhatTheServerHolds) {
  UserData::inst()->userCoinsNum = 500.f;
  GameMainView* hud = OpenHud();
  EXPECT_EQ(hud->cashBalanceText->text(), "0.05") << "the first balance shows at once";
  UserData::inst()->userCoinsNum = 2500.f;
  // Refresh takes the new balance as the target of the count; the frames after it move the shown
  // value.
  hud->Refresh();
  std::vector<float> shown;
  // One second at sixty frames. ShownCoins is read after each frame: it must have moved after the
  // first, still be short after the eleventh, never fall, and end exactly on 2500 rather than near
  // it.
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    shown.push_back(hud->ShownCoins());
  }
  EXPECT_GT(shown.front(), 500.f);
  EXPECT_LT(shown[10], 2500.f) << "a count, not a jump";
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]);
  EXPECT_EQ(shown.back(), 2500.f);
  EXPECT_EQ(hud->cashBalanceText->text(), "0.25");
  EXPECT_EQ(hud->redEnvelopeBalanceText->text(), "0.25");
}

// With the balance and the days there, the level badge shows and the popups
// keep the state the previous refresh left.
struct KeepCase {
  std::string name;
  float coinsBefore;
  int daysBefore;
  bool firstPopup;
  bool secondPopup;
  std::string keptText;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class HudKeepsPopupsTest : public HudTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(HudKeepsPopupsTest, BadgeShowsAndPopupsStay) {
  const KeepCase& c = GetParam();
  UserData::inst()->userCoinsNum = c.coinsBefore;
  UserData::inst()->EightiethNum = c.daysBefore;
  GameMainView* hud = OpenHud();
  // Now balance and days are both reached, so there is nothing left to earn or to merge. The
  // popups must stay as the opening refresh left them, with their old text.
  UserData::inst()->userCoinsNum = 5000.f;
  UserData::inst()->EightiethNum = 7;
  UserData::inst()->UserLevel = 40;
  hud->Refresh();
  EXPECT_TRUE(Shown(hud->userLevelObj));
  EXPECT_EQ(hud->userLevelText->text(), "40");
  EXPECT_EQ(Shown(hud->cashBalancePopupObj), c.firstPopup);
  EXPECT_EQ(Shown(hud->cashBalancePopupObj1), c.secondPopup);
  const auto& text = c.firstPopup ? hud->cashBalancePopupText : hud->cashBalancePopupText1;
  EXPECT_EQ(text->text(), c.keptText);
}

// With no coins the opening refresh shows 0.3 yuan to earn; with 3000 coins and one day done it
// shows 6 * 5 = 30 merges to go.
INSTANTIATE_TEST_SUITE_P(Cases, HudKeepsPopupsTest,
                         ::testing::Values(KeepCase{"AfterTheFirstPopup", 0.f, 0, true, false, Earn("0.3")},
                                           KeepCase{"AfterTheSecondPopup", 3000.f, 1, false, true, Merge("30")}),
                         [](const auto& info) { return info.param.name; });

TEST_F(HudTest, CountsOfBigMergesAreShownAtTheNextActivationOnly) {
  UserData::inst()->AllBigSynthesisNum = 7;
  GameMainView* hud = OpenHud();
  EXPECT_EQ(hud->allBigSynthesisNumText->text(), "7");
  UserData::inst()->AllBigSynthesisNum = 8;
  // Time alone must not bring the new count onto the screen; the second OpenHud does, through
  // activation of the same object.
  Frames(2);
  EXPECT_EQ(hud->allBigSynthesisNumText->text(), "7");
  EXPECT_EQ(OpenHud(), hud) << "reopening reuses the HUD";
  EXPECT_EQ(hud->allBigSynthesisNumText->text(), "8");
}

// ---- merge rewards ----

TEST_F(HudTest, MultipleSyntheticRewardsOpensThePopupTwiceInThree) {
  GameMainView* hud = OpenHud();
  // Two calls open the popup and the third plays the interstitial instead. Six calls go round
  // twice, which shows that the counter starts again, and the check after the loop finds it at 0.
  const std::vector<bool> opensPopup = {true, true, false, true, true, false};
  for (size_t call = 0; call < opensPopup.size(); ++call) {
    LogRecorder log;
    // A popup left from the call before would make GetView succeed on its own, so each round
    // starts with it closed.
    UIManager::Instance()->CloseView(UIType::Game_Red_Envelope_View, true, UIViewAniType::None);
    hud->MultipleSyntheticRewards();
    EXPECT_EQ(UIManager::Instance()->GetView<BaseView>(UIType::Game_Red_Envelope_View) != nullptr, opensPopup[call])
        << "call " << call + 1;
    EXPECT_EQ(log.Contains("播放插屏广告"), !opensPopup[call]) << "call " << call + 1;
    EXPECT_EQ(log.Count(LogType::Error), 0) << "call " << call + 1 << ": the interstitial's line is an ordinary one";
  }
  EXPECT_EQ(hud->m_MultipleSynthetic, 0);
}

TEST_F(HudTest, SingleSyntheticRewardsPlacesTheIconAtTheMergePointThenFliesIt) {
  GameMainView* hud = OpenHud();
  UIManager* m = UIManager::Instance();
  ASSERT_NE(m->_fixedLayer, nullptr);
  ASSERT_FALSE(hud->redEnvelopeFlyIcon->gameObject()->activeSelf());

  const engine::Vector2 point{-210.f, 340.f};
  hud->SingleSyntheticRewards(point);
  EXPECT_TRUE(hud->redEnvelopeFlyIcon->gameObject()->activeSelf());
  // The point is in the local space of the fixed layer, while position() is in world space, so it
  // is converted back before comparing.
  engine::Vector3 local = m->_fixedLayer->InverseTransformPoint(hud->redEnvelopeFlyIcon->position());
  EXPECT_NEAR(local.x, point.x, 1e-2f);
  EXPECT_NEAR(local.y, point.y, 1e-2f);

  // It reaches the balance and hides after one second.
  Frames(30);
  EXPECT_TRUE(hud->redEnvelopeFlyIcon->gameObject()->activeSelf());
  // 30 + 31 = 61 frames, one more than the second of flight takes at sixty frames.
  Frames(31);
  EXPECT_FALSE(hud->redEnvelopeFlyIcon->gameObject()->activeSelf());
  EXPECT_LT(engine::Vector3::Distance(hud->redEnvelopeFlyIcon->position(), hud->redEnvelopeFlyPos->position()), 1e-3f);

  // A later merge shows it again at its own point.
  hud->SingleSyntheticRewards({0.f, 0.f});
  EXPECT_TRUE(hud->redEnvelopeFlyIcon->gameObject()->activeSelf());
  local = m->_fixedLayer->InverseTransformPoint(hud->redEnvelopeFlyIcon->position());
  EXPECT_NEAR(local.x, 0.f, 1e-2f);
  EXPECT_NEAR(local.y, 0.f, 1e-2f);
}

// ---- marquee ----

TEST_F(HudTest, MarqueeWithoutNamesStaysHiddenAndTheHudKeepsWorking) {
  LogRecorder log;
  GameMainView* hud = OpenHud();
  Frames(60 * 10);
  EXPECT_FALSE(Shown(hud->marqueeObj));
  EXPECT_EQ(hud->text1->text(), "");
  EXPECT_EQ(hud->text2->text(), "");
  EXPECT_EQ(hud->text3->text(), "");
  EXPECT_EQ(log.Count(LogType::Exception), 0);
  EXPECT_EQ(log.Count(LogType::Error), 0);
  hud->SingleSyntheticRewards({1.f, 2.f});
  EXPECT_TRUE(hud->redEnvelopeFlyIcon->gameObject()->activeSelf());
}

TEST_F(HudTest, MarqueeWithOneNameShowsItMaskedInEveryRow) {
  UserData::inst()->OtherUserList = {{"李小明", ""}};
  GameMainView* hud = OpenHud();
  // The name keeps its first and last characters: 李小明 becomes 李*明.
  const std::string line = "<color=#FFE340>李*明</color>成功提现<color=#FF3232>1288</color>元";
  EXPECT_TRUE(Shown(hud->marqueeObj));
  EXPECT_EQ(hud->text2->text(), line) << "the first step runs while the HUD is made";
  // One slide of moveSpeed seconds: the first row leaves, the second is in view.
  Frames(61);
  // The rows stand 127 apart, so after one slide they are at 127, 0 and -127 from the first to the
  // third.
  EXPECT_NEAR(hud->rectTransform->localPosition().y, 127.f, 1e-3f);
  EXPECT_NEAR(hud->rectTransform1->localPosition().y, 0.f, 1e-3f);
  EXPECT_NEAR(hud->rectTransform2->localPosition().y, -127.f, 1e-3f);
  EXPECT_NEAR(hud->rectTransform1->localPosition().x, -1.f, 1e-3f);
  // Enough further slides for the first and third rows to be filled as well. With a single name
  // the index has to come back to 0 each time.
  Frames(60 * 6 + 2);
  EXPECT_EQ(hud->text1->text(), line);
  EXPECT_EQ(hud->text3->text(), line);
  EXPECT_EQ(hud->m_RanDomName, 0);
}

TEST_F(HudTest, MarqueeStandsStillAfterTheHudIsReopened) {
  UserData::inst()->OtherUserList = {{"李小明", ""}};
  GameMainView* hud = OpenHud();
  Frames(2);
  UIManager::Instance()->CloseView(hud->GetViewID(), UIViewAniType::None);
  ASSERT_EQ(OpenHud(), hud);
  Frames(70);  // the slide already under way ends
  // Sampled after 70 frames: a slide takes 60, so one begun before the close is over and cannot be
  // taken for a marquee that still runs.
  engine::Vector3 before = hud->rectTransform1->localPosition();
  Frames(60 * 8);
  EXPECT_EQ(hud->rectTransform1->localPosition(), before);
  // The third row was not reached before the close, so an empty text shows that no further step
  // filled it; in the test above less time is enough to do so.
  EXPECT_EQ(hud->text3->text(), "");
}

// ---- buttons and the template ----

TEST_F(HudTest, BigMergePopupOpensAndCloses) {
  GameMainView* hud = OpenHud();
  EXPECT_FALSE(Shown(hud->synthesisPopupObj));
  hud->allBigSynthesisNumBtn->Press();
  EXPECT_TRUE(Shown(hud->synthesisPopupObj));
  hud->closeSynthesisPopupBtn->Press();
  EXPECT_FALSE(Shown(hud->synthesisPopupObj));
}

struct ButtonCase {
  std::string name;
  // A pointer to member, so one test body can press a different button of the HUD in each case.
  engine::Ref<engine::Button> GameMainView::*button;
  UIType screen;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class HudButtonTest : public HudTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(HudButtonTest, OpensItsScreen) {
  GameMainView* hud = OpenHud();
  LogRecorder log;
  ((*hud).*(GetParam().button))->Press();
  // The screen opens over the HUD.
  EXPECT_EQ(log.Count(LogType::Error), 0);
  BaseView* top = UIManager::Instance()->GetTopView();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetUIType(), GetParam().screen);
  EXPECT_EQ(UIManager::Instance()->GetView<GameMainView>(UIType::Game_Main_View), hud);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, HudButtonTest,
    ::testing::Values(ButtonCase{"User", &GameMainView::userBtn, UIType::Game_User_View},
                      ButtonCase{"RedEnvelope", &GameMainView::redEnvelopeBalanceBtn,
                                 UIType::Game_Withdraw_Red_Envelope},
                      ButtonCase{"Cash", &GameMainView::cashBalanceBtn, UIType::Game_Cash_View}),
    [](const auto& info) { return info.param.name; });

TEST_F(HudTest, TemplateHoldsWhatTheBoardLooksUp) {
  GameMainView* hud = OpenHud();
  UIManager* m = UIManager::Instance();
  EXPECT_EQ(hud->transform()->parent(), m->_fixedLayer);
  EXPECT_EQ(m->_fixedLayer->gameObject()->name, "FixedCanvas");
  ASSERT_NE(m->_uiCamera, nullptr);
  engine::Transform* big = hud->transform()->Find("SoftCandyBig");
  ASSERT_NE(big, nullptr);
  EXPECT_NE(big->gameObject()->GetComponent<engine::Image>(), nullptr);
  // The object is hidden in the template, and Find still has to return it.
  EXPECT_FALSE(big->gameObject()->activeSelf());
  engine::Transform* icon = hud->transform()->Find("CandyCount/WatermelonIcon");
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon->gameObject()->GetComponent<engine::Image>(), nullptr);
  // The marquee tests count frames on this value: one second a slide, sixty frames.
  EXPECT_EQ(hud->moveSpeed, 1.f);
}

// ---- game over ----

TEST_F(HudTest, PlayAgainParksTheScreenAndReloadsTheActiveScene) {
  ASSERT_TRUE(engine::SceneManager::LoadScene("HudDemo"));
  Frames(2);
  ASSERT_EQ(engine::SceneManager::GetActiveScene().name, "HudDemo");
  // The test does not open the HUD here: loading the scene did.
  GameMainView* hud = UIManager::Instance()->GetView<GameMainView>(UIType::Game_Main_View);
  ASSERT_NE(hud, nullptr);
  engine::GameObject* demo = engine::GameObject::Find("HudDemo");
  ASSERT_NE(demo, nullptr);
  // The id is copied because the object goes away with the old scene, and the pointer must not be
  // used after the reload.
  int demoId = demo->GetInstanceID();

  auto* over = UIManager::Instance()->ShowView<GameOverView>(UIType::Game_Over_View);
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->transform()->parent(), UIManager::Instance()->GetChildLayer(UILayer::Window));
  over->playAgainBtn->Press();
  // The manager no longer lists the screen, but the object lives on inactive. That keeps over
  // valid, and the last check gets the same pointer back.
  EXPECT_EQ(UIManager::Instance()->GetView<GameOverView>(UIType::Game_Over_View), nullptr);
  EXPECT_FALSE(over->gameObject()->activeSelf());
  Frames(2);
  engine::GameObject* again = engine::GameObject::Find("HudDemo");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetInstanceID(), demoId) << "the scene was loaded afresh";
  EXPECT_EQ(UIManager::Instance()->GetView<GameMainView>(UIType::Game_Main_View), hud) << "the HUD survives";
  EXPECT_EQ(UIManager::Instance()->ShowView<GameOverView>(UIType::Game_Over_View), over) << "parked for the next game over";
}

}  // namespace
