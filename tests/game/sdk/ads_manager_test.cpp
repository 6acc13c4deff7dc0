// The ad manager's requests as Java calls, and ads played end to end on the
// desktop stand-in.
#include <gtest/gtest.h>

#include <functional>

#include "tests/game/sdk/sdk_fixture.h"

using namespace VantorSDK;
using sdktest::ACTIVITY;
using sdktest::SdkTest;

namespace {

// Prefix of the expected call texts below, taken from the bridge's own constant so that a changed
// class name moves the code and these expectations together.
const std::string ADS = SDKManager::PACKAGE_NAME_Ads;

// The request is kept as a function so that building the table makes no call. It runs later,
// inside the loop, once the bridge is up.
struct RequestCase {
  const char* what;
  std::function<void()> request;
  std::string call;  // the one Java call it makes
};

}  // namespace

TEST_F(SdkTest, AdRequestsCallTheAdvertisingObject) {
  // Sizes and positions of native ads travel as text: 320 becomes "320" and 50.5 stays "50.5",
  // without padding zeros. Requests that return something check the answer inside their own
  // lambda, and the argument of IsAvailableRewardVideo must not appear in the call.
  const std::vector<RequestCase> cases{
      {"LoadSplash", [] { AdsManager::LoadSplash(true); }, ADS + ".loadSplash(" + ACTIVITY + ", boolean true)"},
      {"ShowSplash", [] { AdsManager::ShowSplash(); }, ADS + ".showSplash(" + ACTIVITY + ")"},
      {"ShowBanner", [] { AdsManager::ShowBanner(false); }, ADS + ".showBanner(" + ACTIVITY + ", boolean false)"},
      {"HideBanenr", [] { AdsManager::HideBanenr(); }, ADS + ".hideBanner()"},
      {"LoadInterstitial", [] { AdsManager::LoadInterstitial(); }, ADS + ".loadInterstitial(" + ACTIVITY + ")"},
      {"ShowInterstitial", [] { AdsManager::ShowInterstitial("level_end"); },
       ADS + ".showInterstitial(" + ACTIVITY + ", string \"level_end\")"},
      {"ShowIntersPage", [] { AdsManager::ShowIntersPage("menu"); },
       ADS + ".showIntersPage(" + ACTIVITY + ", string \"menu\")"},
      {"LoadRewardVideo", [] { AdsManager::LoadRewardVideo(); }, ADS + ".loadRewardVideo(" + ACTIVITY + ")"},
      {"ShowRewardVideo", [] { AdsManager::ShowRewardVideo("double"); },
       ADS + ".showRewardVideo(" + ACTIVITY + ", string \"double\")"},
      {"AgreeCOPPA", [] { AdsManager::AgreeCOPPA(true); }, ADS + ".agreeCOPPA(boolean true)"},
      {"LoadNative", [] { AdsManager::LoadNative(320, 50.5); },
       ADS + ".loadNativeAd(" + ACTIVITY + ", string \"320\", string \"50.5\")"},
      {"ShowNative", [] { AdsManager::ShowNative(0, -12.25); },
       ADS + ".showNativeAd(" + ACTIVITY + ", string \"0\", string \"-12.25\")"},
      {"HideNative", [] { AdsManager::HideNative(); }, ADS + ".hideNative()"},
      {"IsAvailableInterstitial", [] { EXPECT_TRUE(AdsManager::IsAvailableInterstitial()); },
       ADS + ".hasInterstitial(" + ACTIVITY + ")"},
      {"IsAvailableIntersPage", [] { EXPECT_TRUE(AdsManager::IsAvailableIntersPage()); },
       ADS + ".hasIntersPage(" + ACTIVITY + ")"},
      {"IsAvailableRewardVideo", [] { EXPECT_TRUE(AdsManager::IsAvailableRewardVideo("not passed on")); },
       ADS + ".hasRewardVideo(" + ACTIVITY + ")"},
      {"IsAvailableNative", [] { EXPECT_TRUE(AdsManager::IsAvailableNative()); }, ADS + ".hasNative()"},
      {"GetIPAddress", [] { EXPECT_EQ(AdsManager::GetIPAddress(), "CN"); }, ADS + ".getRealCountry()"},
  };
  StartBridge();
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, so calls made by start-up or by earlier cases stay out of the
    // comparison. Comparing with a list of one also fails a request that calls Java twice or not
    // at all.
    size_t before = runtime->Calls().size();
    c.request();
    EXPECT_EQ(CallTexts(before), std::vector<std::string>{c.call});
  }
  // Goes over the whole record, including whatever start-up called. The text comparison alone
  // would not notice a call that was recorded but got no answer.
  for (auto& rec : runtime->Calls()) EXPECT_TRUE(rec.answered) << rec.ToString();
}

