// The reward popups: the pass reward amount and its doubling by a rewarded
// video, the red-envelope popup and the red-envelope balance popup.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/java/desktop_java_runtime.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "game/sdk/ads_manager.h"
#include "game/sdk/fake_ads.h"
#include "game/sdk/desktop/desktop_sdk.h"
#include "game/sdk/sdk_manager.h"
#include "game/server/web_data_manager.h"
#include "game/ui/screens/game_main_view.h"
#include "game/ui/screens/rewards/red_envelope_view.h"
#include "game/ui/screens/rewards/task_reward_view.h"
#include "tests/game/ui/rewards/rewards_fixture.h"

namespace {

using engine::LogType;
using testsupport::LogRecorder;

// Checks the reward popups from the amount they show to what their buttons do. The pass reward
// amount reaches its popup either from UserData at opening or from a reply read while the popup is
// open, and pressing the ad button freezes it. A second fixture adds a desktop SDK so that a
// video's outcome decides whether a request for the doubled reward goes out. The red-envelope
// tests start from the main view, whose calls and buttons open those popups.
class TaskRewardTest : public RewardsTest {
protected:
  TaskRewardView* OpenReward() { return Open<TaskRewardView>(UIType::Game_Task_Reward_View); }
};

TEST_F(TaskRewardTest, TheAmountIsShownInYuanWithGroupsAndTwoDecimals) {
  struct Case {
    std::optional<std::string> amount;
    std::string shown;
    bool error;
  };
  // Amounts are in 1/10000 yuan and are rounded, not cut, to two decimals: 12345 is 1.2345 and
  // shows 1.23, 12355 is 1.2355 and shows 1.24, and 12345678 is 1234.5678 and shows 1,234.57.
  const std::vector<Case> cases{
      {"12345", "+1.23元", false},
      {"12355", "+1.24元", false},
      {"12345678", "+1,234.57元", false},
      {"0", "+0.00元", false},
      {std::nullopt, "+0.00元", false},  // the template's text stays
      {"12a", "+0.00元", true},
      {"", "+0.00元", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount.value_or("(absent)"));
    // Set before the opening, which is when the popup reads it.
    UserData::inst()->PassRewardAmount = c.amount;
    LogRecorder log;
    TaskRewardView* view = OpenReward();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->TaskMoneyText->text(), c.shown);
    // An absent amount is an ordinary state and logs nothing, while text that is no number, the
    // empty string included, logs one error and leaves the template's text.
    EXPECT_EQ(log.Count(LogType::Error), c.error ? 1 : 0);
    view->CloseBtn->Press();
    engine::Engine::Reset();  // a fresh popup for the next case
  }
}

// A claim opens the popup in the frame it asks for the reward: the amount is
// shown when the reply is read, unless the ad button was pressed already.
TEST_F(TaskRewardTest, TheRewardReadAfterTheOpeningIsShown) {
  UserData::inst()->PassRewardAmount.reset();
  TaskRewardView* view = OpenReward();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->TaskMoneyText->text(), "+0.00元");
  // The reply is handed straight to the reader, which must both store the amount and refresh the
  // popup that is already open.
  WebDataManager::inst()->ReadPassReward(6000, "", {{"amount", "12345"}}, {});
  EXPECT_EQ(view->TaskMoneyText->text(), "+1.23元");
  view->ADBtn->Press();
  WebDataManager::inst()->ReadPassReward(6000, "", {{"amount", "24690"}}, {});  // the doubled reply
  EXPECT_EQ(view->TaskMoneyText->text(), "+1.23元");
}

TEST_F(TaskRewardTest, AfterTheAdButtonTheAmountStaysAsFirstShown) {
  UserData::inst()->PassRewardAmount = "12345";
  TaskRewardView* view = OpenReward();
  ASSERT_NE(view, nullptr);
  LogRecorder log;
  view->ADBtn->Press();
  // The press sets isAdd at once, and the flag outlives closing, since the popup object is kept.
  EXPECT_TRUE(view->isAdd);
  EXPECT_TRUE(log.Contains("播放广告"));
  EXPECT_NE(OpenView<TaskRewardView>(UIType::Game_Task_Reward_View), nullptr);  // stays open
  UserData::inst()->PassRewardAmount = "24690";  // the doubled reply
  view->CloseBtn1->Press();
  EXPECT_EQ(OpenView<TaskRewardView>(UIType::Game_Task_Reward_View), nullptr);
  TaskRewardView* again = OpenReward();
  // Closing parks the popup instead of destroying it, so the reopened one still knows of the ad
  // press and ignores the 24690 stored meanwhile.
  EXPECT_EQ(again, view);  // the parked popup
  EXPECT_EQ(again->TaskMoneyText->text(), "+1.23元");
  // rext holds the same amount without the leading plus sign.
  EXPECT_EQ(again->rext, "1.23元");
}

