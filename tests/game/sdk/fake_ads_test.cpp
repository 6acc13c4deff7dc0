// The simulated ads: panels from the packed template, the ad manager's
// events, and the rewarded video's countdown in game time.
#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "game/sdk/fake_ads.h"
#include "tests/game/sdk/sdk_fixture.h"

using namespace VantorSDK;
using sdktest::SdkTest;

namespace {

// Adds a running simulator to the bridge fixture. The bridge comes first, so the ad manager and
// its recorder are in place before the simulator raises anything.
class FakeAdsTest : public SdkTest {
protected:
  void SetUp() override {
    SdkTest::SetUp();
    StartBridge();
    engine::GameObject* tpl = engine::Resources::LoadPrefab("Prefabs/SDK/FakeAds");
    // A fatal check in SetUp keeps the test body from running, so the tests can use the pointer
    // without checking it again.
    ASSERT_NE(tpl, nullptr);
    ads = engine::Instantiate(tpl)->GetComponent<FakeAds>();
    ASSERT_NE(ads, nullptr);
    Frames(1);  // started: registered, buttons wired
  }
  // Steps `seconds` of game time at 60 frames a second.
  void Seconds(float seconds) { Frames(int(seconds * 60 + 0.5f)); }
  // Counts over the whole record since the bridge started; nothing here clears it, so a second
  // video in the same test adds to the first one's numbers.
  int Count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }
  // A panel reference that is empty counts as not shown, so this cannot tell a missing panel from
  // a hidden one. The template test checks that the panels exist.
  bool Shown(const engine::Ref<engine::GameObject>& panel) const { return panel && panel->activeSelf(); }

  FakeAds* ads = nullptr;
};

}  // namespace

TEST_F(FakeAdsTest, TemplateWiresEveryPanelAndStartsHidden) {
  EXPECT_EQ(FakeAds::instance.get(), ads);
  for (auto* panel : {&ads->TopBanner, &ads->BottomBanner, &ads->Interstitial, &ads->RewardVideo}) {
    ASSERT_TRUE(*panel);
    EXPECT_FALSE((*panel)->activeSelf()) << (*panel)->name;
  }
  EXPECT_TRUE(ads->rewardVideoCountTimeText);
  EXPECT_TRUE(ads->interstitialCloseButton);
  EXPECT_TRUE(ads->rewardVideoCloseButton);
  // The countdown tests build on this length: six seconds outlast a video, three seconds do not.
  EXPECT_EQ(ads->rewardVideoTimeLength, 5);
}

