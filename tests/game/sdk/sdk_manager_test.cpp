// The bridge's start-up and the dispatch of the native SDK's callback messages.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "game/sdk/analytics_manager.h"
#include "game/sdk/attribution_manager.h"
#include "game/sdk/firebase_manager.h"
#include "game/sdk/sdk_callback_data.h"
#include "game/sdk/tools_manager.h"
#include "tests/game/sdk/sdk_fixture.h"

using namespace VantorSDK;
using sdktest::ACTIVITY;
using sdktest::SdkTest;

namespace {

// Going through ToJson escapes the payload, so d can itself be JSON text, as the attribution and
// impression cases need.
std::string Msg(const std::string& m, const std::string& d) { return SdkCallBackData{m, d}.ToJson(); }

}  // namespace

// Both lists are compared whole, so an extra, missing or reordered call or line fails the test.
TEST_F(SdkTest, StartUpTakesTheHandlesInOrderAndKeepsTheBridgeAcrossSceneLoads) {
  testsupport::LogRecorder log;
  SDKManager* bridge = StartBridge();
  ASSERT_NE(bridge, nullptr);

  // The application context as it is printed when passed as an argument to ToolsUtil.init.
  const std::string ctx = "object android.app.Application";
  // The order carries dependencies: the context is fetched before ToolsUtil.init, which takes it
  // as its argument, and checkClass is asked before the Firebase instance is requested.
  EXPECT_EQ(CallTexts(), (std::vector<std::string>{
                             "com.vantor.control.VantorSDKInit.instance()",
                             "com.vantor.control.VantorSDKAds.instance()",
                             "com.vantor.control.VantorSDKAttribution.instance()",
                             "com.vantor.control.VantorSDKAnalytics.instance()",
                             engine::DesktopJavaRuntime::ACTIVITY_CLASS + std::string(".getApplicationContext()"),
                             "com.vantor.tools.ToolsUtil.init(" + ctx + ")",
                             "com.vantor.tools.ToolsUtil.checkClass(string \"com.vantor.firebase.FireBaseManager\")",
                             "com.vantor.firebase.FireBaseManager.instance()",
                         }));
  // The log texts are matched exactly as the bridge writes them, including the line that appears
  // twice.
  EXPECT_EQ(SdkLines(log), (std::vector<std::string>{"SDK:设置归因", "SDK:设置广告", "SDK:设置归因", "SDK:set Firebase",
                                                     "SDK:CheckClass"}));

  EXPECT_EQ(SDKManager::HostActivity.GetClassName(), engine::DesktopJavaRuntime::ACTIVITY_CLASS);
  // These three managers must hold the very object the bridge holds, so the handles themselves are
  // compared; for tools and Firebase the class name is enough.
  EXPECT_EQ(AdsManager::AJO, SDKManager::SDK_Ads);
  EXPECT_EQ(AnalyticsManager::AJO, SDKManager::SDK_Analytics);
  EXPECT_EQ(AttributionManager::AJO, SDKManager::SDK_Attribution);
  EXPECT_EQ(ToolsManager::AJO.GetClassName(), SDKManager::PACKAGE_NAME_Tools);
  EXPECT_EQ(FireBaseManager::AJO.GetClassName(), FireBaseManager::PACKAGE_NAME_FireBase);
  EXPECT_EQ(SDKManager::G_GetContext.GetClassName(), "android.app.Application");

  // One bridge, named for the native side, in the scene that outlives loads.
  EXPECT_EQ(SDKManager::CreateBridge(), bridge);
  EXPECT_EQ(engine::GameObject::Find(SDKManager::CALLBACK_OBJECT), bridge->gameObject());
  EXPECT_EQ(bridge->gameObject()->scene(), &engine::SceneManager::DontDestroyOnLoadScene());
  ASSERT_TRUE(engine::SceneManager::LoadScene("Game"));
  Frames(2);
  // After the scene change the lookup by name must find the same game object, and CreateBridge
  // must return the existing component instead of adding a second one under the name the native
  // side sends to.
  EXPECT_EQ(engine::GameObject::Find(SDKManager::CALLBACK_OBJECT), bridge->gameObject());
  EXPECT_EQ(SDKManager::CreateBridge(), bridge);
}

