/*
 * Connects the game to the SDK's Java advertising object in both directions. Requests go out as
 * Java calls on the shared handle that Set takes, so Set has to run before they have any effect.
 * The outcome of a load or show comes back as an event name in Callback, which finds it in one
 * table and raises the matching event on this manager. The other callbacks log their payload and
 * pass it to listeners as text, except attribution data, which may first be parsed into a record.
 */
#include "game/sdk/ads_manager.h"

#include <array>
#include <utility>

#include "game/sdk/sdk_func.h"
#include "game/sdk/sdk_manager.h"

namespace VantorSDK {

namespace {

using Event = SdkEvent<> AdsManager::*;

// The ad event names the SDK sends, and the event each raises.
constexpr std::array<std::pair<const char*, Event>, 33> AD_EVENTS{{
    {"INIT_SUCCEED", &AdsManager::onInitAdsSucceed},
    {"INIT_FAIL", &AdsManager::onInitAdsFailed},
    {"SPLASH_REQUEST", &AdsManager::onSplashRequest},
    {"SPLASH_LOADED", &AdsManager::onSplashLoaded},
    {"SPLASH_FAILED", &AdsManager::onSplashLoadedFailed},
    {"SPLASH_IMPRESSION", &AdsManager::onSplashImpression},
    {"BANNER_IMPRESSION", &AdsManager::onBannerImpression},
    {"BANNER_FAILED", &AdsManager::onBannerLoadedFailed},
    {"BANNER_CLICK", &AdsManager::onBannerClick},
    {"INTERSTITIAL_REQUESTING", &AdsManager::onInterstitialRequest},
    {"INTERSTITIAL_LOADED", &AdsManager::onInterstitialLoaded},
    {"INTERSTITIAL_FAILED", &AdsManager::onInterstitialLoadedFailed},
    {"INTERSTITIAL_OPEN", &AdsManager::onInterstitialOpen},
    {"INTERSTITIAL_CLOSE", &AdsManager::onInterstitialClose},
    {"INTERSTITIAL_CLICK", &AdsManager::onInterstitialClick},
    {"INTERSPAGE_LOADED", &AdsManager::onIntersPageLoaded},
    {"INTERSPAGE_FAILED", &AdsManager::onIntersPageLoadedFailed},
    {"INTERSPAGE_OPEN", &AdsManager::onIntersPageOpen},
    {"INTERSPAGE_CLOSE", &AdsManager::onIntersPageClose},
    {"INTERSPAGE_CLICK", &AdsManager::onIntersPageClick},
    {"NATIVE_LOADED", &AdsManager::onNativeLoaded},
    {"NATIVE_FAILED", &AdsManager::onNativeLoadedFailed},
    {"NATIVE_OPEN", &AdsManager::onNativeOpen},
    {"NATIVE_CLOSE", &AdsManager::onNativeClose},
    {"NATIVE_CLICK", &AdsManager::onNativeClick},
    {"REWARD_REQUESTING", &AdsManager::onRewardRequest},
    {"REWARD_LOADED", &AdsManager::onRewardLoaded},
    {"REWARD_FAILED", &AdsManager::onRewardLoadFialed},
    {"REWARD_OPEN", &AdsManager::onRewardOpen},
    {"REWARD_CLICK", &AdsManager::onRewardClick},
    {"REWARD_PLAY_ERROR", &AdsManager::onRewardPlayError},
    // The SDK closed the video before its end: an interruption, no reward.
    {"REWARD_CLOSE", &AdsManager::onRewardInterrupt},
    {"REWARD_COMPLETE", &AdsManager::onRewardComplete},
}};

// Without a listener the text is dropped; it is not kept for one that subscribes later.
void Raise(const SdkEvent<const std::string&>& e, const std::string& d) {
  if (e.listenerCount() > 0) e.Invoke(d);
}

}  // namespace

void AdsManager::Awake() {
  // A second manager leaves the registered one in place. The reference turns empty when its
  // component is gone, so a manager that wakes after that takes over.
  if (!instance) instance = this;
}

void AdsManager::Set() {
  SDKFunc::Log("设置广告");
  // Takes the handle as it is at this moment, so SDK_Ads must be filled first; with an empty one
  // the requests stay skipped until Set runs again.
  AJO = SDKManager::SDK_Ads;
}

void AdsManager::Callback(const std::string& d) {
  SDKFunc::Log("Callback:" + d);
  // The whole name must match, case included: "REWARD_CLOSE" raises onRewardInterrupt, while
  // "reward_close" runs through the table and raises nothing.
  for (auto& [name, event] : AD_EVENTS) {
    if (d != name) continue;
    // The flag changes before the listeners run, so a listener that reads it already sees the new
    // state.
    if (event == &AdsManager::onInitAdsSucceed) isInitAdsSucceed = true;
    if (event == &AdsManager::onInitAdsFailed) isInitAdsSucceed = false;
    // The table holds pointers to members, not events, so the event raised belongs to the manager
    // that got the message, even if that is not the registered instance.
    if ((this->*event).listenerCount() > 0) (this->*event).Invoke();
    return;
  }
}

void AdsManager::ImpressionCallback(const std::string& d) {
  SDKFunc::Log("用户级别的数据返回" + d);
  Raise(onImpressionDataCallback, d);
}

void AdsManager::onTransIdDataCallback(const std::string& d) {
  SDKFunc::Log("TransId==" + d);
  Raise(onTransIdCallback, d);
}

void AdsManager::ReyunAttributionCallback(const std::string& d) {
  SDKFunc::Log("热云归因数据返回" + d);
  Raise(onReyunAttributionCallback, d);
}

void AdsManager::RewardSecretKeyCallback(const std::string& d) {
  SDKFunc::Log("激励密钥返回" + d);
  Raise(onRewardSecretKeyCallback, d);
}

void AdsManager::AnalyticsCallback(const std::string& d) {
  SDKFunc::Log("adjustnetwork返回" + d);
  Raise(onAnalyticsCallback, d);
}

void AdsManager::AbnormalUserCallback(const std::string& d) {
  SDKFunc::Log("第三方检测平台异常用户信息:" + d);
  Raise(onAbnormalUserCallback, d);
}

void AdsManager::AttributionDataCallback(const std::string& d) {
  SDKFunc::Log("归因数据返回" + d);
  // A plain text search made before any parsing: {"att_network":"Organic"} is read as a record,
  // {"network":"Organic"} goes on as raw text. The match counts wherever it stands, even inside a
  // value.
  if (d.find("att_network") == std::string::npos) {
    AttributionOLDObject(d);
    return;
  }
  std::string why;
  auto data = AttributionData::Parse(d, &why);
  // A payload that took this path but cannot be read is logged with its reason and dropped; it
  // does not fall back to AttributionOLDObject.
  if (!data) {
    SDKFunc::LogError("attribution data ignored: " + why);
    return;
  }
  if (onAttributionDataCallback.listenerCount() > 0) onAttributionDataCallback.Invoke(*data);
}

void AdsManager::AttributionOLDObject(const std::string& d) {
  // A payload handed over by AttributionDataCallback was logged there already, so it appears in
  // the log twice.
  SDKFunc::Log("归因数据返回" + d);
  Raise(onAttributionObjectCallback, d);
}

// ---- Requests ----

bool AdsManager::IsAdsInitSucceed() { return instance && instance->isInitAdsSucceed; }

// The text comes from Java's getRealCountry, so callers get a country, not a network address.
std::string AdsManager::GetIPAddress() { return AJO ? AJO.Call<std::string>("getRealCountry") : std::string(); }

// Raises the success event without touching isInitAdsSucceed, which Callback sets when
// INIT_SUCCEED arrives.
void AdsManager::doOnInitAdsSucceed() {
  if (instance && instance->onInitAdsSucceed.listenerCount() > 0) instance->onInitAdsSucceed.Invoke();
}

void AdsManager::LoadSplash(bool isFullScreen) {
  // Order and types of the arguments must fit the Java method: the desktop classes take loadSplash
  // only as an object followed by a flag.
  if (AJO) AJO.Call("loadSplash", SDKManager::HostActivity, isFullScreen);
}

void AdsManager::ShowSplash() {
  if (AJO) AJO.Call("showSplash", SDKManager::HostActivity);
}

void AdsManager::ShowBanner(bool isTop) {
  if (AJO) AJO.Call("showBanner", SDKManager::HostActivity, isTop);
}

void AdsManager::HideBanenr() {
  if (AJO) AJO.Call("hideBanner");
}

void AdsManager::LoadInterstitial() {
  if (AJO) AJO.Call("loadInterstitial", SDKManager::HostActivity);
}

bool AdsManager::IsAvailableInterstitial() {
  // The handle is tested first, so an empty one ends the expression as false before any Java call.
  return AJO && AJO.Call<bool>("hasInterstitial", SDKManager::HostActivity);
}

void AdsManager::ShowInterstitial(const std::string& scenes) {
  if (AJO) AJO.Call("showInterstitial", SDKManager::HostActivity, scenes);
}

bool AdsManager::IsAvailableIntersPage() { return AJO && AJO.Call<bool>("hasIntersPage", SDKManager::HostActivity); }

void AdsManager::ShowIntersPage(const std::string& scenes) {
  if (AJO) AJO.Call("showIntersPage", SDKManager::HostActivity, scenes);
}

void AdsManager::LoadRewardVideo() {
  if (AJO) AJO.Call("loadRewardVideo", SDKManager::HostActivity);
}

bool AdsManager::IsAvailableRewardVideo(const std::string&) {
  return AJO && AJO.Call<bool>("hasRewardVideo", SDKManager::HostActivity);
}

void AdsManager::ShowRewardVideo(const std::string& scenes) {
  if (AJO) AJO.Call("showRewardVideo", SDKManager::HostActivity, scenes);
}

// Static, so it reaches listeners through the registered manager; with none registered the
// identifier is dropped.
void AdsManager::GetIDCallback(const std::string& id) {
  if (instance && instance->onGetAdvertismentID.listenerCount() > 0) instance->onGetAdvertismentID.Invoke(id);
}

void AdsManager::AgreeCOPPA(bool state) {
  if (AJO) AJO.Call("agreeCOPPA", state);
}

void AdsManager::LoadNative(double weight, double height) {
  // Java takes both sizes as strings; passing the doubles themselves would not match its
  // signature.
  if (AJO) AJO.Call("loadNativeAd", SDKManager::HostActivity, SDKFunc::ObjToStr(weight), SDKFunc::ObjToStr(height));
}

// Unlike the other availability queries, hasNative takes no activity.
bool AdsManager::IsAvailableNative() { return AJO && AJO.Call<bool>("hasNative"); }

void AdsManager::ShowNative(double x, double y) {
  if (AJO) AJO.Call("showNativeAd", SDKManager::HostActivity, SDKFunc::ObjToStr(x), SDKFunc::ObjToStr(y));
}

void AdsManager::HideNative() {
  if (AJO) AJO.Call("hideNative");
}

}  // namespace VantorSDK
