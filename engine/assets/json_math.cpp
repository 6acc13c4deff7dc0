/*
 * Parses JSON text with a limit on nesting and converts numbers, vectors, colours and rectangles
 * to and from JSON. Both parse functions scan the text with DepthCheck first and build a document
 * only if the depth is within kMaxJsonDepth; one reports failure by throwing, the other by a
 * discarded value. The from_json functions read their parts through At, which accepts arrays by
 * position and objects by key, while to_json writes arrays.
 */
#include "engine/assets/json_math.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

namespace {
// Counts nesting on a first pass; stops at the first level too deep.
struct DepthCheck final : nlohmann::json_sax<nlohmann::json> {
  int depth = 0;
  bool tooDeep = false;
  // Returning false makes the parser stop. Only arrays and objects count: "[[1]]" reaches depth 2,
  // and a depth equal to kMaxJsonDepth is still accepted.
  bool Open() { return !(tooDeep = ++depth > kMaxJsonDepth); }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Open(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth, true; }
  bool start_array(std::size_t) override { return Open(); }
  bool end_array() override { return --depth, true; }
  // Ends the scan quietly on malformed text; the real parse then meets the same error and reports
  // it.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};
}  // namespace

nlohmann::json ParseJson(std::string_view text) {
  DepthCheck check;
  // The final false turns strict mode off, so text after the document is not examined here but by
  // the full parse below.
  nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, false);
  if (check.tooDeep)
    throw std::invalid_argument("nested deeper than " + std::to_string(kMaxJsonDepth) + " arrays and objects");
  return nlohmann::json::parse(text);
}

nlohmann::json ParseJsonOrDiscard(std::string_view text, std::string* why) {
  DepthCheck check;
  nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, false);
  // Text nested too deep gets the same discarded value as a syntax error, so callers need a single
  // test. `why` is written only on failure and may be null.
  nlohmann::json doc = check.tooDeep ? nlohmann::json(nlohmann::json::value_t::discarded)
                                     : nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() && why)
    *why = check.tooDeep ? "nested deeper than " + std::to_string(kMaxJsonDepth) + " arrays and objects" : "not JSON";
  return doc;
}

// On false, out is left untouched. Converting a double beyond float's range is undefined, so such
// values become infinities: 1e39 lies above FLT_MAX (about 3.4e38) and gives INFINITY.
bool JsonToFloat(const nlohmann::json& j, float& out) {
  if (!j.is_number()) return false;
  double d = j.get<double>();
  if (std::isnan(d)) return false;
  out = d > FLT_MAX ? INFINITY : d < -FLT_MAX ? -INFINITY : float(d);
  return true;
}

namespace {
float Number(const nlohmann::json& j, const char* key) {
  float f = 0;
  if (!JsonToFloat(j, f)) throw std::invalid_argument(std::string(key) + " is not a number");
  return f;
}
// Only an absent part takes the default; one that is present but not a number throws. Surplus
// array elements and unknown keys are ignored.
float At(const nlohmann::json& j, size_t i, const char* key, float def) {
  if (j.is_array()) return i < j.size() ? Number(j[i], key) : def;
  if (j.is_object()) return j.contains(key) ? Number(j[key], key) : def;
  throw std::invalid_argument("expected an array or an object of numbers");
}
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void to_json(nlohmann::json& j, const Vector2& v) { j = nlohmann::json::array({v.x, v.y}); }
// {"y": 2} gives (0, 2), and so does [0, 2].
void from_json(const nlohmann::json& j, Vector2& v) { v = {At(j, 0, "x", 0), At(j, 1, "y", 0)}; }
void to_json(nlohmann::json& j, const Vector3& v) { j = nlohmann::json::array({v.x, v.y, v.z}); }
void from_json(const nlohmann::json& j, Vector3& v) { v = {At(j, 0, "x", 0), At(j, 1, "y", 0), At(j, 2, "z", 0)}; }
void to_json(nlohmann::json& j, const Color& v) { j = nlohmann::json::array({v.r, v.g, v.b, v.a}); }
void from_json(const nlohmann::json& j, Color& v) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) throw std::invalid_argument("colour text must be #RRGGBB or #RRGGBBAA");
    // Alpha starts at 255, so six-digit text is opaque.
    uint8_t b[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < s.size() / 2; ++i) {
      int hi = Hex(s[2 * i]), lo = Hex(s[2 * i + 1]);
      if (hi < 0 || lo < 0) throw std::invalid_argument("colour text has a non-hex digit");
      // Two digits make one byte: "80" is 8 * 16 + 0 = 128, so "#FF8000" gives 255, 128, 0 and
      // alpha 255.
      b[i] = uint8_t(hi * 16 + lo);
    }
    v = Color::FromBytes(b[0], b[1], b[2], b[3]);
    return;
  }
  // Missing channels default to 1, not 0: [1, 0, 0] is opaque red and an empty array is white.
  v = {At(j, 0, "r", 1), At(j, 1, "g", 1), At(j, 2, "b", 1), At(j, 3, "a", 1)};
}
void to_json(nlohmann::json& j, const Rect& v) { j = nlohmann::json::array({v.x, v.y, v.width, v.height}); }
void from_json(const nlohmann::json& j, Rect& v) {
  // [10, 20] sets only the position and leaves width and height at 0.
  v = {At(j, 0, "x", 0), At(j, 1, "y", 0), At(j, 2, "width", 0), At(j, 3, "height", 0)};
}

}  // namespace engine
