/*
 * Gathers pointers to the path constants into one table, built on the first call and shared by
 * later ones.
 */
#include "game/server/net_url.h"

const std::array<const std::string*, 26>& NetUrl::All() {
  // A new path needs the count raised in three places; a count above the entries leaves null
  // pointers.
  static const std::array<const std::string*, 26> all{
      &wxLoginUrl,           &userInfoUrl,          &userContentUrl,         &userContentUpdateUrl,
      &userAccountInfoUrl,   &getLuckDraw,          &getLuckDrawNumber,      &getWithdrawalsUrl,
      &getPassRedEnvelope,   &getPassReward,        &getTurntableCashOpen,   &getTurntableCashDraw,
      &getTimesAddEightieth, &getTimeEightieth,     &getPassAddNum,          &getPassNum,
      &getPassClearReward,   &getRate,              &getIndulgeStatus,       &getecpmSaveAndReward,
      &getAccountWithdrawDictionary, &getAccountWithdrawCreate, &getSceneReward, &getUsersaveAttrCode,
      &getScenelist,         &getWithdrawGetUserName};
  return all;
}
