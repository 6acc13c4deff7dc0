/*
 * Turns the parsed JSON of the cash reward table into CashRewardDatas, all or nothing. FromJson
 * walks the rows and hands each field to ReadInt or ReadFloat. The first bad value logs one line
 * through Fail and drops the whole table, so callers never get a partly read one.
 */
#include "game/ui/screens/rewards/cash_reward_data.h"

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/debug.h"

namespace {

// Returns false so that a reader can log and refuse in one statement.
bool Fail(const std::string& why) {
  engine::Debug::LogError("CASH: the cash reward table " + why);
  return false;
}

// A missing or null key counts as success and leaves out untouched. A fraction such as 2.5 is
// refused, and so is 2147483648, one past the int32_t range.
bool ReadInt(const nlohmann::json& row, const char* key, int32_t& out) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return true;
  if (!it->is_number_integer() || it->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
      it->get<int64_t>() > std::numeric_limits<int32_t>::max())
    return Fail(std::string("has a \"") + key + "\" that is not a whole number");
  out = static_cast<int32_t>(it->get<int64_t>());
  return true;
}

bool ReadFloat(const nlohmann::json& row, const char* key, float& out) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return true;
  if (!it->is_number() || !std::isfinite(it->get<double>()))
    return Fail(std::string("has a \"") + key + "\" that is not a number");
  out = static_cast<float>(it->get<double>());
  return true;
}

}  // namespace

template <class Json>
std::optional<CashRewardDatas> CashRewardDatas::FromJson(const Json& j) {
  if (!j.is_object()) {
    Fail("is not a JSON object");
    return std::nullopt;
  }
  CashRewardDatas out;
  auto datas = j.find("Datas");
  // An object without "Datas" is a valid, empty table, not an error.
  if (datas == j.end()) return out;
  if (!datas->is_array()) {
    Fail("has a \"Datas\" that is not an array");
    return std::nullopt;
  }
  for (const auto& row : *datas) {
    if (!row.is_object()) {
    Fail("has a row that is not an object");
    return std::nullopt;
  }
    CashRewardData d;
    if (!ReadInt(row, "ID", d.ID) || !ReadInt(row, "stage", d.stage) || !ReadFloat(row, "reward", d.reward) ||
        !ReadInt(row, "Admin", d.Admin) || !ReadInt(row, "Admax", d.Admax))
      return std::nullopt;
    out.Datas.push_back(d);
  }
  return out;
}
// The template body lives only in this file, so this instantiation is what other files link
// against.
template std::optional<CashRewardDatas> CashRewardDatas::FromJson<nlohmann::json>(const nlohmann::json&);
