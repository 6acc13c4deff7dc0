/*
 * Unwraps a JSON value into one alternative of the variant and turns the held alternative back
 * into text. Because JSON scalars are stored as plain kinds, code that inspects storage() treats a
 * number from a reply like one passed from C++.
 */
#include "game/util/loose_value.h"

#include <charconv>

namespace {

template <class F>
std::string Shortest(F x) {
  // Without a precision, to_chars needs far fewer than 64 characters for a float or double; it
  // writes no terminator, so r.ptr marks the end.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

}  // namespace

LooseValue::LooseValue(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: break;
    case nlohmann::json::value_t::string: v_ = j.get<std::string>(); break;
    case nlohmann::json::value_t::boolean: v_ = j.get<bool>(); break;
    case nlohmann::json::value_t::number_integer: v_ = j.get<int64_t>(); break;
    case nlohmann::json::value_t::number_unsigned: v_ = j.get<uint64_t>(); break;
    case nlohmann::json::value_t::number_float: v_ = j.get<double>(); break;
    default: v_ = j; break;
  }
}

std::string LooseValue::ToText() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int64_t n) const { return std::to_string(n); }
    std::string operator()(uint64_t n) const { return std::to_string(n); }
    std::string operator()(double x) const { return Shortest(x); }
    // Kept as a float: 0.1f reads "0.1", while widened to double it would read
    // "0.10000000149011612".
    std::string operator()(Single x) const { return Shortest(x.value); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const DateTime& t) const { return t.ToString(); }
    std::string operator()(const nlohmann::json& j) const {
      // Invalid UTF-8 inside must not throw from a conversion.
      return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  };
  return std::visit(Visitor{}, v_);
}