TEST_F(SdkTest, WithoutTheFirebaseClassItsOperationsOnlyLog) {
  // This has to come before StartBridge, because start-up is when the class check decides whether
  // a Firebase handle is taken.
  sdk->SetFirebasePresent(*runtime, false);
  StartBridge();
  EXPECT_FALSE(FireBaseManager::AJO);
  // Four are the control handles for init, ads, attribution and analytics; a fifth would mean that
  // Firebase had been asked for after all.
  EXPECT_TRUE(runtime->CallsTo("instance").size() == 4u);

  testsupport::LogRecorder log;
  // Start-up has already recorded calls, so the count taken here is the baseline that shows the
  // three operations add none.
  size_t before = runtime->Calls().size();
  FireBaseManager::LogFirebaseEvent("level_up", "3");
  FireBaseManager::SetFirebaseUserProperty("vip", "1");
  FireBaseManager::LogFirebaseRevenueEvent(0.25, "net", "reward");
  EXPECT_EQ(runtime->Calls().size(), before);
  EXPECT_EQ(SdkLines(log), (std::vector<std::string>{
                               "SDK:LogFirebaseEvent,eventName=level_up,par=3",
                               "SDK:SetFirebaseUserProperty,eventName=vip,eventValue=1",
                               "SDK:LogFirebaseRevenueEvent,revenue=0.25,networkName=net,adType=reward",
                           }));
}

// The typed prefixes matter: the revenue must reach Java as a double and not as text. The list
// starts at the count taken after start-up, which keeps the start-up calls out.
TEST_F(SdkTest, FirebaseCallsCarryTheirArguments) {
  StartBridge();
  size_t before = runtime->Calls().size();
  FireBaseManager::LogFirebaseEvent("level_up", "3");
  FireBaseManager::LogFirebaseRevenueEvent(0.25, "net", "reward");
  const std::string cls = FireBaseManager::PACKAGE_NAME_FireBase;
  EXPECT_EQ(CallTexts(before), (std::vector<std::string>{
                                   cls + ".logFirebaseEvent(string \"level_up\", string \"3\")",
                                   cls + ".logFirebaseRevenueEvent(double 0.25, string \"net\", string \"reward\")",
                               }));
}

// An early call must not store its empty answer, or the later call after start-up would keep
// returning it.
TEST_F(SdkTest, GetContextBeforeStartUpAnswersNothingAndCachesNothing) {
  EXPECT_FALSE(SDKManager::GetContext());
  EXPECT_FALSE(SDKManager::G_GetContext);
  EXPECT_TRUE(runtime->Calls().empty());

  StartBridge();
  engine::JavaObject first = SDKManager::GetContext();
  // Counted after one successful GetContext, so an unchanged count after the second proves that
  // the answer came from the cache.
  size_t asked = runtime->CallsTo("getApplicationContext").size();
  EXPECT_TRUE(first);
  EXPECT_EQ(SDKManager::GetContext(), first);
  EXPECT_EQ(runtime->CallsTo("getApplicationContext").size(), asked);
}

TEST_F(SdkTest, StartUpCallsAreSkippedWithoutTheControlObject) {
  // Removing the class after StartBridge would be too late, since the handles are taken during
  // start-up. With no control object, the five calls below must reach Java not even once.
  runtime->RemoveClass(SDKManager::PACKAGE_NAME_Control);
  StartBridge();
  size_t before = runtime->Calls().size();
  SDKManager::Init();
  SDKManager::InitAnalytics();
  SDKManager::InitAttribution();
  SDKManager::initAds();
  SDKManager::InitAds(true);
  EXPECT_EQ(runtime->Calls().size(), before);
}

