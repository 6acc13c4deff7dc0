/*
 * Converts values of a parsed JSON reply into text, int and float fields, accepting keys in
 * another letter case and numbers sent as texts. The FieldReader operator for the field's type
 * looks the key up, converts the value with the matching Read function, checks its range and only
 * then assigns it. On a failure the field keeps its value and Fail leaves the reason in error_.
 * The Read functions likewise write `out` only when they answer true.
 */
#include "game/server/record_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/debug.h"
#include "game/util/loose_value.h"

namespace webjson {

namespace {
// Folds only A to Z, so the result does not depend on the locale; other bytes must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Takes whole numbers only: 3.0 gives 3, while 3.5 is refused instead of rounded. The range is
// checked before the cast because casting a double outside int32 is undefined.
bool IntFromDouble(double d, int32_t& out) {
  if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int32_t>::min() ||
      d > std::numeric_limits<int32_t>::max())
    return false;
  out = static_cast<int32_t>(d);
  return true;
}
}  // namespace

// An exact match wins over one differing in case. The answer points into `object`, so it is valid
// only while that object lives unchanged; a key holding null still gives a non-null pointer.
const nlohmann::json* FindKey(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto exact = object.find(key);
  if (exact != object.end()) return &*exact;
  for (auto it = object.begin(); it != object.end(); ++it)
    if (EqualsIgnoringCase(it.key(), key)) return &*it;
  return nullptr;
}

bool ReadText(const nlohmann::json& value, std::string& out) {
  if (value.is_string()) {
    out = value.get_ref<const std::string&>();
    return true;
  }
  if (value.is_number()) {
    out = LooseValue(value).ToText();
    return true;
  }
  return false;
}

bool ReadInt(const nlohmann::json& value, int32_t& out) {
  if (value.is_number_integer()) {
    // Unsigned values are compared as uint64 first: read as int64, 18446744073709551615 would turn
    // into -1 and pass the range check.
    if (value.is_number_unsigned()) {
      const auto u = value.get<uint64_t>();
      if (u > uint64_t(std::numeric_limits<int32_t>::max())) return false;
      out = static_cast<int32_t>(u);
      return true;
    }
    const auto i = value.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(i);
    return true;
  }
  if (value.is_number_float()) return IntFromDouble(value.get<double>(), out);
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over here.
    if (first != last && *first == '+') ++first;
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    // The whole text must be the number: "12a", " 12" and "3.0" are refused, as are "" and a lone
    // "+".
    if (ec != std::errc() || ptr != last || first == last) return false;
    out = v;
    return true;
  }
  return false;
}

bool ReadFloat(const nlohmann::json& value, float& out) {
  double d = 0;
  if (value.is_number()) {
    d = value.get<double>();
  } else if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, d);
    if (ec != std::errc() || ptr != last || first == last) return false;
  } else {
    return false;
  }
  // from_chars also reads "inf" and "nan", which stop here, as does a double too large for a
  // float.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

const char* ShapeName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a text";
    case nlohmann::json::value_t::boolean: return "a flag";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "something else";
  }
}

bool IsPossibleNumber(double value, double max) { return std::isfinite(value) && value >= 0 && value <= max; }

// Ignores case as FindKey does, so the amount check cannot be missed through a key's spelling.
bool IsAmountKey(std::string_view key) {
  for (std::string_view k : {"amount", "withdrawAmount", "cashAmount"})
    if (EqualsIgnoringCase(key, k)) return true;
  return false;
}

void FieldReader::operator()(std::string_view key, std::string& field) {
  const nlohmann::json* v = Lookup(key);
  if (!v) return;
  std::string text;
  if (!ReadText(*v, text)) return Fail(key, "a text", *v);
  // Amounts kept as text are parsed only to check them; the field receives the original text. An
  // empty text skips the check and is stored as it is.
  if (IsAmountKey(key) && !text.empty()) {
    double d = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, d);
    if (ec != std::errc() || ptr != last || !IsPossibleNumber(d, MAX_RECORD_AMOUNT))
      return Fail(key, "an amount from 0 to 100000000", *v);
  }
  field = std::move(text);
}

void FieldReader::operator()(std::string_view key, int32_t& field) {
  const nlohmann::json* v = Lookup(key);
  int32_t n = 0;
  if (!v) return;
  if (!ReadInt(*v, n)) return Fail(key, "an int", *v);
  // A record's own "not said" value (a negative default) reads back as itself.
  if (n < 0 && n != field) return Fail(key, "a count of 0 or more", *v);
  field = n;
}

void FieldReader::operator()(std::string_view key, float& field) {
  const nlohmann::json* v = Lookup(key);
  float f = 0;
  if (!v) return;
  if (!ReadFloat(*v, f)) return Fail(key, "a number", *v);
  // A value equal to what the field already holds passes even out of range, so a default of -1
  // reads back while -2 is refused.
  if (!IsPossibleNumber(f, MAX_RECORD_AMOUNT) && f != field) return Fail(key, "an amount from 0 to 100000000", *v);
  field = f;
}

void FieldReader::Fail(std::string_view key, const char* wanted, const nlohmann::json& got) {
  error_ = std::string(key) + ": expected " + wanted + ", got " + ShapeName(got);
  // Only texts and numbers are quoted, cut to 40 bytes, so a large object or list cannot flood the
  // log. An example: amount: expected a number, got a text "abc".
  if (got.is_string() || got.is_number()) {
    std::string text = got.dump();
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    error_ += " " + text;
  }
}

// Fields are assigned one by one, so "nothing stored" holds only if the caller drops the whole
// record after an error.
void LogUnreadRecord(const char* recordName, const std::string& error) {
  engine::Debug::LogWarning(std::string("SERVER: ") + recordName + " not read (" + error + "); nothing stored");
}

}  // namespace webjson
