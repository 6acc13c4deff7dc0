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

#include "game/server/pass_reward_quote.h"
#include "game/server/records.h"
#include "game/server/user_save_net_work.h"

class UserData {
public:
  static UserData* inst();

  std::string avatarUrl;
  std::string userName = "游客";
  std::string userGender = "保密";
  std::string userID;
  float userCoinsNum = 0;  // the red-envelope balance as the server keeps it, in coins (1/10000 yuan)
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
  // ---- the money loop beyond the progress document ----
  // Passes of every day as the server counts them; -1 until it has said. Levels follow it.
  int32_t PassNumTotal = -1;
  // Task stages the server has paid (plain) and doubled by the video: a row of the task table
  // whose stage is here stays claimed on every install.
  std::vector<int32_t> PaidStages;
  std::vector<int32_t> DoubledStages;
  // What a task claim pays now, as the server priced it at the last pass count read; none
  // until the server has said (the task rows then show no amount).
  std::optional<std::vector<PassRewardBand>> PassRewards;
  // The server's withdrawal options, smallest first as the rules list them, and the gates
  // beside the balance; the built-in values until the server has answered.
  std::vector<AccountWithdrawDictionary> WithdrawOptions;
  int32_t WithdrawMinDays = 7;
  int32_t WithdrawMinLevel = 40;
  int32_t DayPasses = 5;  // passes of one day that count it for EightiethNum
  // The new player's gift the server paid, in coins (text), or none; and how many answers to
  // the gift's request have come (the newbie envelope waits for one).
  std::optional<std::string> NewPlayerGiftAmount;
  int NewPlayerGiftAnswers = 0;
  // Balances the server has answered since the process started (the HUD counts up to each).
  int accountReads = 0;

  // The smallest withdrawal, in coins: the balance a player works towards (the reference
  // server's 0.3 yuan until the server's options have been read).
  float FirstWithdrawCoins() const;
  static constexpr float DEFAULT_FIRST_WITHDRAW_COINS = 3000.f;
  // Takes over the server's pass count: AllBigSynthesisNum is the count, CurLevel and
  // UserLevel one more (the saved levels are a display copy; the server's count wins).
  void TakePassTotal(int32_t total);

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
  // of the slots when it was not. Written with the facade's calls
  // (web_data_manager.cpp): the player state itself calls no server.
  void SaveUserContent1();
  // Takes over the progress loaded from the server (the lists replace the
  // local ones); the two turntable counters are not read.
  void TakeUserSave(const UserSaveNetWork& save);
};
