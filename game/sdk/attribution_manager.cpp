/*
 * Sends attribution and revenue events to the SDK's Java attribution object. Set takes the handle
 * once SDKManager has it; events sent before that are dropped, not queued.
 */
#include "game/sdk/attribution_manager.h"

#include "game/sdk/sdk_func.h"
#include "game/sdk/sdk_manager.h"

namespace VantorSDK {

void AttributionManager::Set() {
  SDKFunc::Log("设置归因");
  AJO = SDKManager::SDK_Attribution;
}

// Goes through SDKManager rather than AJO, so it does not depend on Set having run.
void AttributionManager::InitAttribution() { SDKManager::InitAttribution(); }

void AttributionManager::LogAppFlyerEvent(const std::string& eventName) {
  if (eventName.empty() || !AJO) return;
  AJO.Call("logAppFlyerEvent", eventName);
}

void AttributionManager::LogAppFlyerEvent(const std::string& eventName, const std::string& eventValue) {
  if (eventName.empty() || !AJO) return;
  // Only the name is checked: an empty value still goes out through the two-argument Java method.
  AJO.Call("logAppFlyerEvent", eventName, eventValue);
}

void AttributionManager::LogAppFlyerRevenue(const std::string& eventName, const std::string& id, double prices,
                                            const std::string& currency) {
  if (eventName.empty() || !AJO) return;
  AJO.Call("logAppFlyerRevenue", eventName, id, prices, currency);
}

void AttributionManager::LogReYunEvent(const std::string& eventToken) {
  if (eventToken.empty() || !AJO) return;
  // Java knows this call as setTrackingEvent and takes the token alone.
  AJO.Call("setTrackingEvent", eventToken);
}

void AttributionManager::LogReYunRevenueEvent(const std::string& transitionID, double currencyAmount,
                                              const std::string& currencyType, const std::string& paymentType) {
  // No text is checked here, so an empty transaction identifier is passed on; only an empty handle
  // stops the call.
  if (AJO) AJO.Call("logReYunRevenue", transitionID, currencyAmount, currencyType, paymentType);
}

void AttributionManager::LogToTBKeyAction(const std::string& eventName) {
  if (AJO) AJO.Call("logTBAction", eventName);
}

void AttributionManager::LogReYunRegisterEvent(const std::string& account) {
  if (AJO) AJO.Call("logReYunRegister", account);
}

}  // namespace VantorSDK
