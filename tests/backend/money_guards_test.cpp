// The guards in front of the money, each tested where it bites: a captured paying call replayed
// at the last moment its timestamp still passes, a correct signature in the wrong case, and every
// amount or count the rules bound taken at its exact ceiling and one above. Each case fails when
// its guard is loosened by one step (docs/backend.md, "How a money-moving change is checked").
#include "tests/backend/backend_fixture.h"

#include <cctype>

namespace backend_test {
namespace {

// The ledger as (rows, sum) of one player.
std::pair<int, std::int64_t> Ledger(const std::string& dbPath, const std::string& player) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM ledger WHERE player_id = ?1", -1, &s, nullptr);
  sqlite3_bind_int64(s, 1, std::stoll(player));
  std::pair<int, std::int64_t> out{-1, 0};
  if (sqlite3_step(s) == SQLITE_ROW) out = {sqlite3_column_int(s, 0), sqlite3_column_int64(s, 1)};
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

std::string PlayerId(SignedClient& c) { return c.Get("/user/info").records.value("id", ""); }

// A captured call sent again exactly: the same query, nonce, timestamp and signature.
Reply Replay(SignedClient& c, const std::string& path, const protocol::Params& params, std::int64_t serverNow,
             const std::string& nonce, const std::string& timestamp, const std::string& signature) {
  return c.Get(path, params, Forge().Nonce(nonce).Ts(std::stoll(timestamp) - serverNow).Signature(signature));
}

TEST_F(BackendTest, APayingCallReplayedWhileItsTimestampIsStillFreshIsRefused) {
  // A timestamp passes for a window either side of the clock, so a call stamped a window ahead
  // stays fresh for two windows: its nonce must be remembered for all of them.
  const std::int64_t W = protocol::kTimestampWindowSeconds;
  struct Case {
    const char* name;
    std::int64_t stampedAhead;   // the call's timestamp against the clock when it was sent
    std::int64_t replayedAfter;  // seconds later the same bytes come again
    bool lastFreshMoment;        // a second later the timestamp itself is stale
  };
  const Case cases[] = {
      {"stamped on time, replayed at the window's end", 0, W, true},
      {"stamped a window ahead, replayed a second later", W, 1, false},
      {"stamped a window ahead, replayed one window later", W, W, false},
      {"stamped a window ahead, replayed at the far edge", W, 2 * W, true},
  };
  SignedClient c = LoggedIn("replayed-reward");
  const std::string player = PlayerId(c);
  int passNum = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const protocol::Params params{{"passNum", std::to_string(passNum++)}};
    ASSERT_EQ(c.Get("/pass/reward", params, Forge().Ts(k.stampedAhead)).code, 6000);
    const std::string nonce = c.lastNonce, ts = c.lastTimestamp, sg = c.lastSignature;
    const auto paid = Ledger(dbPath, player);
    now += k.replayedAfter;
    Reply again = Replay(c, "/pass/reward", params, now, nonce, ts, sg);
    EXPECT_EQ(again.code, 8003) << again.msg;
    EXPECT_EQ(Ledger(dbPath, player), paid) << "no second ledger row";
    if (k.lastFreshMoment) {
      now += 1;
      EXPECT_EQ(Replay(c, "/pass/reward", params, now, nonce, ts, sg).code, 8002);
      EXPECT_EQ(Ledger(dbPath, player), paid);
    }
  }
}

TEST_F(BackendTest, ACorrectSignatureInAnotherCaseIsRefusedAndKeepsItsNonce) {
  SignedClient c = LoggedIn("upper-case");
  const std::string player = PlayerId(c);
  auto upper = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
  };
  auto firstLetterUpper = [](std::string s) {
    for (char& ch : s)
      if (ch >= 'a' && ch <= 'f') {
        ch = static_cast<char>(ch - 'a' + 'A');
        break;
      }
    return s;
  };
  struct Case {
    const char* name;
    std::string (*change)(std::string);
  };
  const Case cases[] = {{"all upper case", +upper}, {"one letter upper case", +firstLetterUpper}};
  int nonce = 654320;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string nc = std::to_string(++nonce);
    const protocol::Params query{{"pn", PACKAGE}, {"v", std::string(protocol::kVersion)}, {"passNum", "1"}};
    const std::string right = protocol::Signature(nc, protocol::TimestampText(now), query, c.keyText);
    const std::string changed = k.change(right);
    ASSERT_NE(changed, right) << "a signature without a letter";
    const std::string before = Snapshot();
    EXPECT_EQ(c.Get("/pass/reward", {{"passNum", "1"}}, Forge().Nonce(nc).Signature(changed)).code, 8001);
    EXPECT_EQ(Snapshot(), before);
    // The same call in the case it was made in is paid, once.
    EXPECT_EQ(c.Get("/pass/reward", {{"passNum", "1"}}, Forge().Nonce(nc).Signature(right)).code, 6000);
    EXPECT_EQ(Ledger(dbPath, player).first, nonce - 654320);
  }
}

// A call the test sends, by name.
struct Call {
  const char* path;
  bool post;
  protocol::Params params;
};

Reply Send(SignedClient& c, const Call& call) { return call.post ? c.Post(call.path, call.params) : c.Get(call.path, call.params); }

