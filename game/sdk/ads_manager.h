// AdsManager: the ad manager. It turns the native SDK's ad callbacks into
// public events that screens subscribe to, and offers the ad requests
// (load, show, query) as calls on the SDK's advertising object.
//
// A rewarded video, as a screen that grants a doubled reward plays it:
//
//   AdsManager* ads = AdsManager::instance;
//   int done = ads->onRewardComplete.AddListener([this] { SendDoubledRequest(); });
//   int cut = ads->onRewardInterrupt.AddListener([this] { /* no reward */ });
//   AdsManager::ShowRewardVideo("double_reward");
//   ... remove both listeners once one of them has run.
//
// Only "REWARD_COMPLETE" means the video was watched; a video the player
// closes early ("REWARD_CLOSE") raises onRewardInterrupt.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/platform/java/java_object.h"
#include "game/sdk/attribution_data.h"
#include "game/sdk/sdk_event.h"

namespace VantorSDK {

class AdsManager : public engine::Component {
  DROVIK_COMPONENT(AdsManager)

  // The registered ad manager: the first one created; empty once it is gone.
  static inline engine::Ref<AdsManager> instance;
  // The SDK's advertising object (SDKManager::SDK_Ads), taken by Set().
  static inline engine::JavaObject AJO;

  // ---- Events ----
  SdkEvent<const std::string&> onGetAdvertismentID;
  // True after the SDK reported ad start-up success, false after failure.
  bool isInitAdsSucceed = false;

  SdkEvent<> onInitAdsSucceed, onInitAdsFailed;
  SdkEvent<> onSplashRequest, onSplashLoadedFailed, onSplashLoaded, onSplashImpression;
  SdkEvent<> onBannerImpression, onBannerLoadedFailed, onBannerClick;
  SdkEvent<> onInterstitialRequest, onInterstitialLoaded, onInterstitialLoadedFailed, onInterstitialClick,
      onInterstitialOpen, onInterstitialClose;
  SdkEvent<> onIntersPageLoaded, onIntersPageLoadedFailed, onIntersPageClick, onIntersPageOpen, onIntersPageClose;
  SdkEvent<> onNativeLoaded, onNativeLoadedFailed, onNativeClick, onNativeOpen, onNativeClose;
  SdkEvent<> onRewardRequest, onRewardLoaded, onRewardLoadFialed, onRewardOpen, onRewardClick, onRewardPlayError,
      onRewardInterrupt, onRewardComplete;

  SdkEvent<const std::string&> onImpressionDataCallback, onTransIdCallback, onAnalyticsCallback,
      onReyunAttributionCallback, onRewardSecretKeyCallback, onAbnormalUserCallback, onAttributionObjectCallback;
  SdkEvent<const AttributionData&> onAttributionDataCallback;

  // Logs "设置广告" and takes the advertising handle.
  void Set();

  // ---- Callbacks, each given the payload `d` of a callback message ----
  // `d` is one ad event name ("REWARD_COMPLETE"); unknown names are ignored.
  void Callback(const std::string& d);
  void ImpressionCallback(const std::string& d);
  void onTransIdDataCallback(const std::string& d);
  void ReyunAttributionCallback(const std::string& d);
  void RewardSecretKeyCallback(const std::string& d);
  // A payload containing "att_network" is read as an AttributionData record
  // (raising onAttributionDataCallback); any other goes to AttributionOLDObject.
  void AttributionDataCallback(const std::string& d);
  void AttributionOLDObject(const std::string& d);
  // No callback name reaches these two.
  void AnalyticsCallback(const std::string& d);
  void AbnormalUserCallback(const std::string& d);

  // ---- Requests: calls on AJO, skipped while it is empty (queries then
  // answer false or ""). `scenes` names the placement for the SDK's reports.
  static bool IsAdsInitSucceed();
  static std::string GetIPAddress();
  static void doOnInitAdsSucceed();
  static void LoadSplash(bool isFullScreen);
  static void ShowSplash();
  static void ShowBanner(bool isTop);
  static void HideBanenr();
  static void LoadInterstitial();
  static bool IsAvailableInterstitial();
  static void ShowInterstitial(const std::string& scenes);
  static bool IsAvailableIntersPage();
  static void ShowIntersPage(const std::string& scenes);
  static void LoadRewardVideo();
  // `customString` is not passed on.
  static bool IsAvailableRewardVideo(const std::string& customString = "");
  static void ShowRewardVideo(const std::string& scenes);
  static void GetIDCallback(const std::string& id);
  static void AgreeCOPPA(bool state);
  // Sizes and positions are passed as texts ("320", "50.5").
  static void LoadNative(double weight, double height);
  static bool IsAvailableNative();
  static void ShowNative(double x, double y);
  static void HideNative();

protected:
  void Awake() override;
};

}  // namespace VantorSDK
