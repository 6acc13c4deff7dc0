#include "game/server/user_save_net_work.h"

#include <nlohmann/json.hpp>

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
