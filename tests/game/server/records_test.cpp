// Reading the server's records: tolerant keys and values, the zero values of
// missing keys, wrong shapes refused whole, lists, and the reply envelope.
#include <gtest/gtest.h>

#include <set>

#include "game/server/net_url.h"
#include "game/server/records.h"
#include "game/server/web_ret.h"
#include "tests/support/fixtures.h"

namespace {

using nlohmann::json;

// ReadRecords fills the caller's record and returns whether it did. The tests here give it a
// target that already holds values, so they can tell a field reset to zero from one left alone,
// and a refusal from a partial write. The same call serves single records, lists and nested pages,
// and the envelope test at the end covers the step that yields the records it reads.
TEST(Records, ValuesAreReadTolerantly) {
  struct Case {
    const char* records;
    PassNum want;  // passNumToday
  };
  const Case cases[] = {
      {R"({"passNumToday":4})", {4}},
      {R"({"passNumToday":"4"})", {4}},     // a number field takes a numeric text
      {R"({"passNumToday":4.0})", {4}},
      {R"({"PASSNUMTODAY":5})", {5}},       // any letter case
      {R"({"passnumtoday":6,"passNumToday":7})", {7}},  // the exact key wins
      {R"({"passNumToday":null})", {0}},
      {R"({})", {0}},                        // missing key: zero value
      {R"({"other":1})", {0}},
  };
  for (const Case& c : cases) {
    // No row expects 99, so the rows with a null or missing key prove that a successful read
    // writes 0 over the old count.
    PassNum got{99};
    ASSERT_TRUE(ReadRecords(json::parse(c.records), got, "PassNum")) << c.records;
    EXPECT_EQ(got.passNumToday, c.want.passNumToday) << c.records;
  }

  UserAccountInfo account;
  // Numeric text may use an exponent: "1e2" becomes 100. The absent coinFreezeToday reads as 0.
  ASSERT_TRUE(ReadRecords(json::parse(R"({"coinTotal":"12.5","cashTotal":3,"cashWithdraw":"1e2"})"), account, "x"));
  EXPECT_FLOAT_EQ(account.coinTotal, 12.5f);
  EXPECT_FLOAT_EQ(account.cashTotal, 3.f);
  EXPECT_FLOAT_EQ(account.cashWithdraw, 100.f);
  EXPECT_FLOAT_EQ(account.coinFreezeToday, 0.f);

  // A text field takes a number as its decimal text.
  PassReward reward;
  ASSERT_TRUE(ReadRecords(json::parse(R"({"amount":2500})"), reward, "PassReward"));
  EXPECT_EQ(reward.amount, "2500");
  ASSERT_TRUE(ReadRecords(json::parse(R"({"amount":0.25})"), reward, "PassReward"));
  EXPECT_EQ(reward.amount, "0.25");
  UserInfoRecords info;
  // The upper-case "ID" fills id, and its number turns into text.
  ASSERT_TRUE(ReadRecords(json::parse(R"({"nickname":"小明","ID":10086,"sex":"1"})"), info, "UserInfoRecords"));
  EXPECT_EQ(info.nickname, "小明");
  EXPECT_EQ(info.id, "10086");
  EXPECT_EQ(info.sex, "1");
  EXPECT_EQ(info.city, "") << "missing text: empty";
}

TEST(Records, WrongShapesAreRefusedWholeWithOneLine) {
  const char* cases[] = {
      R"({"passNumToday":"four"})", R"({"passNumToday":""})",       R"({"passNumToday":4.5})",
      R"({"passNumToday":3000000000})", R"({"passNumToday":{"n":4}})", R"({"passNumToday":[4]})",
      R"({"passNumToday":true})",   R"([{"passNumToday":4}])",     R"("passNumToday")", R"(42)",
      R"({"passNumToday":"-12"})",  R"({"passNumToday":-1})",  // a count is never negative
  };
  for (const char* records : cases) {
    // A recorder per row keeps the count at one line; a shared one would add up the warnings of
    // earlier rows. The row with 3000000000 is above 2147483647, the most a 32-bit int can hold.
    testsupport::LogRecorder log;
    PassNum kept{17};
    EXPECT_FALSE(ReadRecords(json::parse(records), kept, "PassNum")) << records;
    EXPECT_EQ(kept.passNumToday, 17) << records << ": nothing changes";
    // An assertion that ends the test here, because the checks below index lines[0].
    ASSERT_EQ(log.lines.size(), 1u) << records;
    EXPECT_EQ(log.lines[0].first, engine::LogType::Warning);
    EXPECT_NE(log.lines[0].second.find("SERVER: PassNum not read"), std::string::npos) << log.lines[0].second;
  }
  // A text field refuses objects, lists and flags; the record keeps every field.
  UserInfoRecords info;
  info.nickname = "kept";
  // The valid nickname stands before the bad city, so a reader that stored fields as it met them
  // would leave "new" behind.
  EXPECT_FALSE(ReadRecords(json::parse(R"({"nickname":"new","city":{"a":1}})"), info, "UserInfoRecords"));
  EXPECT_EQ(info.nickname, "kept") << "no half-read record";
}

// Money and counts the server cannot mean: the record is refused with the reader's line and the
// last good value stays.
TEST(Records, ImpossibleMoneyIsRefusedAndTheLastGoodValueKept) {
  // The refusals cover more than sign and NaN. 1e39 is beyond a float's range of about 3.4e38,
  // while 1e12 and 200000000 fit in a float and are still refused as too large. In the last row a
  // valid coinTotal of 5 must be dropped along with the negative freeze.
  const char* balances[] = {
      R"({"cashTotal":-1})",          R"({"coinTotal":-9.2e18})",   R"({"cashTotal":"-0.01"})",
      R"({"coinTotal":"NaN"})",       R"({"coinTotal":"inf"})",     R"({"coinTotal":"-inf"})",
      R"({"cashTotal":1e39})",        R"({"cashTotal":1e12})",      R"({"cashWithdrawAvailable":"200000000"})",
      R"({"coinTotal":5,"cashWithdrawFreeze":-3})",
  };
  for (const char* records : balances) {
    testsupport::LogRecorder log;
    UserAccountInfo kept;
    // Both amounts are exact in binary, and differ from what the rows carry, so a stored value
    // would show.
    kept.coinTotal = 12.5f;
    kept.cashTotal = 3.f;
    EXPECT_FALSE(ReadRecords(json::parse(records), kept, "UserAccountInfo")) << records;
    EXPECT_FLOAT_EQ(kept.coinTotal, 12.5f) << records;
    EXPECT_FLOAT_EQ(kept.cashTotal, 3.f) << records;
    ASSERT_EQ(log.lines.size(), 1u) << records;
    EXPECT_NE(log.lines[0].second.find("SERVER: UserAccountInfo not read"), std::string::npos) << log.lines[0].second;
  }
  // Amounts sent as text are checked as numbers; any other text stays a text.
  for (const char* records : {R"({"amount":"-0.30"})", R"({"amount":"1e300"})", R"({"amount":"nan"})", R"({"amount":"lots"})"}) {
    testsupport::LogRecorder log;
    // The amount is kept as text, yet the read still judges its numeric value: "-0.30" is refused
    // for its sign and "1e300" for its size.
    PassReward kept{"0.30"};
    EXPECT_FALSE(ReadRecords(json::parse(records), kept, "PassReward")) << records;
    EXPECT_EQ(kept.amount, "0.30") << records;
    EXPECT_EQ(log.lines.size(), 1u) << records;
  }
  std::vector<AccountWithdrawDictionary> options{{"a", "0.3元", "0.3"}};
  // One bad element refuses the list, and the option already held stays.
  EXPECT_FALSE(ReadRecords(json::parse(R"([{"withdrawCode":"b","withdrawAmount":"-5"}])"), options, "AccountWithdrawDictionary"));
  EXPECT_EQ(options.size(), 1u);
  // What a server really sends is read as before.
  UserAccountInfo account;
  // 99999999.5 is taken although a float rounds it to 100000000, so the limit lies above it and
  // below the refused 200000000. Zero sent as text is a valid balance.
  ASSERT_TRUE(ReadRecords(json::parse(R"({"coinTotal":"0","cashTotal":99999999.5,"cashWithdraw":0.3})"), account, "x"));
  EXPECT_FLOAT_EQ(account.cashWithdraw, 0.3f);
  PassReward reward;
  // Empty text is accepted for an amount, unlike the empty text for a count, which is refused
  // above.
  ASSERT_TRUE(ReadRecords(json::parse(R"({"amount":""})"), reward, "PassReward"));
  ASSERT_TRUE(ReadRecords(json::parse(R"({"amount":"2500"})"), reward, "PassReward"));
  EXPECT_EQ(reward.amount, "2500");
}

TEST(Records, MissingOrNullRecordsReadNothing) {
  // json() is a null value, not an empty object. An empty object reads as zeros and returns true;
  // null returns false, changes nothing and logs no warning, so callers cannot expect a line for
  // it.
  testsupport::LogRecorder log;
  PassNum kept{3};
  EXPECT_FALSE(ReadRecords(json(), kept, "PassNum"));
  std::vector<LuckDraw> list{{"a", "b", 1}};
  EXPECT_FALSE(ReadRecords(json(), list, "LuckDraw"));
  EXPECT_EQ(kept.passNumToday, 3);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(log.lines.empty());
}

TEST(Records, ListsAndNestedRecords) {
  // Starts with an old entry to show that a list read replaces the contents instead of appending.
  std::vector<LuckDraw> draws{{"old", "old", 1}};
  ASSERT_TRUE(ReadRecords(json::array(), draws, "LuckDraw"));
  EXPECT_TRUE(draws.empty()) << "an empty array is an empty list";

  ASSERT_TRUE(ReadRecords(
      json::parse(R"([{"itemDode":"p1","itemName":"一元","amount":"100"},{"itemCode":"p2","amount":5}])"), draws,
      "LuckDraw"));
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].itemDode, "p1");
  EXPECT_EQ(draws[0].amount, 100);
  // Key matching forgives letter case but not spelling, so the field's own name is the key that
  // must be sent.
  EXPECT_EQ(draws[1].itemDode, "") << "\"itemCode\" does not fill itemDode";
  EXPECT_EQ(draws[1].amount, 5);

  testsupport::LogRecorder log;
  // Element 0 is valid and element 1 is not, so the two draws from the read above must survive.
  // The index in the line counts from 0.
  EXPECT_FALSE(ReadRecords(json::parse(R"([{"amount":1},"two"])"), draws, "LuckDraw"));
  EXPECT_EQ(draws.size(), 2u);
  EXPECT_TRUE(log.Contains("[1]")) << "the line names the bad element";

  Withdrawals page;
  // The page mixes "10" as text with plain numbers, and its nested rows follow the same tolerant
  // rules.
  ASSERT_TRUE(ReadRecords(json::parse(R"({"records":[{"bizDate":"2026-12-01","cashAmount":"0.3","remark":"ok"}],
                                          "size":"10","current":1,"pages":1,"total":1})"),
                          page, "Withdrawals"));
  ASSERT_EQ(page.records.size(), 1u);
  EXPECT_FLOAT_EQ(page.records[0].cashAmount, 0.3f);
  EXPECT_EQ(page.records[0].remark, "ok");
  EXPECT_EQ(page.size, 10);
  // The page still holds one row from the read above; a null list clears it.
  ASSERT_TRUE(ReadRecords(json::parse(R"({"records":null,"total":0})"), page, "Withdrawals"));
  EXPECT_TRUE(page.records.empty());
  // A wrong type two levels down refuses the page as a whole.
  EXPECT_FALSE(ReadRecords(json::parse(R"({"records":[{"cashAmount":[]}]})"), page, "Withdrawals"));

  UserInfoContent2 content;
  // An unknown key inside the nested object is ignored, but a number in the object's place is
  // refused.
  EXPECT_TRUE(ReadRecords(json::parse(R"({"userTemporary":{"anything":1}})"), content, "UserInfoContent2"));
  EXPECT_FALSE(ReadRecords(json::parse(R"({"userTemporary":7})"), content, "UserInfoContent2"));
}