// A desktop SDK runtime whose rewarded videos are watched or closed early.
class TaskRewardAdTest : public TaskRewardTest {
protected:
  void SetUp() override {
    TaskRewardTest::SetUp();
    // The order matters: the runtime has to be current before the SDK is installed on it, and the
    // bridge is created last so that it finds both. The runtime replaced here is kept for
    // TearDown.
    runtime = std::make_shared<engine::DesktopJavaRuntime>();
    previous = engine::JavaBridge::SetRuntime(runtime);
    VantorSDK::DesktopSdkOptions options;
    // Keeps the install id in the temporary directory, apart from any other install id file.
    options.installIdFile = (std::filesystem::temp_directory_path() / "drovik-rewards-install-id").string();
    sdk = VantorSDK::DesktopSdk::Install(*runtime, options);
    VantorSDK::SDKManager::CreateBridge();
  }
  void TearDown() override {
    // The engine is taken down while the desktop runtime is still current, and only then is the
    // previous runtime put back.
    TaskRewardTest::TearDown();
    engine::JavaBridge::SetRuntime(previous);
  }
  std::shared_ptr<engine::DesktopJavaRuntime> runtime;
  std::shared_ptr<engine::JavaRuntime> previous;
  std::shared_ptr<VantorSDK::DesktopSdk> sdk;
};

TEST_F(TaskRewardAdTest, TheDoubledRewardIsAskedForOnlyWhenTheVideoIsWatched) {
  struct Case {
    const char* what;
    bool available, watched;
    int requests;
  };
  // The request depends on both flags: a video that cannot play asks for nothing even though
  // watched is set.
  const std::vector<Case> cases{
      {"watched", true, true, 1},
      {"closed early", true, false, 0},
      {"cannot play", false, true, 0},
  };
  ASSERT_TRUE(VantorSDK::AdsManager::instance);
  UserData::inst()->TaskLevelNum = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The installed SDK's own options are changed, so one SDK serves all three cases.
    sdk->options.adsAvailable = c.available;
    sdk->options.rewardVideoWatched = c.watched;
    TaskRewardView* view = OpenReward();
    ASSERT_NE(view, nullptr);
    // A request from an earlier case may still be in flight, so only the difference from this
    // count is judged.
    const int before = WebDataManager::inst()->RequestsInFlight();
    view->ADBtn->Press();
    // The popup stays pending from the press until the SDK's answer, whichever way the video ends.
    EXPECT_TRUE(view->AdPending());
    EXPECT_EQ(WebDataManager::inst()->RequestsInFlight(), before);  // nothing before the video's answer
    Frames(1);  // the SDK answers at the start of the next frame
    EXPECT_FALSE(view->AdPending());
    EXPECT_EQ(WebDataManager::inst()->RequestsInFlight() - before, c.requests);
    // There is no engine reset between these cases, so the popup is opened again after an earlier
    // ad press and its ad button must still start a new video.
    view->CloseBtn->Press();
  }
}

