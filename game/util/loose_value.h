// LooseValue: anything a server reply or a data table can hand to the
// tolerant conversions of CFunc: nothing, a JSON value, a text, a number, a
// flag or a date-time. Converts implicitly from each, so callers pass values as
// they have them.
#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "game/util/date_time.h"

class LooseValue {
public:
  LooseValue() = default;                // nothing
  LooseValue(std::nullptr_t) {}          // nothing
  LooseValue(const char* text) {         // nullptr: nothing
    if (text) v_ = std::string(text);
  }
  LooseValue(std::string_view text) : v_(std::string(text)) {}
  LooseValue(const std::string& text) : v_(text) {}
  LooseValue(std::string&& text) : v_(std::move(text)) {}
  LooseValue(bool flag) : v_(flag) {}
  template <std::signed_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  LooseValue(T n) : v_(int64_t(n)) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  LooseValue(T n) : v_(uint64_t(n)) {}
  LooseValue(float x) : v_(Single{x}) {}
  LooseValue(double x) : v_(x) {}
  LooseValue(const DateTime& t) : v_(t) {}
  // A JSON null is nothing; JSON texts, numbers and flags become those kinds;
  // objects and arrays are kept as JSON.
  LooseValue(const nlohmann::json& j);

  bool IsNothing() const { return std::holds_alternative<std::monostate>(v_); }

  // The text form: "" for nothing; a text as it is; integers in decimal;
  // doubles and floats in their shortest round-trip decimal text with a point
  // ("3", "2.5", "1e+20"); flags "true" / "false"; a date-time as
  // "yyyy-MM-dd HH:mm:ss"; JSON objects and arrays as compact JSON.
  std::string ToText() const;

  // For CFunc's typed conversions.
  struct Single {
    float value;
  };
  using Storage = std::variant<std::monostate, std::string, int64_t, uint64_t, double, Single, bool, DateTime,
                               nlohmann::json>;
  const Storage& storage() const { return v_; }

private:
  Storage v_;
};