// StartBridge is left out on purpose. The runtime is already installed by the fixture and would
// record a call, so the empty list at the end shows that the manager itself held back. Queries
// fall back to false or empty text.
TEST_F(SdkTest, AdRequestsBeforeStartUpDoNothing) {
  AdsManager::LoadSplash(true);
  AdsManager::ShowRewardVideo("double");
  AdsManager::LoadNative(1, 2);
  EXPECT_FALSE(AdsManager::IsAvailableRewardVideo());
  EXPECT_FALSE(AdsManager::IsAvailableInterstitial());
  EXPECT_FALSE(AdsManager::IsAvailableNative());
  EXPECT_EQ(AdsManager::GetIPAddress(), "");
  EXPECT_FALSE(AdsManager::IsAdsInitSucceed());
  AdsManager::doOnInitAdsSucceed();
  AdsManager::GetIDCallback("id");
  EXPECT_TRUE(runtime->Calls().empty());
}

// The first two raises are static and have to find the registered manager themselves; the other
// two go straight to the instance. The listeners added by StartBridge note all four in order,
// which puts the analytics text at index 2 and the abnormal user text last.
TEST_F(SdkTest, LocalRaisesReachTheRegisteredManager) {
  StartBridge();
  AdsManager::doOnInitAdsSucceed();
  AdsManager::GetIDCallback("gaid-1");
  EXPECT_EQ(events, (std::vector<std::string>{"onInitAdsSucceed", "onGetAdvertismentID:gaid-1"}));
  AdsManager::instance->AnalyticsCallback("n");
  AdsManager::instance->AbnormalUserCallback("u");
  EXPECT_EQ(events.back(), "onAbnormalUserCallback:u");
  EXPECT_EQ(events[2], "onAnalyticsCallback:n");
}

// A second component must not take over the static instance, because the listeners already added
// hang on the first one.
TEST_F(SdkTest, TheFirstAdManagerStaysRegistered) {
  StartBridge();
  AdsManager* first = AdsManager::instance;
  engine::GameObject::Create("Second")->AddComponent<AdsManager>();
  EXPECT_EQ(AdsManager::instance.get(), first);
}

// A rewarded video as the reward screens play it: the doubled request goes
// out only when the video was watched.
struct RewardCase {
  bool watched;
  bool available;
  // Expected events in order. The last one also decides whether the doubled request is expected to
  // go out.
  std::vector<std::string> events;
};

TEST_F(SdkTest, RewardedVideoPlaysEndToEndOnTheDesktop) {
  const std::vector<RewardCase> cases{
      {true, true, {"onRewardOpen", "onRewardComplete"}},
      {false, true, {"onRewardOpen", "onRewardInterrupt"}},
      {true, false, {"onRewardPlayError"}},
  };
  StartBridge();
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "watched " << c.watched << " available " << c.available);
    sdk->options.rewardVideoWatched = c.watched;
    sdk->options.adsAvailable = c.available;
    events.clear();
    int doubled = 0;
    // The listener holds a reference to this round's counter, so it has to be removed before the
    // round ends; left in place, the next case would write to a variable that no longer exists.
    int id = AdsManager::instance->onRewardComplete.AddListener([&] { ++doubled; });
    AdsManager::ShowRewardVideo("double_reward");
    Frames(1);
    EXPECT_EQ(events, c.events);
    // With watched true but no ad available, the last event is onRewardPlayError and the count
    // stays 0. Only the first case reaches 1.
    EXPECT_EQ(doubled, c.events.back() == "onRewardComplete" ? 1 : 0);
    AdsManager::instance->onRewardComplete.RemoveListener(id);
  }
}

TEST_F(SdkTest, AdRequestsAreAnsweredWithTheirCallbacks) {
  StartBridge();
  SDKManager::initAds();
  AdsManager::LoadRewardVideo();
  AdsManager::LoadInterstitial();
  AdsManager::ShowInterstitial("pause");
  AdsManager::ShowBanner(true);
  Frames(1);
  // The order follows the requests: one event for the initialisation, two for each load, open and
  // close for the interstitial, one for the banner. One frame is enough for all eight.
  EXPECT_EQ(events, (std::vector<std::string>{"onInitAdsSucceed", "onRewardRequest", "onRewardLoaded",
                                              "onInterstitialRequest", "onInterstitialLoaded", "onInterstitialOpen",
                                              "onInterstitialClose", "onBannerImpression"}));
  EXPECT_TRUE(AdsManager::IsAdsInitSucceed());

  sdk->options.adsAvailable = false;
  events.clear();
  SDKManager::InitAds(true);
  AdsManager::LoadInterstitial();
  Frames(1);
  EXPECT_EQ(events,
            (std::vector<std::string>{"onInitAdsFailed", "onInterstitialRequest", "onInterstitialLoadedFailed"}));
  EXPECT_FALSE(AdsManager::IsAdsInitSucceed());
}

TEST_F(SdkTest, StartingAttributionReportsTheInstallSource) {
  StartBridge();
  SDKManager::InitAttribution();
  Frames(1);
  // The recorder joins four fields with three bars, so this text means a network of "Organic" and
  // three empty fields.
  EXPECT_EQ(events, std::vector<std::string>{"onAttributionDataCallback:Organic|||"});
}
