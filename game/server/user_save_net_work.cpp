/*
 * Converts the player's progress to and from the JSON text of slot 1. Writing puts the fields one
 * by one into an ordered object, wraps it in "userSave" and dumps it. Reading parses the text,
 * finds that object and passes each field through one SaveReader, which remembers the first error.
 * Only when no field failed does the result reach the caller, so a damaged document cannot replace
 * part of the progress.
 */
#include "game/server/user_save_net_work.h"

#include <nlohmann/json.hpp>

#include "engine/assets/json_math.h"
#include "game/server/record_reader.h"

std::string UserInfoContent::ToJson() const {
  // ordered_json keeps the keys in the order they are put in.
  nlohmann::ordered_json save;
  save["curLevel"] = userSave.curLevel;
  save["userLevel"] = userSave.userLevel;
  save["taskCollection"] = userSave.taskCollection;
  save["withdrawalGearReceive"] = userSave.withdrawalGearReceive;
  save["turntablesNum"] = userSave.turntablesNum;
  save["turntableUsageCount"] = userSave.turntableUsageCount;
  save["turntableLevelNum"] = userSave.turntableLevelNum;
  save["indulgeStatus"] = userSave.indulgeStatus;
  save["singleSyntheticReward"] = userSave.singleSyntheticReward;
  save["multipleSyntheticReward"] = userSave.multipleSyntheticReward;
  nlohmann::ordered_json doc;
  doc["userSave"] = std::move(save);
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// Tolerant readers of the fields the record rules do not cover: flags and
// lists of numbers or texts. A missing or null value leaves the zero value.
bool ReadFlag(const nlohmann::json& value, bool& out) {
  if (!value.is_boolean()) return false;
  out = value.get<bool>();
  return true;
}

// Reads into a separate list and moves it over at the end, so one bad element rejects the whole
// list. With ReadInt, [1, "2"] gives 1 and 2, while [1, 2.5] fails and leaves `out` alone.
template <class T, class ReadOne>
bool ReadList(const nlohmann::json& value, std::vector<T>& out, ReadOne readOne) {
  if (!value.is_array()) return false;
  std::vector<T> items(value.size());
  for (size_t i = 0; i < value.size(); ++i)
    if (!readOne(value[i], items[i])) return false;
  out = std::move(items);
  return true;
}

class SaveReader {
public:
  explicit SaveReader(const nlohmann::json& object) : object_(object) {}
  std::string error;

  template <class T, class Read>
  void operator()(const char* key, T& field, Read read) {
    // After the first error the remaining reads do nothing, so the reported reason names the first
    // bad field in reading order.
    if (!error.empty()) return;
    const nlohmann::json* v = webjson::FindKey(object_, key);
    if (v && !v->is_null() && !read(*v, field)) error = std::string("\"") + key + "\" is " + webjson::ShapeName(*v);
  }

private:
  // A reference, not a copy: the parsed document must outlive the reader.
  const nlohmann::json& object_;
};

}  // namespace

ContentRead ReadUserInfoContent(const std::string& text, UserInfoContent& out, std::string& why) {
  nlohmann::json doc = engine::ParseJsonOrDiscard(text, &why);
  if (doc.is_discarded()) return ContentRead::Unreadable;
  if (doc.is_null()) return ContentRead::Null;
  // The outer document follows the same key rules, so "usersave" is found too. An array, number or
  // text at the top level has no such key and counts as unreadable.
  const nlohmann::json* save = doc.is_object() ? webjson::FindKey(doc, "userSave") : nullptr;
  if (!save || !save->is_object()) {
    why = "no \"userSave\" object";
    return ContentRead::Unreadable;
  }
  auto ints = [](const nlohmann::json& v, std::vector<int32_t>& o) { return ReadList(v, o, webjson::ReadInt); };
  auto texts = [](const nlohmann::json& v, std::vector<std::string>& o) { return ReadList(v, o, webjson::ReadText); };
  UserSaveNetWork fresh;
  SaveReader read(*save);
  read("curLevel", fresh.curLevel, webjson::ReadInt);
  read("userLevel", fresh.userLevel, webjson::ReadInt);
  read("taskCollection", fresh.taskCollection, ints);
  read("withdrawalGearReceive", fresh.withdrawalGearReceive, texts);
  // The counters are still checked for shape although TakeUserSave ignores them: an object here
  // makes the whole document unreadable.
  read("turntablesNum", fresh.turntablesNum, webjson::ReadInt);
  read("turntableUsageCount", fresh.turntableUsageCount, webjson::ReadInt);
  read("turntableLevelNum", fresh.turntableLevelNum, ints);
  read("indulgeStatus", fresh.indulgeStatus, ReadFlag);
  read("singleSyntheticReward", fresh.singleSyntheticReward, webjson::ReadInt);
  read("multipleSyntheticReward", fresh.multipleSyntheticReward, webjson::ReadInt);
  if (!read.error.empty()) {
    why = read.error;
    return ContentRead::Unreadable;
  }
  out.userSave = std::move(fresh);
  return ContentRead::Read;
}
