/*
 * Gives the SDK bridge its prefixed logging and its lenient conversions from loosely typed values.
 * The conversions work on trimmed text and answer a default instead of failing: 0 for a number,
 * DateTime::MinValue() for a date. Dates are tried in the US form first and then handed to the
 * general parser.
 */
#include "game/sdk/sdk_func.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "engine/core/debug.h"

namespace VantorSDK {

namespace {

std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n";
  size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

// Reads 1 to `maxDigits` digits at `pos`, advancing it.
std::optional<int> Digits(std::string_view s, size_t& pos, size_t maxDigits) {
  // Digits beyond the limit stay unread, so the caller's next Expect fails on them: "123/1/2024"
  // reads month 12 and then finds '3' where '/' must be. The limit of 4 or fewer also keeps the
  // value from overflowing.
  size_t start = pos;
  int value = 0;
  while (pos < s.size() && pos - start < maxDigits && s[pos] >= '0' && s[pos] <= '9')
    value = value * 10 + (s[pos++] - '0');
  if (pos == start) return std::nullopt;
  return value;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// "M/d/yyyy" with an optional " h:mm[:ss] [AM|PM]".
std::optional<DateTime> ParseUsDateTime(std::string_view s) {
  size_t pos = 0;
  auto month = Digits(s, pos, 2);
  if (!month || !Expect(s, pos, '/')) return std::nullopt;
  auto day = Digits(s, pos, 2);
  if (!day || !Expect(s, pos, '/')) return std::nullopt;
  size_t yearStart = pos;
  auto year = Digits(s, pos, 4);
  if (!year || pos - yearStart != 4) return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  if (pos < s.size()) {
    if (!Expect(s, pos, ' ')) return std::nullopt;
    auto h = Digits(s, pos, 2);
    if (!h || !Expect(s, pos, ':')) return std::nullopt;
    auto m = Digits(s, pos, 2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (Expect(s, pos, ':')) {
      auto sec = Digits(s, pos, 2);
      if (!sec) return std::nullopt;
      second = *sec;
    }
    if (pos < s.size()) {
      if (!Expect(s, pos, ' ')) return std::nullopt;
      std::string_view mark = s.substr(pos);
      bool pm = mark == "PM" || mark == "pm";
      bool am = mark == "AM" || mark == "am";
      // A mark needs a 12-hour value, so "15:30 PM" is refused, while "15:30" without a mark is
      // taken as it stands.
      if ((!pm && !am) || hour < 1 || hour > 12) return std::nullopt;
      // The remainder maps 12 to 0 before the afternoon half is added: 12 AM gives 0, 12 PM gives
      // 12 and 3 PM gives 15.
      hour = hour % 12 + (pm ? 12 : 0);
      pos = s.size();
    }
  }
  try {
    return DateTime(*year, *month, *day, hour, minute, second);
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

}  // namespace

void SDKFunc::Log(const std::string& text) { engine::Debug::Log("SDK:" + text); }

void SDKFunc::LogError(const std::string& text) { engine::Debug::LogError("SDK:" + text); }

std::string SDKFunc::ObjToStr(const LooseValue& obj) { return obj.ToText(); }

int SDKFunc::ObjToInt32(const LooseValue& obj) {
  std::string text = obj.ToText();
  std::string_view t = Trim(text);
  // std::from_chars does not accept a leading plus sign. It is dropped only before a digit, so
  // "+-5" still fails and gives 0.
  if (t.size() > 1 && t.front() == '+' && t[1] >= '0' && t[1] <= '9') t.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, 10);
  // The whole text must be one int: "12abc" stops early and "2147483648" is out of range, so both
  // give 0.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return 0;
  return value;
}

DateTime SDKFunc::ObjToDateTime(const LooseValue& obj) {
  if (obj.IsNothing()) return DateTime::MinValue();
  if (auto* t = std::get_if<DateTime>(&obj.storage())) return *t;
  std::string text = obj.ToText();
  std::string_view t = Trim(text);
  // Tried first so that "3/4/2024" is read as March 4, whatever the general parser would make of
  // it.
  if (auto us = ParseUsDateTime(t)) return *us;
  if (auto other = DateTime::TryParse(t)) return *other;
  return DateTime::MinValue();
}

}  // namespace VantorSDK
