// Test fixture for the SDK bridge: a fresh desktop Java runtime with the
// SDK stand-in in it for every test, the ad manager's events recorded by
// name, and the recorded Java calls as text.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/platform/java/desktop_java_runtime.h"
#include "engine/platform/java/java_bridge.h"
#include "game/sdk/ads_manager.h"
#include "game/sdk/desktop/desktop_sdk.h"
#include "game/sdk/sdk_manager.h"
#include "tests/support/fixtures.h"

namespace sdktest {

using VantorSDK::AdsManager;

// Every event of the ad manager, by name.
inline const std::vector<std::pair<const char*, VantorSDK::SdkEvent<> AdsManager::*>>& PlainEvents() {
  // Pointers to members, so the table is tied to no particular manager. The names are the texts
  // that tests compare with, odd spellings included. An event missing here would never be
  // recorded, and tests would not notice it.
  static const std::vector<std::pair<const char*, VantorSDK::SdkEvent<> AdsManager::*>> events{
      {"onInitAdsSucceed", &AdsManager::onInitAdsSucceed},
      {"onInitAdsFailed", &AdsManager::onInitAdsFailed},
      {"onSplashRequest", &AdsManager::onSplashRequest},
      {"onSplashLoadedFailed", &AdsManager::onSplashLoadedFailed},
      {"onSplashLoaded", &AdsManager::onSplashLoaded},
      {"onSplashImpression", &AdsManager::onSplashImpression},
      {"onBannerImpression", &AdsManager::onBannerImpression},
      {"onBannerLoadedFailed", &AdsManager::onBannerLoadedFailed},
      {"onBannerClick", &AdsManager::onBannerClick},
      {"onInterstitialRequest", &AdsManager::onInterstitialRequest},
      {"onInterstitialLoaded", &AdsManager::onInterstitialLoaded},
      {"onInterstitialLoadedFailed", &AdsManager::onInterstitialLoadedFailed},
      {"onInterstitialClick", &AdsManager::onInterstitialClick},
      {"onInterstitialOpen", &AdsManager::onInterstitialOpen},
      {"onInterstitialClose", &AdsManager::onInterstitialClose},
      {"onIntersPageLoaded", &AdsManager::onIntersPageLoaded},
      {"onIntersPageLoadedFailed", &AdsManager::onIntersPageLoadedFailed},
      {"onIntersPageClick", &AdsManager::onIntersPageClick},
      {"onIntersPageOpen", &AdsManager::onIntersPageOpen},
      {"onIntersPageClose", &AdsManager::onIntersPageClose},
      {"onNativeLoaded", &AdsManager::onNativeLoaded},
      {"onNativeLoadedFailed", &AdsManager::onNativeLoadedFailed},
      {"onNativeClick", &AdsManager::onNativeClick},
      {"onNativeOpen", &AdsManager::onNativeOpen},
      {"onNativeClose", &AdsManager::onNativeClose},
      {"onRewardRequest", &AdsManager::onRewardRequest},
      {"onRewardLoaded", &AdsManager::onRewardLoaded},
      {"onRewardLoadFialed", &AdsManager::onRewardLoadFialed},
      {"onRewardOpen", &AdsManager::onRewardOpen},
      {"onRewardClick", &AdsManager::onRewardClick},
      {"onRewardPlayError", &AdsManager::onRewardPlayError},
      {"onRewardInterrupt", &AdsManager::onRewardInterrupt},
      {"onRewardComplete", &AdsManager::onRewardComplete},
  };
  return events;
}

inline const std::vector<std::pair<const char*, VantorSDK::SdkEvent<const std::string&> AdsManager::*>>& TextEvents() {
  // A table apart from the plain one, because events that carry text have another type and need a
  // listener that takes it.
  static const std::vector<std::pair<const char*, VantorSDK::SdkEvent<const std::string&> AdsManager::*>> events{
      {"onGetAdvertismentID", &AdsManager::onGetAdvertismentID},
      {"onImpressionDataCallback", &AdsManager::onImpressionDataCallback},
      {"onTransIdCallback", &AdsManager::onTransIdCallback},
      {"onAnalyticsCallback", &AdsManager::onAnalyticsCallback},
      {"onReyunAttributionCallback", &AdsManager::onReyunAttributionCallback},
      {"onRewardSecretKeyCallback", &AdsManager::onRewardSecretKeyCallback},
      {"onAbnormalUserCallback", &AdsManager::onAbnormalUserCallback},
      {"onAttributionObjectCallback", &AdsManager::onAttributionObjectCallback},
  };
  return events;
}

// Listens to every event: plain ones note their name, text ones
// "name:payload", the attribution record "onAttributionDataCallback:" and
// its four fields joined by "|".
inline void RecordEvents(AdsManager& ads, std::vector<std::string>& out) {
  for (auto& [name, event] : PlainEvents()) {
    // A copy of the name for the listener to own, since it outlives this loop. The output list is
    // held by reference and must live as long as events can be raised.
    std::string n = name;
    (ads.*event).AddListener([&out, n] { out.push_back(n); });
  }
  for (auto& [name, event] : TextEvents()) {
    std::string n = name;
    (ads.*event).AddListener([&out, n](const std::string& d) { out.push_back(n + ":" + d); });
  }
  // Carries a record and fits neither table. Empty fields keep their bars, so a field can be told
  // by its place: "Organic|||" has only the network set.
  ads.onAttributionDataCallback.AddListener([&out](const VantorSDK::AttributionData& a) {
    out.push_back("onAttributionDataCallback:" + a.att_network + "|" + a.att_campaign + "|" + a.att_adgroup + "|" +
                  a.att_creative);
  });
}

class SdkTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    runtime = std::make_shared<engine::DesktopJavaRuntime>();
    previous = engine::JavaBridge::SetRuntime(runtime);
    VantorSDK::DesktopSdkOptions options = Options();
    // An override may choose its own file. Otherwise the id goes into the scratch folder, so no
    // test meets an id left by another.
    if (options.installIdFile.empty()) options.installIdFile = ScratchFile("install_id");
    sdk = VantorSDK::DesktopSdk::Install(*runtime, options);
  }
  // The engine is taken down first, while this test's runtime is still set, and only then does the
  // earlier runtime return. Removing the folder with an error code keeps a failure to delete from
  // throwing.
  void TearDown() override {
    EngineTest::TearDown();
    engine::JavaBridge::SetRuntime(previous);
    std::error_code ec;
    std::filesystem::remove_all(ScratchDir(), ec);
  }
  // Called from SetUp and not from a constructor, so the override of a derived fixture takes
  // effect.
  virtual VantorSDK::DesktopSdkOptions Options() { return {}; }

  // A folder of this test's own.
  static std::string ScratchDir() {
    // Set only while a test is running, so the folder cannot be asked for outside one. Process id
    // and test name keep parallel runs apart, while repeated calls within a test give the same
    // path.
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return (std::filesystem::temp_directory_path() /
            ("drovik-sdk-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name()))
        .string();
  }
  static std::string ScratchFile(const std::string& name) { return ScratchDir() + "/" + name; }

  // Makes the bridge object (start-up runs) and records the ad events.
  VantorSDK::SDKManager* StartBridge() {
    // Creating the bridge also registers the ad manager that the next line uses. Events raised
    // during creation come before the listeners and are not recorded. A second call on the same
    // manager would note every event twice.
    VantorSDK::SDKManager* bridge = VantorSDK::SDKManager::CreateBridge();
    RecordEvents(*AdsManager::instance, events);
    return bridge;
  }

  // The recorded calls as "Class.method(args)", optionally from index `from`.
  std::vector<std::string> CallTexts(size_t from = 0) const {
    std::vector<std::string> out;
    // An index at or past the end gives an empty list, which is how a request without a call shows
    // up.
    for (size_t i = from; i < runtime->Calls().size(); ++i) out.push_back(runtime->Calls()[i].ToString());
    return out;
  }
  // The "SDK:" log lines in order.
  static std::vector<std::string> SdkLines(const testsupport::LogRecorder& log) {
    std::vector<std::string> out;
    // rfind from position 0 matches only at the start, so a line with "SDK:" further inside is
    // left out.
    for (auto& [type, line] : log.lines)
      if (line.rfind("SDK:", 0) == 0) out.push_back(line);
    return out;
  }

  std::shared_ptr<engine::DesktopJavaRuntime> runtime;
  // What the bridge used before this test, handed back in TearDown.
  std::shared_ptr<engine::JavaRuntime> previous;
  // Kept so that tests can change its options between requests.
  std::shared_ptr<VantorSDK::DesktopSdk> sdk;
  // Filled by the listeners from StartBridge on, in the order of the raises. Tests with several
  // phases clear it in between.
  std::vector<std::string> events;
};

// How a recorded call writes the activity argument: the word "object" and then its class.
inline const std::string ACTIVITY = std::string("object ") + engine::DesktopJavaRuntime::ACTIVITY_CLASS;

}  // namespace sdktest
