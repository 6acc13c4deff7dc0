// The server facade against the reference game server on the loopback
// address: login and its follow-ups, the progress document in slot 1, the
// profile's failure codes, and the reward, draw and withdrawal calls.
#include <string>
#include <vector>

#include "tests/game/server/reference_server_fixture.h"

#include "sim/economy/economy.h"

#include "engine/core/scene.h"
#include "engine/platform/java/java_bridge.h"

namespace facadetest {
namespace {

// Makes the facade's calls against a reference server and checks both sides: the player state that
// the replies leave behind, and the storage and call log on the server. A typical case logs in
// under a code of its own, changes the server's storage directly, makes a call, lets it Settle and
// compares. Replies land over later frames, so a check placed before Settle sees only what the
// call did at once. The credentials stay in the preference store under "tttk" and "WXToken", so
// loops that log in repeatedly delete both first.
int WechatLogins() { return int(engine::JavaBridge::Desktop()->CallsTo("WechatLogin").size()); }

using FacadeTest = ReferenceServerTest;

TEST_F(FacadeTest, ALoginBringsProfileProgressAccountAndPassCountWhateverTheirOrder) {
  // A first visit puts the player on the server; the server's copy is then changed behind the game's back.
  LogIn("dev-facade-1");
  const std::int64_t player = Player();
  // Slots are numbered from 0 here, so index 0 is the one the replies call content1.
  storage->WriteSlots(player,
                      {{0, R"({"userSave":{"curLevel":4,"userLevel":12,"taskCollection":[1,2],)"
                           R"("withdrawalGearReceive":["a"],"turntablesNum":7,"turntableUsageCount":3,)"
                           R"("turntableLevelNum":[5],"indulgeStatus":true,"singleSyntheticReward":30,)"
                           R"("multipleSyntheticReward":2}})"}},
                      0);
  ASSERT_EQ(storage->Pay(player, {"pass", "test", 12345, 0, 100}, 0), backend::MoveResult::Done);
  // The passes are booked on the current day under the server's own day rule; on another day they
  // would not show up in PassNumToday.
  for (int i = 0; i < 3; ++i) storage->AddPass(player, backend::EconomyRules().Day(std::time(nullptr)));

  // The next start of the game: a fresh player state.
  *data() = UserData();
  LogIn("dev-facade-1");
  EXPECT_EQ(Player(), player) << "one code, one player";
  const auto profile = storage->Profile(player);
  ASSERT_TRUE(profile);
  EXPECT_EQ(data()->userName, profile->nickname);
  EXPECT_EQ(data()->userGender, "保密");
  EXPECT_EQ(data()->userCoinsNum, 12345.f);
  EXPECT_EQ(data()->CurLevel, 4) << "three passes: level 4";
  // The saved userLevel is 12, but three passes give 3 + 1 = 4. CurLevel cannot show which source
  // won, since the saved curLevel is 4 as well; this line can.
  EXPECT_EQ(data()->UserLevel, 4) << "the server's pass count wins over the saved level";
  EXPECT_EQ(data()->AllBigSynthesisNum, 3);
  EXPECT_EQ(data()->TaskCollection, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(data()->WithdrawalGearReceive, (std::vector<std::string>{"a"}));
  EXPECT_EQ(data()->TurntableLevelNum, (std::vector<int32_t>{5}));
  EXPECT_TRUE(data()->IndulgeStatus);
  EXPECT_EQ(data()->SingleSyntheticReward, 30);
  EXPECT_EQ(data()->MultipleSyntheticReward, 2);
  // Three passes were stored directly, so a login that counted one itself would show 4.
  EXPECT_EQ(data()->PassNumToday, 3) << "a login reads the count and counts no pass";
}

TEST_F(FacadeTest, ANullProgressSlotGetsTheLocalProgressAndReadsItBack) {
  // The levels are the server's pass count (none yet) whichever reply comes first.
  data()->TaskCollection = {2, 5};
  // The local progress is filled in before the login, because the login's own read finds the null
  // slot and uploads whatever the player state holds at that moment.
  data()->WithdrawalGearReceive = {"0.3"};
  data()->TurntableLevelNum = {1};
  data()->IndulgeStatus = true;
  data()->SingleSyntheticReward = 40;
  data()->MultipleSyntheticReward = 1;
  LogIn("dev-facade-null");
  const std::string expected =
      R"({"userSave":{"curLevel":1,"userLevel":1,"taskCollection":[2,5],"withdrawalGearReceive":["0.3"],)"
      R"("turntablesNum":0,"turntableUsageCount":0,"turntableLevelNum":[1],"indulgeStatus":true,)"
      R"("singleSyntheticReward":40,"multipleSyntheticReward":1}})";
  // Compared as text, so field order and spacing count too. Both levels are 1 because no passes
  // give 0 + 1.
  EXPECT_EQ(storage->Slots(Player())[0], expected);
  EXPECT_EQ(ServerCalls("POST /user/content/update 200 code=6000"), 1);
  // The first read finds null and triggers the one save above; the second fetches what that save
  // stored.
  EXPECT_EQ(ServerCalls("GET /user/content/infoV2 200 code=6000"), 2) << "read again after the save";
  EXPECT_EQ(data()->CurLevel, 1);
  EXPECT_EQ(data()->TaskCollection, (std::vector<int32_t>{2, 5}));
}

TEST_F(FacadeTest, ASavedDocumentAlwaysHoldsZeroTurntableCounters) {
  LogIn("dev-facade-save");
  // The document leaves out taskCollection and the other lists, so the list is still empty after
  // the read and the 8 pushed below ends up alone.
  storage->WriteSlots(Player(), {{0, R"({"userSave":{"curLevel":2,"turntablesNum":9,"turntableUsageCount":4}})"}}, 0);
  facade()->GetUserContentInfo();
  Settle();
  ASSERT_EQ(data()->CurLevel, 1) << "the server's pass count (none) wins over the saved level 2";
  data()->TaskCollection.push_back(8);
  data()->SaveUserContent1();
  Settle();
  // The counters were 9 and 4 in the server's copy, yet the save writes 0 for both.
  EXPECT_EQ(storage->Slots(Player())[0],
            R"({"userSave":{"curLevel":1,"userLevel":1,"taskCollection":[8],"withdrawalGearReceive":[],)"
            R"("turntablesNum":0,"turntableUsageCount":0,"turntableLevelNum":[],"indulgeStatus":false,)"
            R"("singleSyntheticReward":0,"multipleSyntheticReward":0}})");
  EXPECT_EQ(data()->TaskCollection, (std::vector<int32_t>{8})) << "the server's copy read back";
}

TEST_F(FacadeTest, AProgressSlotThatCannotBeReadChangesNeitherSide) {
  LogIn("dev-facade-bad");
  // Set after the login, whose own read would otherwise have the last word. The values 6 and 4
  // appear in none of the slots below, so a partly applied document would show.
  data()->CurLevel = 6;
  data()->TaskCollection = {4};
  // In turn: text that does not parse, an object without userSave, a null userSave, a field of the
  // wrong type, and an array where an object belongs.
  for (const char* slot : {"not json", R"({"other":1})", R"({"userSave":null})", R"({"userSave":{"curLevel":"x"}})",
                           "[1,2]"}) {
    SCOPED_TRACE(slot);
    storage->WriteSlots(Player(), {{0, slot}}, 0);
    // Taken as a baseline, since the login has already saved once for this new player.
    const int updates = ServerCalls("/user/content/update");
    // A new recorder for each slot, so the count of warnings below covers this read alone.
    testsupport::LogRecorder log;
    facade()->GetUserContentInfo();
    Settle();
    EXPECT_EQ(data()->CurLevel, 6);
    EXPECT_EQ(data()->TaskCollection, (std::vector<int32_t>{4}));
    EXPECT_EQ(storage->Slots(Player())[0], slot) << "the server's copy is not overwritten";
    EXPECT_EQ(ServerCalls("/user/content/update"), updates);
    int warnings = 0;
    for (auto& [type, line] : log.lines)
      warnings += type == engine::LogType::Warning && line.find("the saved progress is unreadable") != std::string::npos;
    EXPECT_EQ(warnings, 1) << "one warning per unreadable slot";
  }
}

TEST_F(FacadeTest, AnEmptyProgressSlotSendsNothing) {
  LogIn("dev-facade-empty");
  data()->CurLevel = 5;
  // The reference server hands out a never-written slot as the JSON null, so
  // the empty slot comes straight to the reader.
  facade()->ReadUserContentInfo(6000, "", nlohmann::json{{"content1", ""}, {"content2", "x"}}, {});
  // Checked before Settle: an upload started by the reader would still be in flight here. A null
  // slot does start one, an empty string must not.
  EXPECT_EQ(facade()->RequestsInFlight(), 0);
  Settle();
  EXPECT_EQ(data()->CurLevel, 5);
  // The new player's slot was null at login, which accounts for this one save.
  EXPECT_EQ(ServerCalls("/user/content/update"), 1) << "only the first login's save";
}

// Separates two refusals. A stale token is answered with 8005, which leads to a new login and a
// resend; a stale signing key is answered with 8001, which leads to neither.
TEST_F(FacadeTest, Code8005OnAnyCallLogsInAgainOnceAndSendsTheCallAgain) {
  struct Case {
    const char* name;
    void (*spoil)();            // what goes wrong with the stored credentials
    void (WebDataManager::*call)();
    const char* refused;        // the server's answer to the call
    bool logsInAgain;
  };
  const Case cases[] = {
      {"unknown token on the profile", [] { engine::PreferenceStore::SetProtectedString("WXToken", "stale"); },
       &WebDataManager::GetUserInfo, "GET /user/info 200 code=8005", true},
      {"unknown token on the account", [] { engine::PreferenceStore::SetProtectedString("WXToken", "stale"); },
       &WebDataManager::GetUserAccountInfo, "GET /account/info 200 code=8005", true},
      {"bad signature on the profile", [] { engine::PreferenceStore::SetProtectedString("tttk", "c3RhbGU="); },
       &WebDataManager::GetUserInfo, "GET /user/info 200 code=8001", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* key : {"tttk", "WXToken"}) engine::PreferenceStore::DeleteProtectedKey(key);
    LogIn("dev-facade-8005");
    const int logins = WechatLogins();
    const int serverLogins = ServerCalls("POST /login 200");
    const std::string name = data()->userName;
    // Done after the login, which would otherwise overwrite the spoiled value with good
    // credentials. The counts above are taken first, so only logins caused by the refusal are
    // measured.
    c.spoil();
    (facade()->*c.call)();
    Settle();
    ASSERT_TRUE(StepUntil([&] { return ServerCalls(c.refused) > 0; }));
    // A refusal changes nothing; a login again (the desktop's own code) reads that player.
    if (!c.logsInAgain) EXPECT_EQ(data()->userName, name) << "a refusal changes nothing";
    EXPECT_EQ(WechatLogins(), logins + (c.logsInAgain ? 1 : 0));
    if (c.logsInAgain) {
      // The desktop's WeChat answers with the installation's code, and the game is logged in again.
      ASSERT_TRUE(StepUntil([&] { return ServerCalls("POST /login 200") == serverLogins + 1; }));
      Settle();
      // A resend with the old token would be refused again and make this 2. Each case names a
      // different server line, so refusals from an earlier case are not counted.
      EXPECT_EQ(ServerCalls(c.refused), 1) << "sent again once, and answered";
      (facade()->*c.call)();
      Settle();
      // The same call made afresh uses the new token, so the number of refusals stays at 1.
      EXPECT_EQ(ServerCalls(c.refused), 1);
    }
  }
}

TEST_F(FacadeTest, ALoginRefusedAsBoundElsewhereSaysSoAndReadsNothing) {
  struct Case {
    int code;
    bool saysBound;
  };
  for (const Case& c : {Case{9001, true}, Case{7001, true}, Case{8004, false}, Case{404, false}}) {
    SCOPED_TRACE(c.code);
    testsupport::LogRecorder log;
    // The login reply is handed straight to its callback, so no server answer is needed for these
    // codes.
    facade()->OnWXLoginBack(c.code, "", nullptr, {});
    EXPECT_EQ(log.Contains("当前微信已绑定过其他设备，请重新尝试"), c.saysBound);
    // Read without stepping a frame, so a follow-up call would still be in flight and be counted.
    EXPECT_EQ(facade()->RequestsInFlight(), 0) << "no follow-ups";
  }
}

TEST_F(FacadeTest, ARedEnvelopeSendsTypeBeforeBizCode) {
  LogIn("dev-facade-envelope");
  testsupport::LogRecorder log;
  facade()->GetPassRedEnvelope(true);
  Settle();
  EXPECT_TRUE(log.Contains("/redPacket/reward?pn="));
  // The logged line is matched in two pieces, leaving out the value after pn=. This piece fixes
  // the order: type comes before bizCode.
  EXPECT_TRUE(log.Contains("&v=V1.0&type=ad&bizCode=Turntable?"));
  ASSERT_TRUE(data()->RedPacketAmount);
  const backend::EconomyRules rules;
  // With true the call carries type=ad, so the expected amount is the base amount times the ad
  // multiplier, kept as text.
  EXPECT_EQ(*data()->RedPacketAmount, std::to_string(rules.redPacketAmount * rules.adMultiplier));
}

TEST_F(FacadeTest, PassRewardSendsItsParametersInOrderAndStoresTheAmount) {
  LogIn("dev-facade-reward");
  struct Case {
    int level;
    bool isAdd;
    const char* query;
  };
  // With isAdd the query ends in type=ad; without it the parameter is left out altogether, which
  // the "?" directly after passNum=2 shows.
  for (const Case& c : {Case{3, true, "&v=V1.0&passNum=3&type=ad?"}, Case{2, false, "&v=V1.0&passNum=2?"}}) {
    SCOPED_TRACE(c.query);
    testsupport::LogRecorder log;
    // Read before the call, because the reward is worked out from the balance and the credit then
    // changes it.
    const backend::Money balance = storage->Totals(Player()).balance;
    facade()->GetPassReward(c.level, c.isAdd);
    Settle();
    EXPECT_TRUE(log.Contains(std::string("/pass/reward?pn=")));
    EXPECT_TRUE(log.Contains(c.query)) << "the request line";
    const long long amount = backend::PassReward(backend::EconomyRules(), c.level, balance, c.isAdd);
    ASSERT_TRUE(data()->PassRewardAmount);
    EXPECT_EQ(*data()->PassRewardAmount, std::to_string(amount));
  }
}

TEST_F(FacadeTest, APassCountIsReadAgainWhateverBecameOfTheAdd) {
  LogIn("dev-facade-count");
  ASSERT_EQ(data()->PassNumToday, 0) << "a login counts no pass";
  // A failed add (404 after the retries) still reads the count.
  storage->AddPass(Player(), backend::EconomyRules().Day(std::time(nullptr)));
  // Hands a failed add to the callback directly. The pass stored above is unknown to the game
  // until it reads the count, so a change from 0 to 1 proves the read took place.
  facade()->ReadPssdAddNum(404, "", nullptr, {});
  Settle();
  EXPECT_EQ(data()->PassNumToday, 1);
  // With the server gone the add fails for good and the count is still asked for.
  StopServer();
  // Started after the server has stopped, so the count request found in the log cannot be an
  // earlier one.
  testsupport::LogRecorder log;
  facade()->GetPassAddNum();
  Settle();
  EXPECT_TRUE(log.Contains("/pass/get/num?pn="));
  EXPECT_EQ(data()->PassNumToday, 1) << "a failed read leaves the count";
}

TEST_F(FacadeTest, TheEightiethCounterGrowsFromTheFifthPassOfTheDay) {
  LogIn("dev-facade-80");
  // The four adds start without a frame between them; the count of 4 shows that none was lost or
  // merged with another.
  for (int i = 0; i < 4; ++i) facade()->GetPassAddNum();
  Settle();
  ASSERT_EQ(data()->PassNumToday, 4);
  EXPECT_EQ(data()->EightiethNum, 0);
  facade()->GetPassAddNum();
  Settle();
  ASSERT_EQ(data()->PassNumToday, 5);
  // Four passes left this at 0; the fifth raises it to 1 with no separate call from the test.
  EXPECT_EQ(data()->EightiethNum, 1) << "the pass that completes the day counts it";
  EXPECT_EQ(data()->AllBigSynthesisNum, 5);
  // The level is the total of passes plus one: 5 + 1 = 6.
  EXPECT_EQ(data()->CurLevel, 6);
  // Asks for the counter outright on a day already counted, so it must stay at 1.
  facade()->GetTimesAddEightieth();
  Settle();
  EXPECT_EQ(data()->EightiethNum, 1) << "a day counts once";
}

// A history screen that notes each redraw and what it was drawn from, while it listens.
struct HistoryScreen {
  std::vector<size_t> drawnRows;
  // Declared after drawnRows, so the list exists before the first notification and outlives the
  // subscription. The callback holds this, so a screen must not be copied or moved while it
  // listens.
  Subscription shown = WebDataManager::inst()->WithdrawalsRead.Subscribe([this] {
    const auto& page = WebDataManager::inst()->withdrawalsRecords;
    // 99 marks a redraw made while no page was stored, which keeps it apart from a stored page
    // with 0 rows.
    drawnRows.push_back(page ? page->records.size() : 99);
  });
};

TEST_F(FacadeTest, AHistoryRequestEmptiesThePageUntilItsReplyAndShowsAPendingWithdrawal) {
  LogIn("dev-facade-history");
  HistoryScreen screen;
  facade()->GetWithdrawalsRecord(1, 10);
  EXPECT_FALSE(facade()->withdrawalsRecords) << "pending";
  Settle();
  ASSERT_TRUE(facade()->withdrawalsRecords);
  EXPECT_TRUE(facade()->withdrawalsRecords->records.empty());
  // One entry of 0 means exactly one redraw, made after the empty page was stored. A redraw at the
  // time of the request would have added a 99.
  EXPECT_EQ(screen.drawnRows, (std::vector<size_t>{0})) << "the open screen redrawn from the stored page";
  // Ends the subscription, so the requests below no longer reach the screen.
  screen.shown.Reset();

  // Credits the account first, so that the withdrawal has a balance to draw on.
  ASSERT_EQ(storage->Pay(Player(), {"pass", "test", 5000, 0, 100}, 0), backend::MoveResult::Done);
  testsupport::LogRecorder log;
  facade()->GetAccountWithdrawDictionary();
  Settle();
  EXPECT_TRUE(log.Contains("提现成功"));
  facade()->GetWithdrawalsRecord(1, 10);
  // The same check after the first request would also pass on a page that had never been filled.
  // Here a page was stored, so it shows that the request itself drops it.
  EXPECT_FALSE(facade()->withdrawalsRecords) << "the old page is dropped at once";
  Settle();
  ASSERT_TRUE(facade()->withdrawalsRecords);
  ASSERT_EQ(facade()->withdrawalsRecords->records.size(), 1u);
  // The log line above only means the request was accepted; the record still carries the status
  // for "under review".
  EXPECT_EQ(facade()->withdrawalsRecords->records[0].transferStatusDesc, "审核中");
}

TEST_F(FacadeTest, ALuckyDrawListReplacesTheOldOneEvenWhenEmpty) {
  struct Case {
    const char* name;
    std::vector<backend::DrawPrize> table;
  };
  const Case cases[] = {{"three prizes", backend::EconomyRules().drawTable}, {"no prizes", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend::EconomyRules rules;
    rules.drawTable = c.table;
    // The prize table belongs to the server's rules, so each case starts a server with its own.
    StartServer(rules);
    for (const char* key : {"tttk", "WXToken"}) engine::PreferenceStore::DeleteProtectedKey(key);
    LogIn(std::string("dev-facade-draw-") + (c.table.empty() ? "none" : "some"));
    // Two old entries that match neither table: with three prizes they must be replaced, and with
    // none the list must shrink from 2 to 0.
    data()->LuckDraws = {LuckDraw{"old", "旧", 1}, LuckDraw{"old2", "旧2", 2}};
    facade()->GetLuckDraw();
    Settle();
    // An ASSERT, because the loop below indexes LuckDraws up to the size of the table.
    ASSERT_EQ(data()->LuckDraws.size(), c.table.size());
    for (size_t i = 0; i < c.table.size(); ++i) {
      EXPECT_EQ(data()->LuckDraws[i].itemDode, c.table[i].itemCode);
      EXPECT_EQ(data()->LuckDraws[i].amount, c.table[i].amount);
    }
  }
}

TEST_F(FacadeTest, TheGameSceneLogsInOnceWhenNoSigningKeyIsStored) {
  // Ties the login to loading the game scene, so the test makes no login call itself.
  WebDataManager::InstallLoginOnGameStart(true);
  const int before = WechatLogins();
  ASSERT_TRUE(engine::SceneManager::LoadScene(1));
  engine::Engine::Step(1.f / 60.f);
  // The login request goes out within the first frame after the load; its answer is not in yet.
  EXPECT_EQ(WechatLogins(), before + 1);
  // The desktop answers with its code next frame; the login and its follow-ups land.
  ASSERT_TRUE(StepUntil([] { return !UserData::inst()->UserUniqueID.empty(); }));
  Settle();
  // This stored key is what keeps the second load from logging in.
  EXPECT_FALSE(engine::PreferenceStore::GetProtectedString("tttk").empty());
  // The key is stored now: the next load does not ask again.
  ASSERT_TRUE(engine::SceneManager::LoadScene(1));
  engine::Engine::Step(1.f / 60.f);
  EXPECT_EQ(WechatLogins(), before + 1);
  // The hook is static and would outlast this test, making later scene loads log in as well.
  WebDataManager::InstallLoginOnGameStart(false);
}

}  // namespace
}  // namespace facadetest
