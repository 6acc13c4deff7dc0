// Reading the native side's JSON messages: one place that turns a message into an object
// document or says why it is not one.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/json_math.h"

namespace VantorSDK {

// The message as a JSON object, or nothing with `why` set ("not JSON", "a JSON array, not an
// object"). Never throws.
inline std::optional<nlohmann::json> ParseMessageObject(const std::string& text, std::string* why) {
  nlohmann::json doc = engine::ParseJsonOrDiscard(text, why);
  if (doc.is_discarded()) return std::nullopt;
  if (!doc.is_object()) {
    if (why) *why = std::string("a JSON ") + doc.type_name() + ", not an object";
    return std::nullopt;
  }
  return doc;
}

}  // namespace VantorSDK
