// UserData: the single in-memory player state, filled from the game server's
// replies and read by the screens when they become active. Nothing of it is
// stored on the device. One per process, made on first use.
//
// The values below are those of a fresh process, before any reply.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/server/records.h"
#include "game/server/user_save_net_work.h"

class UserData {
public:
  static UserData* inst();

  std::string avatarUrl;
  std::string userName = "游客";
  std::string userGender = "保密";
  std::string userID;
  float userCoinsNum = 0;  // the red-envelope balance, in yuan
  std::string UserUniqueID;
  int32_t CurLevel = 1;
  int32_t UserLevel = 1;
  std::vector<int32_t> TaskCollection;
  std::vector<std::string> WithdrawalGearReceive;
  std::vector<int32_t> TurntableLevelNum;
  bool IndulgeStatus = false;
  int32_t SingleSyntheticReward = 0;
  int32_t MultipleSyntheticReward = 0;
  int32_t AllBigSynthesisNum = 0;             // big merges counted so far
  std::optional<std::string> RedPacketAmount;  // none until the server says
  std::optional<std::string> PassRewardAmount;
  int32_t PassNumToday = 0;
  int32_t EightiethNum = 0;  // days with five big merges
  std::vector<LuckDraw> LuckDraws;
  std::optional<std::string> ItemCode;
  std::optional<std::string> ItemName;
  float ItemAmount = 0;
  int32_t NowRate = 0;
  int32_t TaskLevelNum = 0;
  std::string authorizationToken;  // not the request credentials (those live in the preference store)
  std::string tttk;
  std::vector<getWithdrawGetUserNameList> OtherUserList;  // no reply fills it yet
  // Progress saves sent and not answered yet, and whether the last answered
  // one failed: while either holds, the local progress is newer than the
  // server's copy, and a read of the slot does not replace it.
  int progressSavesInFlight = 0;
  bool progressSaveFailed = false;

  // The progress the server keeps for the player, taken from the fields
  // above; the two turntable counters are always 0.
  UserSaveNetWork MakeUserSave() const;
  // The text of the progress document, {"userSave": MakeUserSave()}.
  std::string UserSaveDocument() const;
  // Sends the progress document to the server's slot 1; the facade reads
  // the slots again once it is stored, and sends it again on the next read
  // of the slots when it was not.
  void SaveUserContent1();
  // Takes over the progress loaded from the server (the lists replace the
  // local ones); the two turntable counters are not read.
  void TakeUserSave(const UserSaveNetWork& save);
};
