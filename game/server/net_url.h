// NetUrl: the game server's endpoint paths, appended by the request layer to
// globalData::formalUrl. The request layer recognises the login call by
// comparing a POST's path with wxLoginUrl.
#pragma once
#include <array>
#include <string>

// Fixes the text of each path in one place, so that callers name a constant and a changed endpoint
// is edited here alone. Each path starts with a slash, so a base address ending in one would give
// a double slash. A name beginning with "get" says nothing about whether the call only reads:
// getPassAddNum counts a pass.
class NetUrl {
public:
  // The request layer tells a login by this text, so another POST using the same path would be
  // handled as one.
  static inline const std::string wxLoginUrl = "/login";
  static inline const std::string userInfoUrl = "/user/info";
  static inline const std::string userContentUrl = "/user/content/infoV2";
  static inline const std::string userContentUpdateUrl = "/user/content/update";
  static inline const std::string userAccountInfoUrl = "/account/info";
  static inline const std::string getLuckDraw = "/luckDraw/contents";
  static inline const std::string getLuckDrawNumber = "/luckDraw/draw";
  static inline const std::string getWithdrawalsUrl = "/account/withdraw/list";
  static inline const std::string getPassRedEnvelope = "/redPacket/reward";
  static inline const std::string getPassReward = "/pass/reward";
  static inline const std::string getTurntableCashOpen = "/turntable/cash/open";
  static inline const std::string getTurntableCashDraw = "/turntable/cash/draw/create";
  // Raises the counter; getTimeEightieth reads it back once this call's reply has arrived.
  static inline const std::string getTimesAddEightieth = "/times/add/eightieth";
  static inline const std::string getTimeEightieth = "/times/get/eightieth";
  static inline const std::string getPassAddNum = "/pass/add/num";
  // Read again after each getPassAddNum reply. Its own reply may also carry the "passRewards" list
  // that prices the task claims.
  static inline const std::string getPassNum = "/pass/get/num";
  static inline const std::string getPassClearReward = "/pass/clear/reward";
  static inline const std::string getRate = "/rate/getRate";
  static inline const std::string getIndulgeStatus = "/project/getIndulgeStatus";
  static inline const std::string getecpmSaveAndReward = "/ecpm/saveAndRewardV2";  // reserved, no call
  static inline const std::string getAccountWithdrawDictionary = "/account/withdraw/dictionary";
  static inline const std::string getAccountWithdrawCreate = "/account/withdraw/create";
  static inline const std::string getSceneReward = "/scene/reward";  // reserved, no call
  static inline const std::string getUsersaveAttrCode = "/user/saveAttrCode";
  static inline const std::string getWithdrawOptions = "/account/withdraw/options";
  static inline const std::string getNewPlayerGift = "/gift/newPlayer";
  static inline const std::string getScenelist = "/scene/list";                      // reserved, no call
  static inline const std::string getWithdrawGetUserName = "/withdraw/getUserName";  // reserved, no call

  // Every path, in the order above.
  static const std::array<const std::string*, 26>& All();
};
