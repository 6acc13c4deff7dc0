// The player state of a fresh process and the progress document it writes.
#include <gtest/gtest.h>

#include <string>

#include "game/server/user_data.h"

namespace {

// Pins down the starting values of a player state and the exact text of the progress document made
// from it. No server or engine setup is needed: a test builds a UserData, sets its fields
// directly, and reads them back or calls UserSaveDocument(). The full documents are compared as
// whole strings, so a change in key order or spacing fails just as a wrong value does.
TEST(UserDataTest, AFreshPlayerIsAGuestAtLevelOneWithNothing) {
  const UserData fresh;
  EXPECT_EQ(fresh.userName, "游客");
  EXPECT_EQ(fresh.userGender, "保密");
  EXPECT_EQ(fresh.avatarUrl, "");
  EXPECT_EQ(fresh.userID, "");
  EXPECT_EQ(fresh.UserUniqueID, "");
  EXPECT_EQ(fresh.userCoinsNum, 0.f);
  EXPECT_EQ(fresh.CurLevel, 1);
  EXPECT_EQ(fresh.UserLevel, 1);
  EXPECT_TRUE(fresh.TaskCollection.empty());
  EXPECT_TRUE(fresh.WithdrawalGearReceive.empty());
  EXPECT_TRUE(fresh.TurntableLevelNum.empty());
  EXPECT_FALSE(fresh.IndulgeStatus);
  EXPECT_EQ(fresh.SingleSyntheticReward, 0);
  EXPECT_EQ(fresh.MultipleSyntheticReward, 0);
  EXPECT_EQ(fresh.AllBigSynthesisNum, 0);
  EXPECT_FALSE(fresh.RedPacketAmount.has_value());
  EXPECT_FALSE(fresh.PassRewardAmount.has_value());
  EXPECT_EQ(fresh.PassNumToday, 0);
  EXPECT_EQ(fresh.EightiethNum, 0);
  EXPECT_FALSE(fresh.ItemCode.has_value());
  EXPECT_FALSE(fresh.ItemName.has_value());
  EXPECT_EQ(fresh.ItemAmount, 0.f);
  EXPECT_EQ(fresh.NowRate, 0);
  EXPECT_EQ(fresh.TaskLevelNum, 0);
  EXPECT_EQ(fresh.authorizationToken, "");
  EXPECT_EQ(fresh.tttk, "");
  EXPECT_TRUE(fresh.OtherUserList.empty());
}

TEST(UserDataTest, TheProgressDocumentIsCompactWithItsKeysInOrder) {
  struct Case {
    const char* name;
    void (*fill)(UserData&);
    const char* text;
  };
  const Case cases[] = {
      {"fresh", [](UserData&) {},
       R"({"userSave":{"curLevel":1,"userLevel":1,"taskCollection":[],"withdrawalGearReceive":[],)"
       R"("turntablesNum":0,"turntableUsageCount":0,"turntableLevelNum":[],"indulgeStatus":false,)"
       R"("singleSyntheticReward":0,"multipleSyntheticReward":0}})"},
      {"played",
       [](UserData& d) {
         d.CurLevel = 7;
         d.UserLevel = 41;
         d.TaskCollection = {3, 1, 12};
         d.WithdrawalGearReceive = {"0.3", "提现 \"1\""};
         // A negative number and a zero are both kept as list entries.
         d.TurntableLevelNum = {-2, 0};
         d.IndulgeStatus = true;
         d.SingleSyntheticReward = 250;
         d.MultipleSyntheticReward = -1;
       },
       R"({"userSave":{"curLevel":7,"userLevel":41,"taskCollection":[3,1,12],)"
       R"("withdrawalGearReceive":["0.3","提现 \"1\""],"turntablesNum":0,"turntableUsageCount":0,)"
       R"("turntableLevelNum":[-2,0],"indulgeStatus":true,"singleSyntheticReward":250,"multipleSyntheticReward":-1}})"},
      // Fields outside the progress (balances, counters, names) never reach the document.
      {"not progress",
       [](UserData& d) {
         d.userName = "阿明";
         d.userCoinsNum = 12.5f;
         d.PassNumToday = 9;
         d.EightiethNum = 3;
         d.AllBigSynthesisNum = 4;
       },
       R"({"userSave":{"curLevel":1,"userLevel":1,"taskCollection":[],"withdrawalGearReceive":[],)"
       R"("turntablesNum":0,"turntableUsageCount":0,"turntableLevelNum":[],"indulgeStatus":false,)"
       R"("singleSyntheticReward":0,"multipleSyntheticReward":0}})"},
  };
  for (const Case& c : cases) {
    // A new player state for each case, so nothing one case filled in reaches the next.
    UserData data;
    c.fill(data);
    EXPECT_EQ(data.UserSaveDocument(), c.text) << c.name;
  }
}

TEST(UserDataTest, BrokenTextInTheProgressIsWrittenReplacedNotDropped) {
  UserData data;
  // The byte FF cannot occur in UTF-8. The literal is split because "\xffb" would be read as one
  // long hex escape.
  data.WithdrawalGearReceive = {std::string("a\xff") + "b"};
  // EF BF BD is the replacement character U+FFFD. It takes the place of the one bad byte, and the
  // "a" and "b" around it survive.
  EXPECT_NE(data.UserSaveDocument().find("\"withdrawalGearReceive\":[\"a\xef\xbf\xbd" "b\"]"), std::string::npos)
      << data.UserSaveDocument();
}

}  // namespace
