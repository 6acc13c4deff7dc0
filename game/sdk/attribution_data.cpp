/*
 * Turns an attribution payload into a record in two steps: the text is parsed to a JSON object,
 * then the four fields are read in turn.
 */
#include "game/sdk/attribution_data.h"

#include "game/sdk/sdk_json.h"

namespace VantorSDK {

namespace {

// True means the parse may go on, not that a value was found: a missing or null key leaves `out`
// untouched.
bool ReadField(const nlohmann::json& doc, const char* key, std::string& out, std::string* why) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return true;
  if (it->is_string()) {
    out = it->get<std::string>();
    return true;
  }
  if (it->is_structured()) {
    if (why) *why = std::string("\"") + key + "\" is a " + it->type_name() + ", not a text";
    return false;
  }
  // Only numbers and flags get here: 12 becomes "12", true becomes "true".
  out = it->dump();
  return true;
}

}  // namespace

std::optional<AttributionData> AttributionData::Parse(const std::string& text, std::string* why) {
  std::optional<nlohmann::json> parsed = ParseMessageObject(text, why);
  if (!parsed) return std::nullopt;
  const nlohmann::json& doc = *parsed;
  AttributionData data;
  // Stops at the first bad field, so `why` names that one and no partly filled record gets out.
  if (!ReadField(doc, "att_network", data.att_network, why) ||
      !ReadField(doc, "att_campaign", data.att_campaign, why) ||
      !ReadField(doc, "att_adgroup", data.att_adgroup, why) || !ReadField(doc, "att_creative", data.att_creative, why))
    return std::nullopt;
  return data;
}

}  // namespace VantorSDK
