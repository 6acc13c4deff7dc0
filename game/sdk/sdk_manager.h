// SDKManager: the root of the native SDK bridge. When created it keeps its
// object across scene loads, takes the running activity and one Java object
// per SDK area, and hands each area manager its handle, in this order:
// tools, analytics, ads, attribution, Firebase. It also takes every
// callback the SDK sends back (CommCallback) and dispatches it by name.
//
// The bridge object is made once with CreateBridge(): a scene object named
// CALLBACK_OBJECT carrying the ad manager and this component, which the
// native side addresses as CALLBACK_OBJECT's "CommCallback".
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/platform/java/java_object.h"

namespace VantorSDK {

class SDKManager : public engine::Component {
  DROVIK_COMPONENT(SDKManager)

  static constexpr const char* PACKAGE_NAME_Control = "com.vantor.control.VantorSDKInit";
  static constexpr const char* PACKAGE_NAME_Ads = "com.vantor.control.VantorSDKAds";
  static constexpr const char* PACKAGE_NAME_Attribution = "com.vantor.control.VantorSDKAttribution";
  static constexpr const char* PACKAGE_NAME_Analytics = "com.vantor.control.VantorSDKAnalytics";
  static constexpr const char* PACKAGE_NAME_Tools = "com.vantor.tools.ToolsUtil";

  // The scene object the native SDK sends its callbacks to.
  static constexpr const char* CALLBACK_OBJECT = "VantorSDK";
  static constexpr const char* CALLBACK_METHOD = "CommCallback";

  // Handles, set at start-up and kept for the process (empty before).
  static inline engine::JavaObject HostActivity;
  static inline engine::JavaObject SDK_Control;
  static inline engine::JavaObject SDK_Ads;
  static inline engine::JavaObject SDK_Attribution;
  static inline engine::JavaObject SDK_Analytics;
  static inline engine::JavaClass SDK_Tools;
  static inline engine::JavaObject G_GetContext;

  // The bridge object (CALLBACK_OBJECT with AdsManager and SDKManager),
  // made on the first call and returned from then on while it lives.
  static SDKManager* CreateBridge();

  // Start-up calls on SDK_Control, offered to whoever decides when the SDK
  // starts; each is skipped while SDK_Control is empty.
  static void Init();
  static void InitAnalytics();
  static void InitAttribution();
  static void initAds();
  static void InitAds(bool isAutoLoaded);
  // Nothing to do on this platform.
  static void AppFlyerStart() {}
  static void InitNewAppFlyer(const std::string&, const std::string&) {}
  static void NewAppFlyerStart() {}

  static engine::JavaObject GetCurrentlyActivity() { return HostActivity; }
  // The application context: asked of HostActivity once, then cached.
  // Empty (and nothing cached) while HostActivity is empty.
  static engine::JavaObject GetContext();

  // One callback message {"m": name, "d": payload}. A message that is not a
  // JSON object with text values gets one error line and is dropped.
  void CommCallback(const std::string& message);

  // Forgets every handle and the bridge object: the process starts over
  // (the engine's reset between tests).
  static void ClearHandles();

protected:
  void Awake() override;

private:
  static inline engine::Ref<SDKManager> bridge_;
};

}  // namespace VantorSDK
