/*
 * Turns the parsed view table into plain rows. A wrong container rejects the whole table, while a
 * wrong field only falls back to its default.
 */
#include "game/ui/framework/ui_config_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/debug.h"

namespace {
// Accepts JSON integers only: 1.0 or "1" gives the fallback.
int32_t IntOr(const nlohmann::json& row, const char* key, int32_t fallback) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_number_integer()) return fallback;
  return static_cast<int32_t>(it->get<int64_t>());
}
}  // namespace

template <class Json>
std::optional<UIConfigDatas> UIConfigDatas::FromJson(const Json& j) {
  if (!j.is_object()) {
    engine::Debug::LogError("UI: the view table is not a JSON object");
    return std::nullopt;
  }
  UIConfigDatas out;
  auto datas = j.find("Datas");
  // An object without "Datas" is an empty table, not an error.
  if (datas == j.end()) return out;
  if (!datas->is_array()) {
    engine::Debug::LogError("UI: \"Datas\" of the view table is not an array");
    return std::nullopt;
  }
  for (const auto& row : *datas) {
    if (!row.is_object()) {
      engine::Debug::LogError("UI: a row of the view table is not an object");
      return std::nullopt;
    }
    UIConfigData d;
    d.uiType = IntOr(row, "uiType", 0);
    d.uiLayer = IntOr(row, "uiLayer", 0);
    if (auto p = row.find("prefabPath"); p != row.end() && p->is_string()) d.prefabPath = p->template get<std::string>();
    out.Datas.push_back(std::move(d));
  }
  return out;
}
// The template's body is in this file, so callers link against this instantiation; another Json
// type would need its own line.
template std::optional<UIConfigDatas> UIConfigDatas::FromJson<nlohmann::json>(const nlohmann::json&);

