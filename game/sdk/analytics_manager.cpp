/*
 * Forwards tracking events, user properties and purchase records to the SDK's Java analytics
 * object. Most event methods follow one path: write a log line where they have one, then, if Set
 * has taken a handle, call the Java method with the arguments turned into text by ArgsText.
 * SetThinkTrackEvent differs, as it picks one of two Java methods and empties the caller's map
 * after sending. Nothing is queued, so an event logged before Set does not reach Java later.
 */
#include "game/sdk/analytics_manager.h"

#include "game/sdk/sdk_func.h"
#include "game/sdk/sdk_manager.h"

namespace VantorSDK {

namespace {

// Compact output with non-ASCII characters left as they are. The replace handler matters: plain
// dump() throws on invalid UTF-8, while this one writes a replacement character, so a damaged text
// cannot stop an event.
std::string Dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

}  // namespace

std::string AnalyticsManager::ArgsText(const nlohmann::json& args) {
  // Only the outer value is tested: [] becomes "", but [{}] is sent as "[{}]", and an empty JSON
  // string is sent as its two quotes.
  if (args.is_null() || (args.is_structured() && args.empty())) return "";
  return Dump(args);
}

// Keeps what ArgsText blanks out, so an empty list shows in the log as [] while Java gets "".
std::string AnalyticsManager::ArgsJson(const nlohmann::json& args) { return Dump(args); }

// Until this runs with a filled SDK_Analytics, the calls below are skipped and GetDistinctId
// answers "".
void AnalyticsManager::Set() { AJO = SDKManager::SDK_Analytics; }

void AnalyticsManager::LogLaunchWithType(const std::string& type, const std::string& reason,
                                         const nlohmann::json& args) {
  if (AJO) AJO.Call("logLaunchEventWithType", type, reason, ArgsText(args));
}

void AnalyticsManager::SetThinkTrackEvent(const std::string& eventName, nlohmann::json* dict) {
  if (eventName.empty()) return;
  if (!dict || dict->is_null() || (dict->is_structured() && dict->empty())) {
    // The bare event has a Java method of its own that takes just the name, so no empty argument
    // text is sent.
    if (AJO) AJO.Call("logThinkingDataEvent", eventName);
    return;
  }
  // Leaving here keeps the caller's map filled, so its properties are not lost when nothing was
  // sent.
  if (!AJO) return;
  // A map {"level":3} is sent as [{"level":3}]. The text is built and sent before the map is
  // replaced by an empty one, so the caller can refill the same map for its next event.
  AJO.Call("logThinkingDataEventArgs", eventName, Dump(nlohmann::json::array({*dict})));
  *dict = nlohmann::json::object();
}

void AnalyticsManager::LogTaskEventWithPageNew(const std::string& page, const std::string& container,
                                               const std::string& action, const std::string& status,
                                               const nlohmann::json& args) {
  // The log line shows page and container only; action, status and args go to Java alone.
  SDKFunc::Log("logTaskEventWithPage:" + page + " container=" + container);
  if (AJO) AJO.Call("logTaskEventWithPage", page, container, action, status, ArgsText(args));
}

void AnalyticsManager::LogTaskEvent(const std::string& action, const nlohmann::json& args) {
  SDKFunc::Log("LogTaskEvent: action = " + action + "," + ArgsJson(args));
  if (AJO) AJO.Call("logTaskEvent", action, ArgsText(args));
}

void AnalyticsManager::LogPageViewBeginEventWithPage(const std::string& page, const nlohmann::json& args) {
  // No log line here or in the matching end call, unlike the two variants below that take an
  // action.
  if (AJO) AJO.Call("logPageViewBeginEventWithPage", page, ArgsText(args));
}

void AnalyticsManager::LogPageViewEndEventWithPage(const std::string& page, const nlohmann::json& args) {
  if (AJO) AJO.Call("logPageViewEndEventWithPage", page, ArgsText(args));
}

// Begin and end are sent independently. No state is kept between them, so an end without a begin
// goes out all the same.
void AnalyticsManager::LogPageViewBeginEvent(const std::string& action, const nlohmann::json& args) {
  SDKFunc::Log("LogPageViewBeginEvent:action=" + action + "," + ArgsJson(args));
  if (AJO) AJO.Call("logPageViewBeginEvent", action, ArgsText(args));
}

void AnalyticsManager::LogPageViewEndEvent(const std::string& action, const nlohmann::json& args) {
  SDKFunc::Log("LogPageViewEndEvent:action=" + action + "," + ArgsJson(args));
  if (AJO) AJO.Call("logPageViewEndEvent", action, ArgsText(args));
}

void AnalyticsManager::LogClickEventWithPage(const std::string& page, const std::string& container,
                                             const std::string& action, const nlohmann::json& args) {
  SDKFunc::Log("logClickEventWithPage:" + page + " container=" + container);
  if (AJO) AJO.Call("logClickEventWithPage", page, container, action, ArgsText(args));
}

void AnalyticsManager::LogShowEventWithPage(const std::string& page, const std::string& container,
                                            const std::string& action, const nlohmann::json& args) {
  SDKFunc::Log("LogShowEventWithPage:" + page + " container=" + container);
  if (AJO) AJO.Call("logShowEventWithPage", page, container, action, ArgsText(args));
}

void AnalyticsManager::LogClickEvent(const std::string& action, const nlohmann::json& args) {
  // What follows "container=" in this line is the args JSON, as the call has no container.
  SDKFunc::Log("logClickEvent:" + action + " container=" + ArgsJson(args));
  if (AJO) AJO.Call("logClickEvent", action, ArgsText(args));
}

void AnalyticsManager::LogShowEvent(const std::string& action, const nlohmann::json& args) {
  SDKFunc::Log("LogShowEvent:" + action + " container = " + ArgsJson(args));
  if (AJO) AJO.Call("logShowEvent", action, ArgsText(args));
}

void AnalyticsManager::SetUserProperty(const std::string& userProperty, bool once) {
  SDKFunc::Log("SetUserProperty:" + userProperty + " once=" + (once ? "True" : "False"));
  if (AJO) AJO.Call("setUserProperty", userProperty, once);
}

// The JSON text is passed on unparsed, so a malformed one is not caught here.
void AnalyticsManager::AddUserProperty(const std::string& userPropertyJson) {
  SDKFunc::Log("AddUserProperty:" + userPropertyJson);
  if (AJO) AJO.Call("addUserProperty", userPropertyJson);
}

void AnalyticsManager::SetAttributionType(const std::string& type) {
  if (AJO) AJO.Call("setAttributionType", type);
}

// Same value as GetDistinctId under a second name; a change there reaches both.
std::string AnalyticsManager::getThinkDataDistinctId() { return GetDistinctId(); }

std::string AnalyticsManager::GetDistinctId() { return AJO ? AJO.Call<std::string>("getDistinctId") : std::string(); }

void AnalyticsManager::logGooglePlaySubscribe(const std::string& iap_id, const std::string& date_type, double price,
                                              const std::string& currency, const std::string& source) {
  // The Java signature is text, text, double, text, text, so the price must stay a double in third
  // place. purchaseAppContent below has no date type, which moves its price to second place.
  if (AJO) AJO.Call("subscribeAppContent", iap_id, date_type, price, currency, source);
}

void AnalyticsManager::logGooglePlayIAP(const std::string& iap_id, double price, const std::string& currency,
                                        const std::string& source) {
  if (AJO) AJO.Call("purchaseAppContent", iap_id, price, currency, source);
}

void AnalyticsManager::UpdateTrackerNetwork(const std::string& network, const std::string& campaign,
                                            const std::string& adGroup, const std::string& creative) {
  if (AJO) AJO.Call("updateTrackerNetwork", network, campaign, adGroup, creative);
}

std::string AnalyticsManager::getAFid() {
  // Logged even when the handle is empty and the answer is "".
  SDKFunc::Log("getAFid");
  return AJO ? AJO.Call<std::string>("getAfId") : std::string();
}

}  // namespace VantorSDK