TEST(Records, WriteBackUsesTheFieldNames) {
  LuckDrawResult r;
  r.itemCode = "c", r.amount = 1.5f, r.sumTimes = 2;
  const json j = webjson::RecordToJson(r);
  EXPECT_EQ(j["itemCode"], "c");
  // 1.5 is exact both as a float and as a double, so plain equality holds here.
  EXPECT_EQ(j["amount"], 1.5);
  // Three fields were set and seven keys come out: unset fields are written too.
  EXPECT_EQ(j.size(), 7u);
  LuckDrawResult back;
  ASSERT_TRUE(ReadRecords(j, back, "LuckDrawResult"));
  EXPECT_EQ(back.sumTimes, 2);
}

TEST(WebRet, EnvelopeKeysAndShapes) {
  // Envelope keys match in any letter case, and the unknown "extra" is ignored.
  auto r = webRet::Parse(R"({"Code":6000,"MSG":"ok","records":{"a":1},"extra":true})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, 6000);
  EXPECT_EQ(r->msg, "ok");
  EXPECT_EQ(r->records, json({{"a", 1}}));
  EXPECT_TRUE(webRet::ok(r->code));
  EXPECT_FALSE(webRet::ok(8005));
  r = webRet::Parse(R"({"msg":12})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, 0);
  EXPECT_EQ(r->msg, "12");
  // Absent records come out as null, which ReadRecords declines without a warning.
  EXPECT_TRUE(r->records.is_null());
  // The rows fail for different reasons: text that is not complete JSON, valid JSON that is no
  // object, and an object whose code or msg has the wrong type.
  for (const char* bad : {"", "null", "[]", "\"x\"", "{", R"({"code":"x"})", R"({"msg":{}})"})
    EXPECT_FALSE(webRet::Parse(bad)) << bad;
  // Deep nesting is refused or read, never a crash.
  const std::string deep = "{\"records\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  (void)webRet::Parse(deep);
}

TEST(NetUrlTable, TwentySixDistinctPaths) {
  std::set<std::string> seen;
  // The set merges equal paths, so two entries sharing one path would bring the count below 26. A
  // path added to the table needs the count raised too.
  for (const std::string* p : NetUrl::All()) {
    EXPECT_TRUE(p->starts_with("/")) << *p;
    seen.insert(*p);
  }
  EXPECT_EQ(seen.size(), 26u);
  EXPECT_EQ(NetUrl::wxLoginUrl, "/login");
  EXPECT_EQ(NetUrl::getIndulgeStatus, "/project/getIndulgeStatus");
}

}  // namespace
