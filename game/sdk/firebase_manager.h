// FireBaseManager: Firebase events on the native SDK's Firebase object,
// present only when the SDK ships its Firebase class. Each operation logs
// its line first, then calls Java when the object is there.
#pragma once
#include <string>

#include "engine/platform/java/java_object.h"

namespace VantorSDK {

class FireBaseManager {
public:
  static constexpr const char* PACKAGE_NAME_FireBase = "com.vantor.firebase.FireBaseManager";

  // The Firebase object; empty when the class is absent.
  static inline engine::JavaObject AJO;

  // Asks the tools class whether the Firebase class exists and, if so,
  // takes its "instance"(). Runs after ToolsManager::Set.
  static void Set();
  static void LogFirebaseEvent(const std::string& eventName, const std::string& par);
  static void SetFirebaseUserProperty(const std::string& eventName, const std::string& eventValue);
  static void LogFirebaseRevenueEvent(double revenue, const std::string& networkName, const std::string& adType);
};

}  // namespace VantorSDK