// With the game scene's simulated ad panels, the video is a countdown the
// player watches; only a video watched to its end pays, and once.
TEST_F(TaskRewardAdTest, TheAdPanelPaysOnlyForAVideoWatchedToItsEnd) {
  engine::GameObject* tpl = engine::Resources::LoadPrefab("Prefabs/SDK/FakeAds");
  ASSERT_NE(tpl, nullptr);
  auto* ads = engine::Instantiate(tpl)->GetComponent<VantorSDK::FakeAds>();
  ASSERT_NE(ads, nullptr);
  Frames(1);
  ASSERT_EQ(VantorSDK::FakeAds::instance.get(), ads);
  UserData::inst()->TaskLevelNum = 7;
  TaskRewardView* view = OpenReward();
  ASSERT_NE(view, nullptr);
  LogRecorder log;
  auto rewardRequests = [&] {
    int n = 0;
    for (const auto& [type, line] : log.lines)
      n += line.find("HttpPost:") != std::string::npos && line.find("/pass/reward") != std::string::npos;
    return n;
  };
  auto shown = [&] { return ads->RewardVideo->activeSelf(); };

  // Closed after 3 of its 5 seconds: nothing, also once its countdown has run out behind the scenes.
  view->ADBtn->Press();
  ASSERT_TRUE(shown()) << "the video shows its panel";
  EXPECT_EQ(ads->rewardVideoCountTimeText->text(), "5");
  Seconds(3);
  ads->rewardVideoCloseButton->Press();
  EXPECT_FALSE(shown());
  EXPECT_FALSE(view->AdPending());
  Seconds(3);
  EXPECT_EQ(rewardRequests(), 0);

  // Opened again and closed early while the first countdown still ran: that
  // countdown running out does not make this video watched.
  view->ADBtn->Press();
  Seconds(1);
  ads->OnClickCloseRewardVideo();
  view->ADBtn->Press();
  Seconds(4.5f);  // the second video's countdown would have ended by now, the third's not
  EXPECT_FALSE(ads->isCompleteWatchRewardVideo);
  ads->rewardVideoCloseButton->Press();
  Seconds(1);
  EXPECT_EQ(rewardRequests(), 0);

  // Watched to the end: paid once, when the player closes it.
  view->ADBtn->Press();
  Seconds(5.5f);
  EXPECT_EQ(ads->rewardVideoCountTimeText->text(), "");
  EXPECT_EQ(rewardRequests(), 0) << "not before the player closes it";
  ads->rewardVideoCloseButton->Press();
  EXPECT_EQ(rewardRequests(), 1);
  EXPECT_FALSE(view->AdPending());
  // (No server answers here; the request layer's own retries are not new claims.)
}

// ---- the red-envelope popups ----

TEST_F(RewardsTest, EveryThirdMultipleRewardSkipsThePopupWhichIsReused) {
  auto* hud = Open<GameMainView>(UIType::Game_Main_View);
  ASSERT_NE(hud, nullptr);
  // The first two calls open the popup and the third does not; the closings in between do not
  // restart that count.
  hud->MultipleSyntheticRewards();
  auto* first = OpenView<RedEnvelopeView>(UIType::Game_Red_Envelope_View);
  ASSERT_NE(first, nullptr);
  LogRecorder log;
  first->rewardBtn->Press();
  EXPECT_TRUE(log.Contains("关闭界面"));
  EXPECT_EQ(OpenView<RedEnvelopeView>(UIType::Game_Red_Envelope_View), nullptr);
  hud->MultipleSyntheticRewards();
  auto* second = OpenView<RedEnvelopeView>(UIType::Game_Red_Envelope_View);
  EXPECT_EQ(second, first);
  // Here the ad button closes the popup at once, unlike in the pass reward popup, which stays
  // open.
  second->adRewardBtn->Press();
  EXPECT_TRUE(log.Contains("播放广告"));
  EXPECT_EQ(OpenView<RedEnvelopeView>(UIType::Game_Red_Envelope_View), nullptr);
  hud->MultipleSyntheticRewards();
  EXPECT_EQ(OpenView<RedEnvelopeView>(UIType::Game_Red_Envelope_View), nullptr);
}

TEST_F(RewardsTest, TheBalancePopupLeadsToTheHistoryAndStaysBelowIt) {
  auto* hud = Open<GameMainView>(UIType::Game_Main_View);
  ASSERT_NE(hud, nullptr);
  hud->redEnvelopeBalanceBtn->Press();
  auto* popup = OpenView<WithdrawRedEnvelopeView>(UIType::Game_Withdraw_Red_Envelope);
  ASSERT_NE(popup, nullptr);
  popup->withdrawalBtn->Press();
  EXPECT_NE(OpenView<BaseView>(UIType::Game_Withdraw_Record_View), nullptr);
  // Opening the history neither closes nor replaces the balance popup, which stays open beneath
  // it.
  EXPECT_EQ(OpenView<WithdrawRedEnvelopeView>(UIType::Game_Withdraw_Red_Envelope), popup);
  EXPECT_EQ(UIManager::Instance()->GetTopView()->GetUIType(), UIType::Game_Withdraw_Record_View);
  // The popup can be closed while it is covered, without closing the history first.
  popup->closeBtn->Press();
  EXPECT_EQ(OpenView<WithdrawRedEnvelopeView>(UIType::Game_Withdraw_Red_Envelope), nullptr);
}

}  // namespace
