/*
 * Turns the player state into the progress document and back, and derives the levels and the first
 * withdrawal goal from what the server sent. A known pass count overrides saved levels.
 */
#include "game/server/user_data.h"

#include <cstdlib>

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

// IndulgeStatus is overwritten even by false; ReadUserContentInfo restores a passed check after
// this call when a save was waiting for the login.
void UserData::TakeUserSave(const UserSaveNetWork& save) {
  CurLevel = save.curLevel;
  UserLevel = save.userLevel;
  TaskCollection = save.taskCollection;
  WithdrawalGearReceive = save.withdrawalGearReceive;
  TurntableLevelNum = save.turntableLevelNum;
  IndulgeStatus = save.indulgeStatus;
  SingleSyntheticReward = save.singleSyntheticReward;
  MultipleSyntheticReward = save.multipleSyntheticReward;
  // The saved levels are a copy; once the server's pass count is known it decides them.
  if (PassNumTotal >= 0) TakePassTotal(PassNumTotal);
}

float UserData::FirstWithdrawCoins() const {
  float smallest = 0;
  for (const AccountWithdrawDictionary& o : WithdrawOptions) {
    const float coins = std::strtof(o.withdrawAmount.c_str(), nullptr);
    // Zero means none found yet. Empty text parses as 0 and is skipped, so "5000", "" and "3000"
    // give 3000 in whatever order they come.
    if (coins > 0 && (smallest == 0 || coins < smallest)) smallest = coins;
  }
  return smallest > 0 ? smallest : DEFAULT_FIRST_WITHDRAW_COINS;
}

void UserData::TakePassTotal(int32_t total) {
  // A negative total means the server gave no count, so count and levels stay. A total of 12 sets
  // both levels to 13.
  if (total < 0) return;
  PassNumTotal = total;
  AllBigSynthesisNum = total;
  CurLevel = total + 1;
  UserLevel = total + 1;
}
