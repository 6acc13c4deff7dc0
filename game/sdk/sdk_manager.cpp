/*
 * Carries data both ways between the game and the Java SDK. Awake fills the static Java handles
 * and then has the area managers take theirs. After that the start-up calls go out through
 * SDK_Control, while replies enter at CommCallback, which parses each message and passes its
 * payload to the ad manager or the tools manager by method name. The handles are shared by the
 * whole process, so the start-up calls do nothing until Awake has run, and ClearHandles empties
 * the managers' handles along with these.
 */
#include "game/sdk/sdk_manager.h"

#include "engine/core/game_object.h"
#include "engine/platform/java/desktop_java_runtime.h"
#include "game/sdk/ads_manager.h"
#include "game/sdk/analytics_manager.h"
#include "game/sdk/attribution_manager.h"
#include "game/sdk/firebase_manager.h"
#include "game/sdk/sdk_callback_data.h"
#include "game/sdk/sdk_func.h"
#include "game/sdk/tools_manager.h"

namespace VantorSDK {

namespace {

// The engine's player class, which holds the running activity.
engine::JavaObject RunningActivity() {
  return engine::JavaClass(engine::DesktopJavaRuntime::PLAYER_CLASS).GetStatic<engine::JavaObject>("currentActivity");
}

engine::JavaObject InstanceOf(const char* className) {
  return engine::JavaClass(className).CallStatic<engine::JavaObject>("instance");
}

}  // namespace

SDKManager* SDKManager::CreateBridge() {
  if (bridge_) return bridge_;
  engine::GameObject* go = engine::GameObject::Create(CALLBACK_OBJECT);
  // Awake looks for AdsManager::instance and logs an error when there is none, so the ad manager
  // goes on before this component.
  go->AddComponent<AdsManager>();
  return go->AddComponent<SDKManager>();
}

void SDKManager::Awake() {
  engine::DontDestroyOnLoad(gameObject());
  // CreateBridge only reads bridge_; it is filled here, and a bridge that is still alive keeps its
  // place.
  if (!bridge_) bridge_ = this;
  RegisterMessage(CALLBACK_METHOD, [this](const std::string& message) { CommCallback(message); });

  HostActivity = RunningActivity();
  SDK_Control = InstanceOf(PACKAGE_NAME_Control);
  SDK_Tools = engine::JavaClass(PACKAGE_NAME_Tools);
  SDK_Ads = InstanceOf(PACKAGE_NAME_Ads);
  SDK_Attribution = InstanceOf(PACKAGE_NAME_Attribution);
  SDK_Analytics = InstanceOf(PACKAGE_NAME_Analytics);

  // ToolsManager::Set copies SDK_Tools and calls GetContext, which needs HostActivity, so both
  // must be filled before this point. A later change to SDK_Tools would not reach the copy.
  ToolsManager::Set();
  AnalyticsManager::Set();
  if (AdsManager::instance) AdsManager::instance->Set();
  else SDKFunc::LogError("no ad manager registered at start-up; ad callbacks will be dropped");
  AttributionManager::Set();
  FireBaseManager::Set();
}

void SDKManager::Init() {
  if (SDK_Control) SDK_Control.Call("init", HostActivity);
}

void SDKManager::InitAnalytics() {
  if (SDK_Control) SDK_Control.Call("initAnalytics");
}

void SDKManager::InitAttribution() {
  if (SDK_Control) SDK_Control.Call("initAttribution");
}

void SDKManager::initAds() {
  if (SDK_Control) SDK_Control.Call("initAds", HostActivity);
}

// Calls the same Java method name as initAds(), told apart by the extra flag argument.
void SDKManager::InitAds(bool isAutoLoaded) {
  if (SDK_Control) SDK_Control.Call("initAds", HostActivity, isAutoLoaded);
}

engine::JavaObject SDKManager::GetContext() {
  if (!HostActivity) return engine::JavaObject();
  if (!G_GetContext) G_GetContext = HostActivity.Call<engine::JavaObject>("getApplicationContext");
  return G_GetContext;
}

void SDKManager::CommCallback(const std::string& message) {
  SDKFunc::Log("CommCallback" + message);
  std::string why;
  auto data = SdkCallBackData::Parse(message, &why);
  if (!data) {
    SDKFunc::LogError("CommCallback: message ignored, not a JSON object with text values: " + why);
    return;
  }
  const std::string& m = data->m;
  const std::string& d = data->d;
  auto is = [&](MethodName name) { return m == MethodNameText(name); };
  auto ads = [&]() -> AdsManager* {
    if (!AdsManager::instance) SDKFunc::LogError("CommCallback: no ad manager registered; " + m + " dropped");
    return AdsManager::instance;
  };

  // A name that matches no branch is dropped without an error; the log line at the top is its only
  // trace.
  if (is(MethodName::Callback)) {
    if (auto* a = ads()) a->Callback(d);
  } else if (is(MethodName::ImpressionCallback)) {
    if (auto* a = ads()) a->ImpressionCallback(d);
  } else if (is(MethodName::TransIdCallback)) {
    if (auto* a = ads()) a->onTransIdDataCallback(d);
  } else if (is(MethodName::ReyunAttributionCallback)) {
    if (auto* a = ads()) a->ReyunAttributionCallback(d);
  } else if (is(MethodName::ReyunIdCallback) || is(MethodName::GetIDCallback)) {
    // Accepted; nothing listens to these.
  } else if (is(MethodName::RewardSecretKeyCallback)) {
    if (auto* a = ads()) a->RewardSecretKeyCallback(d);
  } else if (is(MethodName::AttributionObject)) {
    if (auto* a = ads()) a->AttributionDataCallback(d);
  } else if (is(MethodName::SetLogLevel)) {
    // The payload arrives as text and is converted there, so "3" sets level 3.
    ToolsManager::SetLogLevel(d);
  }
}

void SDKManager::ClearHandles() {
  HostActivity = {};
  SDK_Control = {};
  SDK_Ads = {};
  SDK_Attribution = {};
  SDK_Analytics = {};
  SDK_Tools = {};
  G_GetContext = {};
  bridge_.reset();
  AdsManager::instance.reset();
  // The managers hold handles of their own, so clearing only the ones above would leave Java
  // objects from the old run in use.
  AdsManager::AJO = {};
  AnalyticsManager::AJO = {};
  AttributionManager::AJO = {};
  FireBaseManager::AJO = {};
  ToolsManager::AJO = {};
}

}  // namespace VantorSDK
