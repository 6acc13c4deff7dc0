// Records of the remote configuration, read from and written to JSON with
// their field names as keys. A key missing from a document keeps the field's
// empty value (empty text, zero, no list).
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// An entry of the "data" lists in JsonConfig and Datas, so it must be declared before both.
struct JsonConfigOne {
  int st = 0;
  std::string id;
  int cid = 0;
  std::vector<int> tags;
  std::string showtime;
  int sz = 0;
  int type = 0;
  std::string aspectRatio;
  std::string customTag;
  int rare = 0;
};
// Generates to_json and from_json from the listed members. A member left out of the list is
// neither read nor written, and renaming one changes its JSON key. Defaults cover missing keys
// only: a document with just "id" gives sz 0, but a text under "sz" throws.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(JsonConfigOne, st, id, cid, tags, showtime, sz, type, aspectRatio,
                                                customTag, rare)

struct PT {
  int cid = 0;
  std::vector<int> list;
  int type = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PT, cid, list, type)

struct JsonConfig {
  std::string state;
  // Kept as raw JSON, null until read, so whoever uses it must check its shape.
  nlohmann::json banner;  // any JSON value
  std::vector<JsonConfigOne> data;
  std::vector<PT> pt;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(JsonConfig, state, banner, data, pt)

struct Datas {
  // Other keys are ignored on reading, so a whole JsonConfig document can be read as Datas too.
  std::vector<JsonConfigOne> data;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Datas, data)

struct ListJsonConfig {
  int defaultTable = 0;
  std::vector<PT> pt;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ListJsonConfig, defaultTable, pt)

struct StoreItemInfo {
  // A text here, while JsonConfig and ListJsonConfig use the same key for a list of PT.
  std::string pt;
  std::string id;
  std::string adjust;
  // Prices are text: a JSON number here throws instead of being converted.
  std::string price;
  std::string original_price;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(StoreItemInfo, pt, id, adjust, price, original_price)

struct StoreItem {
  std::string id;
  std::string name_zh;
  std::string name_en;
  int type = 0;
  std::vector<StoreItemInfo> list;
  // Inner lists may mix types, as in [[1, "a"], [2, "b"]].
  std::vector<std::vector<nlohmann::json>> items;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(StoreItem, id, name_zh, name_en, type, list, items)

struct StoreConfig {
  std::vector<StoreItem> stores;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(StoreConfig, stores)

struct Buff {
  int buffKind = 0;
  int buffType = 0;
  int Probability = 0;
  // Keys are case-sensitive: this one needs the capital M, while Buff2 reads "magnification".
  float Magnification = 0;
  int addedValue = 0;
  std::string buffName;
  std::string buffContent;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Buff, buffKind, buffType, Probability, Magnification, addedValue,
                                                buffName, buffContent)

struct BuffObj {
  std::vector<Buff> Library1;
  std::vector<Buff> Library2;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BuffObj, Library1, Library2)

struct Buff2Obj {
  std::vector<int> reward;
  std::vector<float> magnification;
  std::vector<int> loss;
  std::vector<int> upgradeNeedCoins;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Buff2Obj, reward, magnification, loss, upgradeNeedCoins)

struct Buff2 {
  int buffKind = 0;
  float magnification = 0;
  int addedValue = 0;
  int level = 0;
  // The spelling is also the JSON key, so changing it here alone would leave the field at 0.
  int upgreadCoinsNum = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Buff2, buffKind, magnification, addedValue, level, upgreadCoinsNum)