// The C++ names initAds and InitAds differ only in case, and both end in the Java method initAds:
// the first passes the activity alone, the second adds the boolean. InitAttribution is called
// through AttributionManager here and still lands on the control class.
TEST_F(SdkTest, StartUpCallsPassTheActivityAndFlags) {
  StartBridge();
  size_t before = runtime->Calls().size();
  SDKManager::Init();
  SDKManager::InitAnalytics();
  AttributionManager::InitAttribution();
  SDKManager::initAds();
  SDKManager::InitAds(false);
  const std::string cls = SDKManager::PACKAGE_NAME_Control;
  EXPECT_EQ(CallTexts(before), (std::vector<std::string>{
                                   cls + ".init(" + ACTIVITY + ")",
                                   cls + ".initAnalytics()",
                                   cls + ".initAttribution()",
                                   cls + ".initAds(" + ACTIVITY + ")",
                                   cls + ".initAds(" + ACTIVITY + ", boolean false)",
                               }));
}

// Each message, the events it raises and the "SDK:" lines it writes.
struct DispatchCase {
  std::string message;
  // Written as the event name, then ":" and the payload if there is one; the four attribution
  // fields are joined with "|".
  std::vector<std::string> events;
  std::vector<std::string> lines;  // after the "SDK:CommCallback" line
};

// Names are matched exactly, case included: "callback" and "CALLBACK" raise nothing, and neither
// does "reward_complete". An unmatched m leaves only the raw message line, while an unmatched d
// under "Callback" is still logged. REWARD_CLOSE raises onRewardInterrupt, so closing and
// completing stay distinct for listeners.
TEST_F(SdkTest, CallbackMessagesReachTheirReceivers) {
  const std::string att = R"({"att_network":"ads","att_campaign":"spring","att_adgroup":"g1","att_creative":"c7"})";
  // The payload counts as attribution data when "att_network" occurs anywhere in it, even inside a
  // value. This text is therefore parsed, finds only the campaign and gives "|about
  // att_network||". "organic" lacks the word, so it goes out unparsed through the other event and
  // is logged twice.
  const std::string attInside = R"({"att_campaign":"about att_network"})";
  const std::vector<DispatchCase> cases{
      {Msg("Callback", "REWARD_CLOSE"), {"onRewardInterrupt"}, {"SDK:Callback:REWARD_CLOSE"}},
      {Msg("Callback", "REWARD_COMPLETE"), {"onRewardComplete"}, {"SDK:Callback:REWARD_COMPLETE"}},
      {Msg("Callback", "reward_complete"), {}, {"SDK:Callback:reward_complete"}},
      {Msg("callback", "REWARD_COMPLETE"), {}, {}},
      {Msg("CALLBACK", "REWARD_COMPLETE"), {}, {}},
      {Msg("Unknown", "x"), {}, {}},
      {Msg("ReyunIdCallback", "rid"), {}, {}},
      {Msg("GetIDCallback", "gid"), {}, {}},
      {Msg("ImpressionCallback", "{\"ecpm\":1}"),
       {"onImpressionDataCallback:{\"ecpm\":1}"},
       {"SDK:用户级别的数据返回{\"ecpm\":1}"}},
      {Msg("TransIdCallback", "t-1"), {"onTransIdCallback:t-1"}, {"SDK:TransId==t-1"}},
      {Msg("ReyunAttributionCallback", "r"), {"onReyunAttributionCallback:r"}, {"SDK:热云归因数据返回r"}},
      {Msg("RewardSecretKeyCallback", "k"), {"onRewardSecretKeyCallback:k"}, {"SDK:激励密钥返回k"}},
      {Msg("AttributionObject", att), {"onAttributionDataCallback:ads|spring|g1|c7"}, {"SDK:归因数据返回" + att}},
      {Msg("AttributionObject", attInside),
       {"onAttributionDataCallback:|about att_network||"},
       {"SDK:归因数据返回" + attInside}},
      {Msg("AttributionObject", "organic"),
       {"onAttributionObjectCallback:organic"},
       {"SDK:归因数据返回organic", "SDK:归因数据返回organic"}},
      // Keys other than "m" and "d" are ignored; a missing "d" is "".
      {R"({"m":"Callback","d":"BANNER_CLICK","extra":[1,2]})", {"onBannerClick"}, {"SDK:Callback:BANNER_CLICK"}},
      {R"({"m":"TransIdCallback"})", {"onTransIdCallback:"}, {"SDK:TransId=="}},
  };
  StartBridge();
  // Returns the bridge StartBridge made, so the listeners that fill events are already attached.
  SDKManager* bridge = SDKManager::CreateBridge();
  for (auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Both the events and the recorder start afresh for each message; otherwise one case would see
    // the results of the previous one.
    events.clear();
    testsupport::LogRecorder log;
    bridge->CommCallback(c.message);
    EXPECT_EQ(events, c.events);
    std::vector<std::string> lines{"SDK:CommCallback" + c.message};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(SdkLines(log), lines);
    // Compares the full log with the "SDK:" lines, so an engine warning or error without the
    // prefix fails the case too.
    EXPECT_EQ(log.lines.size(), lines.size());
  }
}

