// AttributionManager: install-attribution and revenue events for the
// attribution services, as calls on the native SDK's attribution object.
// Every call is skipped while that object is empty.
#pragma once
#include <string>

#include "engine/platform/java/java_object.h"

namespace VantorSDK {

class AttributionManager {
public:
  // The attribution object (SDKManager::SDK_Attribution), taken by Set().
  static inline engine::JavaObject AJO;

  // Logs "设置归因" and takes the attribution object.
  static void Set();
  static void InitAttribution();
  // These four make no call for an empty name or token.
  static void LogAppFlyerEvent(const std::string& eventName);
  static void LogAppFlyerEvent(const std::string& eventName, const std::string& eventValue);
  static void LogAppFlyerRevenue(const std::string& eventName, const std::string& id, double prices,
                                 const std::string& currency);
  static void LogReYunEvent(const std::string& eventToken);
  static void LogReYunRevenueEvent(const std::string& transitionID, double currencyAmount,
                                   const std::string& currencyType, const std::string& paymentType);
  static void LogToTBKeyAction(const std::string& eventName);
  static void LogReYunRegisterEvent(const std::string& account);
};

}  // namespace VantorSDK
