// What each endpoint answers and keeps: the records the game reads, counters per day, the
// ledger behind every balance, withdrawals and their history, token rotation.
#include "tests/backend/backend_fixture.h"

#include <ctime>

namespace backend_test {
namespace {

// One call and what its reply must show. The code is the one in the reply body, so a refusal such
// as 7102 is an expected result here and lists no keys. Keys are checked for presence only: their
// values, and extra keys, are left to the other tests.
struct EndpointCase {
  const char* path;
  bool post;
  protocol::Params params;
  int code;
  std::vector<const char*> keys;  // keys the "records" object must carry
};

// The calls share one player and run in the order of the table, so an earlier one can change what
// a later one meets. For example, /times/add/eightieth expects 7103 because no pass has been
// counted yet, and /pass/add/num comes after it.
TEST_F(BackendTest, EveryEndpointAnswersWithItsRecord) {
  backend::EconomyRules rules;  // withdrawals out of reach of what the calls below pay
  rules.withdrawOptions = {{"cash03", "0.3元", 1000000}};
  rules.turntableWithdrawAmount = 1000000;
  // Replaces the server that SetUp started. The login has to follow, because a client takes its
  // port from the server running at that time.
  StartServer({}, rules);
  SignedClient c = LoggedIn("catalogue");
  const EndpointCase cases[] = {
      {"/user/info", false, {}, 6000, {"nickname", "headImgUrl", "sex", "id", "openID", "invitationCode"}},
      {"/user/content/infoV2", false, {}, 6000, {"content1", "content2", "content8"}},
      {"/user/content/update", true, {{"content3", "three"}}, 6000, {}},
      {"/account/info", false, {}, 6000, {"coinTotal", "cashTotal", "cashWithdraw", "cashWithdrawAvailable"}},
      {"/luckDraw/contents", false, {{"drawType", "luckyDraw"}}, 6000, {}},
      {"/luckDraw/draw", false, {{"drawType", "luckyDraw"}, {"frequencySignal", "false"}}, 6000,
       {"itemCode", "itemName", "amount", "sumTimes", "maxValue", "minValue", "amountFreeze"}},
      {"/account/withdraw/list", false, {{"page", "1"}, {"size", "10"}}, 6000,
       {"records", "size", "current", "pages", "total"}},
      {"/redPacket/reward", false, {{"type", "ad"}, {"bizCode", "Turntable"}}, 6000, {"amount"}},
      {"/pass/reward", false, {{"passNum", "3"}}, 6000, {"amount"}},
      {"/turntable/cash/open", true, {{"times", "1"}, {"code", "Turntable"}, {"type", "cash"}}, 6000, {"amount", "id"}},
      {"/turntable/cash/draw/create", true, {{"withdrawCode", "Turntable"}, {"itemType", "cash"}}, 7102, {}},
      {"/times/add/eightieth", false, {{"type", "pass_80"}}, 7103, {}},
      {"/times/get/eightieth", false, {{"type", "pass_80"}}, 6000, {"times"}},
      {"/pass/add/num", false, {}, 6000, {}},
      {"/pass/get/num", false, {}, 6000, {"passNumToday"}},
      {"/pass/clear/reward", false, {{"amount", "100"}}, 6000, {}},
      {"/rate/getRate", false, {}, 6000, {"rate"}},
      {"/project/getIndulgeStatus", false, {}, 6000, {"status"}},
      // No option is offered before the balance covers one (the offer's record: the withdrawal test).
      {"/account/withdraw/dictionary", false, {{"currencyType", "0"}}, 7102, {}},
      {"/account/withdraw/create", false, {{"withdrawCode", "cash03"}, {"captchaValue", "no"}}, 7102, {}},
      {"/user/saveAttrCode", false, {{"adid", "af-123"}, {"attributionType", "appflyer"}}, 6000, {}},
  };
  for (const EndpointCase& k : cases) {
    SCOPED_TRACE(k.path);
    Reply r = k.post ? c.Post(k.path, k.params) : c.Get(k.path, k.params);
    // The HTTP status is 200 for refusals too; only the body's code tells them apart.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.code, k.code) << r.msg;
    EXPECT_FALSE(r.date.empty());
    for (const char* key : k.keys) EXPECT_TRUE(r.records.contains(key)) << key;
  }
  // Checked outside the table because its records are an array, not an object with keys. Its
  // entries carry itemDode, whereas the record of a draw carries itemCode.
  Reply draws = c.Get("/luckDraw/contents", {{"drawType", "luckyDraw"}});
  ASSERT_TRUE(draws.records.is_array());
  ASSERT_FALSE(draws.records.empty());
  EXPECT_TRUE(draws.records[0].contains("itemDode"));
  EXPECT_TRUE(draws.records[0]["amount"].is_number_integer());
}

// Logging in twice with one code gives the same id, and the next new code gets 2, so the repeated
// login used up no number. An untouched content1 reads as the text "null", while content2 is an
// empty string.
TEST_F(BackendTest, OneCodeIsOnePlayerAndANewPlayersProgressSlotIsNull) {
  SignedClient a = LoggedIn("same-code");
  SignedClient b = LoggedIn("same-code");
  SignedClient other = LoggedIn("other-code");
  EXPECT_EQ(b.Get("/user/info").records["id"], "1");
  EXPECT_EQ(other.Get("/user/info").records["id"], "2");
  Reply slots = other.Get("/user/content/infoV2");
  EXPECT_EQ(slots.records["content1"], "null");
  EXPECT_EQ(slots.records["content2"], "");
  // The progress document travels with every character it has.
  const std::string doc = R"({"userSave":{"curLevel":3,"note":"a&b=c+d %e 中"}})";
  // The document holds characters with a meaning in form encoding (&, =, +, %), spaces and a
  // multi-byte character; any slip in escaping on the way in or out would change the text compared
  // below.
  ASSERT_EQ(other.Post("/user/content/update", {{"content1", doc}, {"content8", "last"}}).code, 6000);
  slots = other.Get("/user/content/infoV2");
  EXPECT_EQ(slots.records["content1"], doc);
  EXPECT_EQ(slots.records["content8"], "last");
  // The first player's slot is unchanged, so the update was stored for the calling player alone.
  EXPECT_EQ(b.Get("/user/content/infoV2").records["content1"], "null");
}

// Three rewards fill the cap: 500, then 300 for pass 12, then the same 300 doubled to 600 by the
// ad, 1400 in all. The fourth is refused with 7101 and must leave every table in the snapshot as
// it was.
TEST_F(BackendTest, RewardsGoThroughTheLedgerUpToTheirDailyCaps) {
  backend::EconomyRules rules;
  rules.passBands = {{1, 500}, {10, 300}};
  rules.passRewardDailyCap = 3;
  StartServer({}, rules);
  SignedClient c = LoggedIn("earner");
  EXPECT_EQ(c.Get("/pass/reward", {{"passNum", "1"}}).records["amount"], "500");
  EXPECT_EQ(c.Get("/pass/reward", {{"passNum", "12"}}).records["amount"], "300");
  EXPECT_EQ(c.Get("/pass/reward", {{"passNum", "12"}, {"type", "ad"}}).records["amount"], "600");
  const std::string before = Snapshot();
  EXPECT_EQ(c.Get("/pass/reward", {{"passNum", "1"}}).code, 7101);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(c.Get("/account/info").records["coinTotal"], 1400.0);
  // A new day opens the cap again.
  now += 86400;
  // 1400 is still under half of the 3000 threshold, so the pass pays its full 500 and the balance
  // becomes 1900.
  EXPECT_EQ(c.Get("/pass/reward", {{"passNum", "1"}}).code, 6000);
  EXPECT_EQ(c.Get("/account/info").records["coinTotal"], 1900.0);
}

// One pass brings 2000, short of the 3000 needed, so the first attempt gets 7102 and changes
// nothing. The second pass makes 4000, and the withdrawal leaves 1000.
TEST_F(BackendTest, WithdrawalNeedsTheBalanceTakesItInOneLedgerRowAndShowsInTheHistory) {
  backend::EconomyRules rules;
  rules.passBands = {{1, 2000}};
  rules.balanceBands = {{0, 100}};  // every pass pays its band in full
  rules.withdrawOptions = {{"cash03", "0.3元", 3000}};
  StartServer({}, rules);
  SignedClient c = LoggedIn("withdrawer");
  c.Get("/pass/reward", {{"passNum", "1"}});
  const std::string before = Snapshot();
  EXPECT_EQ(c.Get("/account/withdraw/create", {{"withdrawCode", "cash03"}, {"captchaValue", "no"}}).code, 7102);
  EXPECT_EQ(Snapshot(), before);
  c.Get("/pass/reward", {{"passNum", "1"}});
  Reply offer = c.Get("/account/withdraw/dictionary", {{"currencyType", "0"}});
  ASSERT_EQ(offer.records["withdrawCode"], "cash03");
  EXPECT_EQ(offer.records["withdrawName"], "0.3元");
  EXPECT_EQ(offer.records["withdrawAmount"], "3000");
  EXPECT_EQ(c.Get("/account/withdraw/create", {{"withdrawCode", "cash03"}, {"captchaValue", "no"}}).code, 6000);
  Reply account = c.Get("/account/info");
  EXPECT_EQ(account.records["coinTotal"], 1000.0);
  // 3000 coins are 0.3 yuan, held as frozen while the withdrawal is pending.
  EXPECT_DOUBLE_EQ(account.records["cashWithdrawFreeze"].get<double>(), 0.3);
  Reply list = c.Get("/account/withdraw/list", {{"page", "1"}, {"size", "10"}});
  ASSERT_EQ(list.records["records"].size(), 1u);
  EXPECT_DOUBLE_EQ(list.records["records"][0]["cashAmount"].get<double>(), 0.3);
  EXPECT_EQ(list.records["records"][0]["remark"], "0.3元");
  EXPECT_EQ(list.records["total"], 1);
  EXPECT_EQ(list.records["pages"], 1);
  // A page past the end is an empty list, not an error.
  EXPECT_EQ(c.Get("/account/withdraw/list", {{"page", "2"}, {"size", "10"}}).records["records"].size(), 0u);
  // The balance is the ledger's sum: +2000 +2000 -3000.
  sqlite3* db = nullptr;
  sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*), SUM(amount) FROM ledger", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // Two rewards and one withdrawal: the refused attempt left no row.
  EXPECT_EQ(sqlite3_column_int(s, 0), 3);
  EXPECT_EQ(sqlite3_column_int(s, 1), 1000);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

// Four passes are refused with 7103, and the fifth makes the day count. Asking again on the same
// day also answers 6000 but adds nothing. On the next day the pass count starts from 0 while the
// counted days are kept, so five more passes make 2.
TEST_F(BackendTest, PassesCountPerDayAndTheEightiethCountsDaysWithFivePasses) {
  SignedClient c = LoggedIn("passer");
  const protocol::Params pass80{{"type", "pass_80"}};
  for (int i = 0; i < 4; ++i) c.Get("/pass/add/num");
  EXPECT_EQ(c.Get("/pass/get/num").records["passNumToday"], 4);
  EXPECT_EQ(c.Get("/times/add/eightieth", pass80).code, 7103);
  c.Get("/pass/add/num");
  EXPECT_EQ(c.Get("/times/add/eightieth", pass80).code, 6000);
  EXPECT_EQ(c.Get("/times/add/eightieth", pass80).code, 6000);  // the same day counts once
  EXPECT_EQ(c.Get("/times/get/eightieth", pass80).records["times"], 1);
  now += 86400;
  EXPECT_EQ(c.Get("/pass/get/num").records["passNumToday"], 0);
  for (int i = 0; i < 5; ++i) c.Get("/pass/add/num");
  c.Get("/times/add/eightieth", pass80);
  EXPECT_EQ(c.Get("/times/get/eightieth", pass80).records["times"], 2);
}

// At 601 seconds the token is older than the 600 allowed, so a normal reply also brings a new one
// in tk. The call itself still succeeds with the old token.
TEST_F(BackendTest, AnOldTokenIsRotatedAndTheReplacedOneExpiresAfterItsGrace) {
  backend::ServerConfig config;
  config.tokenRotateSeconds = 600;
  config.tokenGraceSeconds = 120;
  StartServer(config);
  SignedClient c = LoggedIn("rotating");
  EXPECT_TRUE(c.Get("/pass/get/num").tk.empty());
  now += 601;
  Reply r = c.Get("/pass/get/num");
  ASSERT_EQ(r.code, 6000);
  ASSERT_FALSE(r.tk.empty());
  EXPECT_NE(r.tk, c.token);
  // A second client takes over the new token and the first one's key text, so the old and the new
  // token can be tried side by side.
  SignedClient fresh = Client();
  fresh.keyText = c.keyText;
  fresh.Adopt(r);
  EXPECT_TRUE(fresh.Get("/pass/get/num").tk.empty());  // the fresh token is young
  EXPECT_EQ(c.Get("/pass/get/num").code, 6000);        // the old one within its grace
  // One second beyond the grace of 120, counted from the rotation: the old token now gets 8005 and
  // the new one goes on working.
  now += 121;
  EXPECT_EQ(c.Get("/pass/get/num").code, 8005);
  EXPECT_EQ(fresh.Get("/pass/get/num").code, 6000);
}

// The client signs with the same clock, so a time far from the real one is still accepted at
// login.
TEST_F(BackendTest, DateHeaderStatesTheServerClock) {
  now = 1798000000;  // 2026-12-23 04:26:40 UTC
  Reply r = Client().Login("dated");
  EXPECT_EQ(r.date, "Wed, 23 Dec 2026 04:26:40 GMT");
}

TEST_F(BackendTest, LogHasOneLinePerRequestAndNoCredential) {
  const std::string code = "secret-wechat-code-42";
  std::vector<std::string> secrets{code}, signatures;
  {
    SignedClient c = Client();
    ASSERT_EQ(c.Login(code).code, 6000);
    for (int i = 0; i < 10; ++i) {
      c.Get("/pass/reward", {{"passNum", std::to_string(i + 1)}});
      // Kept after each call because the client holds only its latest signature.
      signatures.push_back(c.lastSignature);
    }
    secrets.insert(secrets.end(), {c.token, c.key, c.keyText});
  }
  server.reset();  // every log line is written once the server has stopped
  std::vector<std::string> lines = LogLines();
  // One login and ten rewards.
  EXPECT_EQ(lines.size(), 11u);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  for (const std::string& secret : secrets) {
    // An empty string is found in any text, so a secret that was not filled in would look like a
    // leak.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(all.find(secret), std::string::npos) << "a credential reached the log";
  }
  for (const auto& sg : signatures) EXPECT_EQ(all.find(sg), std::string::npos);
  // Shows that the lines do hold the request's details, since the searches above would also pass
  // on blank lines.
  EXPECT_NE(all.find("POST /login 200 code=6000 player=1"), std::string::npos) << all;
}

}  // namespace
}  // namespace backend_test
