/*
 * Forwards analytics calls to a Java singleton, which Set fetches only after the tools class has
 * confirmed that its class exists. The other methods test AJO before calling Java, so without the
 * object they just write their log line.
 */
#include "game/sdk/firebase_manager.h"

#include <exception>

#include "game/sdk/sdk_func.h"
#include "game/sdk/tools_manager.h"

namespace VantorSDK {

void FireBaseManager::Set() {
  SDKFunc::Log("set Firebase");
  try {
    if (ToolsManager::CheckClass(PACKAGE_NAME_FireBase))
      AJO = engine::JavaClass(PACKAGE_NAME_FireBase).CallStatic<engine::JavaObject>("instance");
  } catch (const std::exception&) {
    // Emptied so that a failed lookup turns later calls into log lines, and the exception does not
    // reach the caller of Set.
    AJO = {};
    SDKFunc::LogError("set Firebase error");
  }
}

void FireBaseManager::LogFirebaseEvent(const std::string& eventName, const std::string& par) {
  SDKFunc::Log("LogFirebaseEvent,eventName=" + eventName + ",par=" + par);
  if (AJO) AJO.Call("logFirebaseEvent", eventName, par);
}

void FireBaseManager::SetFirebaseUserProperty(const std::string& eventName, const std::string& eventValue) {
  SDKFunc::Log("SetFirebaseUserProperty,eventName=" + eventName + ",eventValue=" + eventValue);
  if (AJO) AJO.Call("setFirebaseUserProperty", eventName, eventValue);
}

void FireBaseManager::LogFirebaseRevenueEvent(double revenue, const std::string& networkName,
                                              const std::string& adType) {
  SDKFunc::Log("LogFirebaseRevenueEvent,revenue=" + SDKFunc::ObjToStr(revenue) + ",networkName=" + networkName +
               ",adType=" + adType);
  // The amount goes to Java as a number; its text form above is only for the log.
  if (AJO) AJO.Call("logFirebaseRevenueEvent", engine::JavaValue(revenue), networkName, adType);
}

}  // namespace VantorSDK