// Calls the ad manager directly, without the JSON step, and expects exactly one event per name.
// The event names don't follow mechanically from the message names: INTERSTITIAL_REQUESTING raises
// onInterstitialRequest, and the spelling onRewardLoadFialed must match what the fixture records.
TEST_F(SdkTest, EveryAdEventNameRaisesItsEvent) {
  const std::vector<std::pair<std::string, std::string>> table{
      {"INIT_SUCCEED", "onInitAdsSucceed"},
      {"INIT_FAIL", "onInitAdsFailed"},
      {"SPLASH_REQUEST", "onSplashRequest"},
      {"SPLASH_LOADED", "onSplashLoaded"},
      {"SPLASH_FAILED", "onSplashLoadedFailed"},
      {"SPLASH_IMPRESSION", "onSplashImpression"},
      {"BANNER_IMPRESSION", "onBannerImpression"},
      {"BANNER_FAILED", "onBannerLoadedFailed"},
      {"BANNER_CLICK", "onBannerClick"},
      {"INTERSTITIAL_REQUESTING", "onInterstitialRequest"},
      {"INTERSTITIAL_LOADED", "onInterstitialLoaded"},
      {"INTERSTITIAL_FAILED", "onInterstitialLoadedFailed"},
      {"INTERSTITIAL_OPEN", "onInterstitialOpen"},
      {"INTERSTITIAL_CLOSE", "onInterstitialClose"},
      {"INTERSTITIAL_CLICK", "onInterstitialClick"},
      {"INTERSPAGE_LOADED", "onIntersPageLoaded"},
      {"INTERSPAGE_FAILED", "onIntersPageLoadedFailed"},
      {"INTERSPAGE_OPEN", "onIntersPageOpen"},
      {"INTERSPAGE_CLOSE", "onIntersPageClose"},
      {"INTERSPAGE_CLICK", "onIntersPageClick"},
      {"NATIVE_LOADED", "onNativeLoaded"},
      {"NATIVE_FAILED", "onNativeLoadedFailed"},
      {"NATIVE_OPEN", "onNativeOpen"},
      {"NATIVE_CLOSE", "onNativeClose"},
      {"NATIVE_CLICK", "onNativeClick"},
      {"REWARD_REQUESTING", "onRewardRequest"},
      {"REWARD_LOADED", "onRewardLoaded"},
      {"REWARD_FAILED", "onRewardLoadFialed"},
      {"REWARD_OPEN", "onRewardOpen"},
      {"REWARD_CLICK", "onRewardClick"},
      {"REWARD_PLAY_ERROR", "onRewardPlayError"},
      {"REWARD_CLOSE", "onRewardInterrupt"},
      {"REWARD_COMPLETE", "onRewardComplete"},
  };
  StartBridge();
  for (auto& [name, event] : table) {
    events.clear();
    AdsManager::instance->Callback(name);
    EXPECT_EQ(events, std::vector<std::string>{event}) << name;
  }
}

