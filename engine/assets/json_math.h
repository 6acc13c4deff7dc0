// JSON forms of the math types: [x, y] / [x, y, z] / [r, g, b, a] or
// {"x": ..}; "#RRGGBB(AA)" for colours.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

// Parses a JSON document from outside (a file, a reply, a message) like
// nlohmann::json::parse, and refuses one nested deeper than kMaxJsonDepth
// arrays and objects: copying or printing such a value recurses once per
// level and would run out of stack. Throws std::invalid_argument (too deep)
// or the library's parse_error (malformed).
constexpr int kMaxJsonDepth = 256;
nlohmann::json ParseJson(std::string_view text);
// ParseJson that never throws: a discarded value (is_discarded()) when the
// text is malformed or too deep, with the reason in `why` when given.
nlohmann::json ParseJsonOrDiscard(std::string_view text, std::string* why = nullptr);

// A JSON number as a float: false when `j` is not a number. A number past
// the float range becomes an infinity of its sign (a plain conversion would
// be undefined); callers that need finite values check for them.
bool JsonToFloat(const nlohmann::json& j, float& out);

// Components that are not numbers throw std::invalid_argument.
void to_json(nlohmann::json& j, const Vector2& v);
void from_json(const nlohmann::json& j, Vector2& v);
void to_json(nlohmann::json& j, const Vector3& v);
void from_json(const nlohmann::json& j, Vector3& v);
void to_json(nlohmann::json& j, const Color& v);
void from_json(const nlohmann::json& j, Color& v);
void to_json(nlohmann::json& j, const Rect& v);
void from_json(const nlohmann::json& j, Rect& v);

}  // namespace engine
