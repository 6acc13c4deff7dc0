/*
 * Turns a reply body into the code, msg and records envelope, giving nothing when the body, the
 * code or the msg cannot be read.
 */
#include "game/server/web_ret.h"

#include "engine/assets/json_math.h"

#include "game/server/record_reader.h"

std::optional<webRet> webRet::Parse(std::string_view body) {
  nlohmann::json doc;
  try {
    doc = engine::ParseJson(body);  // nesting past its limit is refused like malformed text
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!doc.is_object()) return std::nullopt;
  webRet ret;
  // An explicit null counts as a missing key, here and for "msg".
  if (const auto* code = webjson::FindKey(doc, "code"); code && !code->is_null()) {
    int32_t value = 0;
    if (!webjson::ReadInt(*code, value)) return std::nullopt;
    ret.code = value;
  }
  if (const auto* msg = webjson::FindKey(doc, "msg"); msg && !msg->is_null()) {
    if (!webjson::ReadText(*msg, ret.msg)) return std::nullopt;
  }
  // doc is a non-const local that nothing reads afterwards, so the payload can be moved out
  // instead of copied.
  if (const auto* records = webjson::FindKey(doc, "records")) ret.records = std::move(*const_cast<nlohmann::json*>(records));
  return ret;
}
