// AnalyticsManager: event and user-property tracking on the native SDK's
// analytics object, and the installation's distinct identifier
// (GetDistinctId), which the real-name check sends to its service.
//
// `args` is a list of values, in practice maps from text keys to values,
// given as a JSON array (nullptr: nothing). It reaches Java as text: "" when
// it is nothing or empty, else its compact JSON. Log lines show json(args):
// its JSON text, "null" for nothing. Log lines are written even while the
// analytics object is empty; the Java calls are not made then.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/java/java_object.h"

namespace VantorSDK {

class AnalyticsManager {
public:
  // The analytics object (SDKManager::SDK_Analytics), taken by Set().
  static inline engine::JavaObject AJO;

  static void Set();

  static void LogLaunchWithType(const std::string& type, const std::string& reason,
                                const nlohmann::json& args = nullptr);
  // An event with properties: a filled map goes as a one-element array and
  // is emptied once sent; an empty map or nullptr sends the bare event.
  // Nothing happens for an empty name.
  static void SetThinkTrackEvent(const std::string& eventName, nlohmann::json* dict = nullptr);
  static void LogTaskEventWithPageNew(const std::string& page, const std::string& container, const std::string& action,
                                      const std::string& status, const nlohmann::json& args = nullptr);
  static void LogTaskEvent(const std::string& action, const nlohmann::json& args = nullptr);
  static void LogPageViewBeginEventWithPage(const std::string& page, const nlohmann::json& args = nullptr);
  static void LogPageViewEndEventWithPage(const std::string& page, const nlohmann::json& args = nullptr);
  static void LogPageViewBeginEvent(const std::string& action, const nlohmann::json& args = nullptr);
  static void LogPageViewEndEvent(const std::string& action, const nlohmann::json& args = nullptr);
  static void LogClickEventWithPage(const std::string& page, const std::string& container, const std::string& action,
                                    const nlohmann::json& args = nullptr);
  static void LogShowEventWithPage(const std::string& page, const std::string& container, const std::string& action,
                                   const nlohmann::json& args = nullptr);
  static void LogClickEvent(const std::string& action, const nlohmann::json& args = nullptr);
  static void LogShowEvent(const std::string& action, const nlohmann::json& args = nullptr);
  static void SetUserProperty(const std::string& userProperty, bool once);
  static void AddUserProperty(const std::string& userPropertyJson);
  static void SetAttributionType(const std::string& type);
  // The installation's distinct identifier; "" before the bridge started.
  static std::string getThinkDataDistinctId();
  static std::string GetDistinctId();
  static void logGooglePlaySubscribe(const std::string& iap_id, const std::string& date_type, double price,
                                     const std::string& currency, const std::string& source);
  static void logGooglePlayIAP(const std::string& iap_id, double price, const std::string& currency,
                               const std::string& source);
  static void UpdateTrackerNetwork(const std::string& network, const std::string& campaign, const std::string& adGroup,
                                   const std::string& creative);
  static std::string getAFid();

  // What Java gets for `args`, and what the log lines show.
  static std::string ArgsText(const nlohmann::json& args);
  static std::string ArgsJson(const nlohmann::json& args);
};

}  // namespace VantorSDK