TEST_F(BackendTest, EveryDailyCapPaysItsLastCreditAndRefusesTheNext) {
  backend::EconomyRules rules;
  rules.passRewardDailyCap = 3;
  rules.redPacketDailyCap = 2;
  rules.turntableDailyCap = 4;
  rules.clearRewardDailyCap = 2;
  rules.drawDailyCap = 3;
  StartServer({}, rules);
  struct Case {
    const char* name;
    int cap;
    Call call;
  };
  const Case cases[] = {
      {"pass reward", rules.passRewardDailyCap, {"/pass/reward", false, {{"passNum", "2"}}}},
      {"red envelope", rules.redPacketDailyCap, {"/redPacket/reward", false, {{"bizCode", "Turntable"}}}},
      {"turntable", rules.turntableDailyCap, {"/turntable/cash/open", true, {{"times", "1"}, {"code", "Turntable"}, {"type", "cash"}}}},
      {"clear reward", rules.clearRewardDailyCap, {"/pass/clear/reward", false, {{"amount", "1"}}}},
      {"lucky draw", rules.drawDailyCap, {"/luckDraw/draw", false, {{"drawType", "luckyDraw"}, {"frequencySignal", "false"}}}},
  };
  int player = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SignedClient c = LoggedIn("capped-" + std::to_string(++player));
    const std::string id = PlayerId(c);
    for (int i = 1; i <= k.cap; ++i) EXPECT_EQ(Send(c, k.call).code, 6000) << "credit " << i;
    EXPECT_EQ(Ledger(dbPath, id).first, k.cap);
    const std::string before = Snapshot();
    EXPECT_EQ(Send(c, k.call).code, 7101);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(BackendTest, EveryAmountIsTakenAtItsCeilingAndRefusedOneAbove) {
  backend::EconomyRules rules;
  rules.withdrawOptions = {{"cash03", "0.3元", 3000}};
  rules.turntableWithdrawAmount = 2000;
  StartServer({}, rules);

  // The clear reward's amount is named by the client, up to the rules' maximum.
  {
    SignedClient c = LoggedIn("clear-ceiling");
    const std::string player = PlayerId(c);
    const std::string max = std::to_string(rules.clearRewardMax);
    const std::string above = std::to_string(rules.clearRewardMax + 1);
    const std::string before = Snapshot();
    EXPECT_EQ(c.Get("/pass/clear/reward", {{"amount", above}}).code, 8004);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(c.Get("/pass/clear/reward", {{"amount", max}}).code, 6000);
    EXPECT_EQ(Ledger(dbPath, player), (std::pair<int, std::int64_t>{1, rules.clearRewardMax}));
  }

  // A withdrawal is bounded by the balance: one unit short is refused, the exact balance paid,
  // and the balance ends at nothing, never below.
  struct Withdrawal {
    const char* name;
    backend::Money amount;
    Call call;
  };
  const Withdrawal withdrawals[] = {
      {"withdrawal option", 3000, {"/account/withdraw/create", false, {{"withdrawCode", "cash03"}, {"captchaValue", "no"}}}},
      {"turntable withdrawal", 2000, {"/turntable/cash/draw/create", true, {{"withdrawCode", "Turntable"}, {"itemType", "cash"}}}},
  };
  int withdrawer = 0;
  for (const Withdrawal& k : withdrawals) {
    SCOPED_TRACE(k.name);
    SignedClient c = LoggedIn("balance-ceiling-" + std::to_string(++withdrawer));
    const std::string player = PlayerId(c);
    const backend::DayNumber day = rules.Day(now);
    ASSERT_EQ(storage->Pay(std::stoll(player), {"pass", "seed", k.amount - 1, day, 100}, now), backend::MoveResult::Done);
    const std::string before = Snapshot();
    EXPECT_EQ(Send(c, k.call).code, 7102);
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(storage->Pay(std::stoll(player), {"pass", "seed", 1, day, 100}, now), backend::MoveResult::Done);
    EXPECT_EQ(Send(c, k.call).code, 6000);
    EXPECT_EQ(Ledger(dbPath, player), (std::pair<int, std::int64_t>{3, 0}));
    EXPECT_EQ(Send(c, k.call).code, 7102);
    EXPECT_EQ(Ledger(dbPath, player), (std::pair<int, std::int64_t>{3, 0}));
  }

  // The counts a client names, at the endpoint's ceiling and one above.
  struct Bound {
    const char* name;
    Call atCeiling, above;
  };
  const Bound bounds[] = {
      {"pass number", {"/pass/reward", false, {{"passNum", "1000000"}}}, {"/pass/reward", false, {{"passNum", "1000001"}}}},
      {"turntable times",
       {"/turntable/cash/open", true, {{"times", "1000000"}, {"code", "Turntable"}, {"type", "cash"}}},
       {"/turntable/cash/open", true, {{"times", "1000001"}, {"code", "Turntable"}, {"type", "cash"}}}},
      {"history page size",
       {"/account/withdraw/list", false, {{"page", "1"}, {"size", "100"}}},
       {"/account/withdraw/list", false, {{"page", "1"}, {"size", "101"}}}},
  };
  SignedClient c = LoggedIn("count-ceilings");
  for (const Bound& k : bounds) {
    SCOPED_TRACE(k.name);
    const std::string before = Snapshot();
    EXPECT_EQ(Send(c, k.above).code, 8004);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Send(c, k.atCeiling).code, 6000);
  }
}

}  // namespace
}  // namespace backend_test
