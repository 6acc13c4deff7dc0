/*
 * Keeps the process-wide player state and turns it into the progress document for the server's
 * slot 1 and back, with WebDataManager doing the sending and calling TakeUserSave on loading.
 */
#include "game/server/user_data.h"

#include "game/server/web_data_manager.h"

UserData* UserData::inst() {
  static UserData data;
  return &data;
}

UserSaveNetWork UserData::MakeUserSave() const {
  UserSaveNetWork save;
  save.curLevel = CurLevel;
  save.userLevel = UserLevel;
  save.taskCollection = TaskCollection;
  save.withdrawalGearReceive = WithdrawalGearReceive;
  save.turntablesNum = 0;
  save.turntableUsageCount = 0;
  save.turntableLevelNum = TurntableLevelNum;
  save.indulgeStatus = IndulgeStatus;
  save.singleSyntheticReward = SingleSyntheticReward;
  save.multipleSyntheticReward = MultipleSyntheticReward;
  return save;
}

std::string UserData::UserSaveDocument() const { return UserInfoContent{MakeUserSave()}.ToJson(); }

void UserData::SaveUserContent1() { WebDataManager::inst()->SetUserContentInfo(1, UserSaveDocument()); }

// Mirrors MakeUserSave apart from the two turntable counters. A new progress field has to be added
// in both, and in ToJson and ReadUserInfoContent, or it is lost on the next load.
void UserData::TakeUserSave(const UserSaveNetWork& save) {
  CurLevel = save.curLevel;
  UserLevel = save.userLevel;
  TaskCollection = save.taskCollection;
  WithdrawalGearReceive = save.withdrawalGearReceive;
  TurntableLevelNum = save.turntableLevelNum;
  IndulgeStatus = save.indulgeStatus;
  SingleSyntheticReward = save.singleSyntheticReward;
  MultipleSyntheticReward = save.multipleSyntheticReward;
}