TEST_F(FakeAdsTest, RewardedVideoWatchedToTheEndCompletes) {
  ads->ShowRewardVideo();
  EXPECT_TRUE(Shown(ads->RewardVideo));
  EXPECT_EQ(events, std::vector<std::string>{"onRewardOpen"});

  // Read before any frame has passed, so the full "5" must already stand there when the panel
  // opens.
  std::vector<std::string> shown{ads->rewardVideoCountTimeText->text()};
  for (int i = 0; i < 6 * 60; ++i) {
    Frames(1);
    // Only changes are noted, which reduces 360 frames to the six texts expected below.
    if (ads->rewardVideoCountTimeText->text() != shown.back()) shown.push_back(ads->rewardVideoCountTimeText->text());
    // Frame index 270, about four and a half seconds in: the last second is still running, so the
    // video must not count as watched yet.
    if (i == int(4.5f * 60)) {
      EXPECT_FALSE(ads->isCompleteWatchRewardVideo);
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", ""}));
  EXPECT_TRUE(ads->isCompleteWatchRewardVideo);

  // Goes through the button's listener and so also tests the wiring; other tests call the handler
  // directly.
  ads->rewardVideoCloseButton->onClick.Invoke();
  EXPECT_FALSE(Shown(ads->RewardVideo));
  EXPECT_FALSE(ads->isStop);
  EXPECT_EQ(events, (std::vector<std::string>{"onRewardOpen", "onRewardComplete"}));
  Seconds(10);  // the next video is loaded 0 to 9 s later
  EXPECT_EQ(events, (std::vector<std::string>{"onRewardOpen", "onRewardComplete", "onRewardLoaded"}));
}

TEST_F(FakeAdsTest, RewardedVideoClosedEarlyIsAnInterruptionAndStillRunsOut) {
  ads->ShowRewardVideo();
  // Three of five seconds, so closing now must count as an interruption.
  Seconds(3);
  ads->OnClickCloseRewardVideo();
  EXPECT_TRUE(ads->isStop);
  EXPECT_FALSE(ads->isCompleteWatchRewardVideo);
  EXPECT_EQ(events, (std::vector<std::string>{"onRewardOpen", "onRewardInterrupt"}));

  Seconds(2.5f);  // the two seconds left, a frame slower per tick
  EXPECT_TRUE(ads->isCompleteWatchRewardVideo);
  Seconds(10);
  // The countdown reaches its end behind the closed panel, which marks the video as watched but
  // must not pay the reward afterwards.
  EXPECT_EQ(Count("onRewardComplete"), 0);
  EXPECT_EQ(Count("onRewardLoaded"), 1);

  // Only a later close after a completed video clears the mark.
  ads->ShowRewardVideo();
  // Six seconds leave room for the five ticks even when each takes an extra frame.
  Seconds(6);
  ads->OnClickCloseRewardVideo();
  EXPECT_FALSE(ads->isStop);
  EXPECT_EQ(Count("onRewardComplete"), 1);
}

TEST_F(FakeAdsTest, AClosedVideoTicksOneFrameSlowerPerSecondLeft) {
  auto framesToRunOut = [&](int closeAfterFrames) {
    ads->ShowRewardVideo();
    int frames = 0;
    // The limit of 600 frames, ten seconds, ends the loop should the video never complete.
    while (!ads->isCompleteWatchRewardVideo && frames < 600) {
      // Closing comes before the frame is stepped, so 150 means after exactly 150 frames. With -1
      // the comparison never holds and the video plays untouched.
      if (frames == closeAfterFrames) ads->OnClickCloseRewardVideo();
      Frames(1);
      ++frames;
    }
    return frames;
  };
  // The undisturbed run is measured and not assumed to be 300 frames, so only the difference
  // caused by closing is tested.
  int watched = framesToRunOut(-1);
  ads->OnClickCloseRewardVideo();  // clears the mark of an earlier early close
  // Closed at 2.5 s: the ticks at 3 s and 4 s each wait a frame first.
  EXPECT_EQ(framesToRunOut(150), watched + 2);
}

TEST_F(FakeAdsTest, VideoLengthZeroCountsAtOnceAndNegativeNever) {
  ads->rewardVideoTimeLength = 0;
  ads->ShowRewardVideo();
  // No frame is stepped in between: with length zero the show call itself has to complete the
  // video.
  EXPECT_TRUE(ads->isCompleteWatchRewardVideo);
  ads->OnClickCloseRewardVideo();
  EXPECT_EQ(Count("onRewardComplete"), 1);

  ads->rewardVideoTimeLength = -1;
  ads->ShowRewardVideo();
  // With a negative length time passes without completing anything, so the close that follows is
  // an interruption.
  Seconds(3);
  EXPECT_FALSE(ads->isCompleteWatchRewardVideo);
  ads->OnClickCloseRewardVideo();
  EXPECT_EQ(Count("onRewardInterrupt"), 1);
}

TEST_F(FakeAdsTest, BannersShowOnTheirSideAndHideOnlyWhatShows) {
  ads->HideBanner();  // none showing: nothing changes
  EXPECT_FALSE(Shown(ads->TopBanner));
  EXPECT_FALSE(Shown(ads->BottomBanner));
  EXPECT_TRUE(events.empty());

  ads->ShowBanner(true);
  EXPECT_TRUE(Shown(ads->TopBanner));
  EXPECT_FALSE(Shown(ads->BottomBanner));
  ads->ShowBanner(false);
  EXPECT_TRUE(Shown(ads->BottomBanner));
  EXPECT_EQ(Count("onBannerImpression"), 2);
  // One call hides both sides, and the event count below shows that hiding raises nothing.
  ads->HideBanner();
  EXPECT_FALSE(Shown(ads->TopBanner));
  EXPECT_FALSE(Shown(ads->BottomBanner));
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(FakeAdsTest, InterstitialOpensClosesAndReloads) {
  ads->ShowInterstitial();
  EXPECT_TRUE(Shown(ads->Interstitial));
  ads->interstitialCloseButton->onClick.Invoke();
  EXPECT_FALSE(Shown(ads->Interstitial));
  EXPECT_EQ(events, (std::vector<std::string>{"onInterstitialOpen", "onInterstitialClose"}));
  // The reload comes after a random delay of at most nine seconds, so ten seconds cover it. The
  // size check then makes sure it came only once.
  Seconds(10);
  EXPECT_EQ(events.back(), "onInterstitialLoaded");
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(FakeAdsTest, DelayedLoadsAreDroppedWithTheSimulator) {
  ads->ShowInterstitial();
  ads->OnCloseInterstitial();
  // Destroyed while the reload is still pending. Ten seconds would be enough for it to arrive, so
  // a count of 0 means that it was dropped.
  engine::Destroy(ads->gameObject());
  Seconds(10);
  EXPECT_EQ(Count("onInterstitialLoaded"), 0);
}

TEST_F(FakeAdsTest, WithoutAnAdManagerNothingIsRaised) {
  engine::Destroy(AdsManager::instance->gameObject());
  // The destruction takes effect with the frame; the static instance is checked only after that.
  Frames(1);
  ASSERT_FALSE(AdsManager::instance);
  testsupport::LogRecorder log;
  ads->ShowRewardVideo();
  // The countdown and the close must work with nobody to report to, and without logging an error.
  Seconds(6);
  ads->OnClickCloseRewardVideo();
  EXPECT_TRUE(ads->isCompleteWatchRewardVideo);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

// Uses the plain fixture, because the scene brings its own simulator.
TEST_F(SdkTest, TheGameScenesSimulatorClosesItsPanelsOnATap) {
  // Set before the scene loads, so the layout and the finger position refer to the same screen
  // size.
  engine::Screen::SetResolution(450, 800);
  StartBridge();
  ASSERT_TRUE(engine::SceneManager::LoadScene("Game"));
  Frames(2);
  FakeAds* ads = FakeAds::instance;
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(ads->gameObject()->name, "FakeAds");
  EXPECT_FALSE(ads->RewardVideo->activeSelf());

  // A finger on the close button, as a player closes the interstitial.
  ads->ShowInterstitial();
  Frames(1);
  // Read after a frame with the panel open. The position serves directly as screen coordinates,
  // with z dropped.
  engine::Vector3 button = ads->interstitialCloseButton->transform()->position();
  engine::Vector2 at{button.x, button.y};
  // Press and release fall in separate frames, so the input system sees each of them, and both at
  // the same point make a click.
  engine::Input::SimulatePointerDown(at);
  Frames(1);
  engine::Input::SimulatePointerUp(at);
  Frames(1);
  EXPECT_FALSE(ads->Interstitial->activeSelf());
  EXPECT_EQ(events, (std::vector<std::string>{"onInterstitialOpen", "onInterstitialClose"}));
}
