// A session at every start, against the reference game server: a second launch reads the
// player from the server, a token the server has ended logs in again and goes on, and a save
// made before any login waits for the login without replacing a returning player's progress.
#include <ctime>
#include <string>
#include <vector>

#include "tests/game/server/reference_server_fixture.h"

#include "engine/core/scene.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/settings.h"

namespace facadetest {
namespace {

int WechatLogins() { return int(engine::JavaBridge::Desktop()->CallsTo("WechatLogin").size()); }

class SessionTest : public ReferenceServerTest {
protected:
  void SetUp() override {
    ReferenceServerTest::SetUp();
    backend::EconomyRules rules;
    rules.withdrawOptions = {{"cash03", "0.3元", 3000}, {"cash05", "0.5元", 5000}, {"cash1", "1元", 10000}};
    rules.withdrawMinDays = 7;
    rules.withdrawMinLevel = 40;
    StartServer(rules);
    WebDataManager::InstallLoginOnGameStart(true);
  }
  void TearDown() override {
    WebDataManager::InstallLoginOnGameStart(false);
    ReferenceServerTest::TearDown();
  }
  // A new process on the same data folder: a fresh player state and request layer, the stored
  // credentials kept; then the game scene loads.
  void Launch() {
    *UserData::inst() = UserData();
    WebRequest::Reset();
    ASSERT_TRUE(engine::SceneManager::LoadScene(1));
    engine::Engine::Step(1.f / 60.f);
    Settle();
  }
  backend::DayNumber Today() const { return backend::EconomyRules().Day(std::time(nullptr)); }
};

TEST_F(SessionTest, ASecondLaunchReadsProfileAccountAndCountersFromTheServer) {
  Launch();
  ASSERT_EQ(WechatLogins(), 1) << "the first launch logs in";
  const std::int64_t player = Player();
  const int userInfoCalls = ServerCalls("GET /user/info 200");
  // Meanwhile the server credits the player and counts passes and a day.
  ASSERT_EQ(storage->Pay(player, {"pass", "test", 12345, Today(), 100}, 0), backend::MoveResult::Done);
  for (int i = 0; i < 6; ++i) storage->AddPass(player, Today());
  ASSERT_TRUE(storage->MarkEightieth(player, Today(), 5));

  Launch();
  EXPECT_EQ(WechatLogins(), 1) << "the stored key is used: no new login";
  EXPECT_EQ(ServerCalls("GET /user/info 200"), userInfoCalls + 1);
  EXPECT_EQ(data()->userName, storage->Profile(player)->nickname);
  EXPECT_EQ(data()->userCoinsNum, 12345.f);
  EXPECT_EQ(data()->PassNumToday, 6);
  EXPECT_EQ(data()->EightiethNum, 1);
  EXPECT_EQ(data()->AllBigSynthesisNum, 6);
  EXPECT_EQ(data()->CurLevel, 7);
  EXPECT_EQ(data()->UserLevel, 7);
  ASSERT_EQ(data()->WithdrawOptions.size(), 3u);
  EXPECT_EQ(data()->WithdrawOptions[0].withdrawAmount, "3000");
  EXPECT_EQ(data()->FirstWithdrawCoins(), 3000.f);
  EXPECT_EQ(ServerCalls("/pass/add/num"), 0) << "neither launch counted a pass";
}

TEST_F(SessionTest, ALaunchWhoseTokenTheServerEndedLogsInAgainAndGoesOn) {
  Launch();
  const std::int64_t player = Player();
  ASSERT_EQ(storage->Pay(player, {"pass", "test", 777, Today(), 100}, 0), backend::MoveResult::Done);
  // The server ends the install's session (as when its token expires).
  storage->StartSession(player, "ended-elsewhere", "a2V5", std::time(nullptr), std::time(nullptr) + 60);

  Launch();
  EXPECT_EQ(WechatLogins(), 2) << "one login again for every refused call together";
  EXPECT_GE(ServerCalls("200 code=8005"), 1);
  EXPECT_EQ(ServerCalls("POST /login 200"), 2);
  EXPECT_EQ(data()->userCoinsNum, 777.f) << "the refused reads were sent again";
  EXPECT_EQ(data()->userName, storage->Profile(player)->nickname);
  // Going on: the next call is answered.
  const int refused = ServerCalls("200 code=8005");
  facade()->GetUserAccountInfo();
  Settle();
  EXPECT_EQ(ServerCalls("200 code=8005"), refused);
}

TEST_F(SessionTest, ASaveBeforeAnyLoginWaitsForTheLoginAndKeepsAReturningPlayersProgress) {
  struct Case {
    const char* name;
    const char* serverCopy;  // slot 1 on the server before this install's first login; "" none
    std::vector<int32_t> tasksAfter;
  };
  const Case cases[] = {
      {"a new player", "", {}},
      {"a returning player on a new install",
       R"({"userSave":{"curLevel":3,"userLevel":3,"taskCollection":[1,2],"withdrawalGearReceive":[],)"
       R"("turntablesNum":0,"turntableUsageCount":0,"turntableLevelNum":[],"indulgeStatus":false,)"
       R"("singleSyntheticReward":0,"multipleSyntheticReward":0}})",
       {1, 2}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* key : {"tttk", "WXToken", "WechatDevCode"}) engine::PreferenceStore::DeleteProtectedKey(key);
    *UserData::inst() = UserData();
    const std::string code = "dev-session-save-" + std::to_string(n++);
    if (*c.serverCopy) {
      LogIn(code);  // the player's first install
      storage->WriteSlots(Player(), {{0, c.serverCopy}}, 0);
      for (const char* key : {"tttk", "WXToken"}) engine::PreferenceStore::DeleteProtectedKey(key);
      *UserData::inst() = UserData();
    }
    const int updates = ServerCalls("POST /user/content/update 200 code=6000");
    const int logins = WechatLogins();
    // The identity check passes in the login scene, before any login on this install: the server
    // refuses the save (no token), which logs in (the desktop's WeChat answers as this player).
    engine::Settings::Set("desktopWechat.codeSecret", code);
    data()->IndulgeStatus = true;
    data()->SaveUserContent1();
    Settle();
    engine::Settings::Set("desktopWechat.codeSecret", "");
    EXPECT_EQ(WechatLogins(), logins + 1);
    EXPECT_GE(ServerCalls("POST /user/content/update 200 code=8005"), 1);
    EXPECT_GT(ServerCalls("POST /user/content/update 200 code=6000"), updates) << "saved once the login landed";
    UserInfoContent saved;
    std::string why;
    ASSERT_EQ(ReadUserInfoContent(storage->Slots(Player())[0], saved, why), ContentRead::Read) << why;
    EXPECT_TRUE(saved.userSave.indulgeStatus) << "the passed check reached the server";
    EXPECT_EQ(saved.userSave.taskCollection, c.tasksAfter) << "the server's copy was not replaced";
    EXPECT_EQ(data()->TaskCollection, c.tasksAfter);
  }
}

}  // namespace
}  // namespace facadetest