TEST_F(SdkTest, InitOutcomeSetsTheFlagWithOrWithoutListeners) {
  // CreateBridge is used in place of StartBridge so that no listener is attached; raising an event
  // nobody listens to must be harmless and must still update the flag.
  SDKManager::CreateBridge();  // no listeners
  AdsManager* ads = AdsManager::instance;
  ASSERT_NE(ads, nullptr);
  EXPECT_FALSE(ads->isInitAdsSucceed);
  ads->Callback("INIT_SUCCEED");
  EXPECT_TRUE(AdsManager::IsAdsInitSucceed());
  // A failure after a success clears the flag again, so it reflects the latest outcome and is not
  // a latch.
  ads->Callback("INIT_FAIL");
  EXPECT_FALSE(ads->isInitAdsSucceed);
  EXPECT_FALSE(AdsManager::IsAdsInitSucceed());
}

// Covers an empty text, bare words, JSON of other kinds, wrongly typed m or d, a missing closing
// brace and a byte that is not valid UTF-8.
TEST_F(SdkTest, MessagesThatAreNotObjectsOfTextsAreLoggedAndDropped) {
  StartBridge();
  SDKManager* bridge = SDKManager::CreateBridge();
  for (const std::string bad : {"", "REWARD_COMPLETE", "[\"Callback\",\"REWARD_COMPLETE\"]", "\"Callback\"", "42",
                                R"({"m":7,"d":"REWARD_COMPLETE"})", R"({"m":"Callback","d":{"x":1}})",
                                R"({"m":"Callback","d":"REWARD_COMPLETE")", "{\"m\":\"Callback\",\"d\":\"\xff\"}"}) {
    SCOPED_TRACE(bad);
    events.clear();
    testsupport::LogRecorder log;
    bridge->CommCallback(bad);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    // The first line is the raw message, written before parsing; the second says that it was
    // ignored. Only the start of the second is checked, so the reason after it may vary.
    ASSERT_EQ(SdkLines(log).size(), 2u);
    EXPECT_EQ(SdkLines(log)[1].rfind("SDK:CommCallback: message ignored", 0), 0u);
  }
  // The bridge goes on working.
  bridge->CommCallback(Msg("Callback", "REWARD_COMPLETE"));
  // A bad message must leave no state behind that blocks the next good one.
  EXPECT_EQ(events, std::vector<std::string>{"onRewardComplete"});
}

// Both payloads contain "att_network" and so take the parsing path. One is not JSON, the other has
// an object where a text belongs. Each costs one error line, and neither falls back to the event
// for unparsed payloads.
TEST_F(SdkTest, AttributionPayloadThatMentionsTheNetworkButIsNotAnObjectIsDropped) {
  StartBridge();
  testsupport::LogRecorder log;
  AdsManager::instance->AttributionDataCallback("att_network=organic");
  AdsManager::instance->AttributionDataCallback(R"({"att_network":{"name":"x"}})");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

TEST_F(SdkTest, MessagesFromTheNativeSideArriveThroughTheBridgeObject) {
  StartBridge();
  DesktopSdk::SendCallback("Callback", "REWARD_OPEN");
  DesktopSdk::SendCallback("Callback", "REWARD_COMPLETE");
  EXPECT_TRUE(events.empty());  // delivered at the start of the next frame
  Frames(1);
  // Both queued messages arrive within a single frame and in the order they were sent.
  EXPECT_EQ(events, (std::vector<std::string>{"onRewardOpen", "onRewardComplete"}));
}

TEST_F(SdkTest, CallbacksWithoutAnAdManagerAreDroppedWithALine) {
  engine::GameObject* go = engine::GameObject::Create(SDKManager::CALLBACK_OBJECT);
  // Created before the component is added, so that the error written at start-up is counted as
  // well.
  testsupport::LogRecorder log;
  // Adding the component by hand gives a bridge without the ad manager that CreateBridge provides,
  // as the unset handle on the next line confirms.
  SDKManager* bridge = go->AddComponent<SDKManager>();
  EXPECT_FALSE(AdsManager::AJO);
  bridge->CommCallback(Msg("Callback", "REWARD_COMPLETE"));
  EXPECT_EQ(log.Count(engine::LogType::Error), 2);  // at start-up and for the message
  // Messages that need no ad manager still work.
  bridge->CommCallback(Msg("ReyunIdCallback", "x"));
  EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}
