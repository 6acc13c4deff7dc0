// One row of the view table (which template a screen is made from and on
// which layer it opens) and the whole table as read from Json/UIConfig.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UIConfigData {
  int32_t uiType = 0;       // a UIType value
  std::string prefabPath;   // resource path of the view template
  int32_t uiLayer = 0;      // a UILayer value
};

struct UIConfigDatas {
  std::vector<UIConfigData> Datas;

  // Reads {"Datas": [{"uiType": 1, "prefabPath": "...", "uiLayer": 1}, ...]}.
  // A missing or mistyped key leaves its field at the default; other keys are
  // ignored. nullopt (with one "UI:" error naming the fault) when the text is
  // not such an object.
  // (Json is nlohmann::json; the JSON library stays out of this header.)
  template <class Json>
  static std::optional<UIConfigDatas> FromJson(const Json& j);
};
