/*
 * Converts between the SDK's JSON callback text and its name and payload pair, and gives the text
 * of each callback name. Parse and ToJson use the same two keys, so a message built by one can be
 * read by the other.
 */
#include "game/sdk/sdk_callback_data.h"

#include "game/sdk/sdk_json.h"

namespace VantorSDK {

const char* MethodNameText(MethodName name) {
  switch (name) {
    case MethodName::Callback: return "Callback";
    case MethodName::ImpressionCallback: return "ImpressionCallback";
    case MethodName::ReyunAttributionCallback: return "ReyunAttributionCallback";
    case MethodName::ReyunIdCallback: return "ReyunIdCallback";
    case MethodName::GetIDCallback: return "GetIDCallback";
    case MethodName::RewardSecretKeyCallback: return "RewardSecretKeyCallback";
    case MethodName::AttributionObject: return "AttributionObject";
    case MethodName::SetLogLevel: return "SetLogLevel";
    case MethodName::TransIdCallback: return "TransIdCallback";
  }
  // Reached only by a value outside the enum, such as 8, which the numbering skips.
  return "";
}

namespace {

bool ReadText(const nlohmann::json& doc, const char* key, std::string& out, std::string* why) {
  auto it = doc.find(key);
  // An absent or null key succeeds and leaves `out` as it was, which for Parse is the empty
  // default. A number is refused: {"m": 5} gives the reason "m" is a number, not a text.
  if (it == doc.end() || it->is_null()) return true;
  if (!it->is_string()) {
    if (why) *why = std::string("\"") + key + "\" is a " + it->type_name() + ", not a text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<SdkCallBackData> SdkCallBackData::Parse(const std::string& message, std::string* why) {
  std::optional<nlohmann::json> parsed = ParseMessageObject(message, why);
  if (!parsed) return std::nullopt;
  const nlohmann::json& doc = *parsed;
  SdkCallBackData data;
  if (!ReadText(doc, "m", data.m, why) || !ReadText(doc, "d", data.d, why)) return std::nullopt;
  return data;
}

std::string SdkCallBackData::ToJson() const {
  // The replace handler matters for payloads with invalid UTF-8: dump would throw on them by
  // default, and here substitutes U+FFFD.
  return nlohmann::json{{"m", m}, {"d", d}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace VantorSDK
