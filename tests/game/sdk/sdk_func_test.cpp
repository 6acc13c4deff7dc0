// The bridge's conversions and the callback message reader.
#include <gtest/gtest.h>

#include "game/sdk/attribution_data.h"
#include "game/sdk/sdk_callback_data.h"
#include "game/sdk/sdk_func.h"
#include "tests/support/fixtures.h"

using namespace VantorSDK;

// The whole text has to be one decimal integer: surrounding spaces and a single sign are accepted,
// while a fraction, a hex prefix, a doubled sign or an empty text gives 0. Values outside 32 bits
// also give 0 and are neither wrapped nor clamped, so "2147483647" reads as itself and
// "2147483648" as 0. A caller therefore cannot tell an unreadable text from a real zero.
TEST(SdkFunc, ObjToInt32ReadsDecimalTextsOnly) {
  const std::vector<std::pair<std::string, int>> texts{
      {"3", 3},
      {" -12 ", -12},
      {"+7", 7},
      {"3.0", 0},
      {"0x10", 0},
      {"", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"+-5", 0},
  };
  for (auto& [text, expected] : texts) EXPECT_EQ(SDKFunc::ObjToInt32(text), expected) << text;
  EXPECT_EQ(SDKFunc::ObjToInt32(LooseValue()), 0);
  EXPECT_EQ(SDKFunc::ObjToInt32(int64_t(42)), 42);
  // A double is not truncated to 2, and true on the next line does not count as 1; of the typed
  // values tried here only the integer converts.
  EXPECT_EQ(SDKFunc::ObjToInt32(2.5), 0);
  EXPECT_EQ(SDKFunc::ObjToInt32(true), 0);
}

// Failure is reported as the smallest date, never as an exception. Month and day are checked
// against the calendar, so month 13 and 30 February fall back. With AM or PM the hour is on the
// 12-hour clock: 3:05 PM becomes 15:05, 12:00:30 AM becomes 00:00:30, and "13:00 PM" is refused
// although a plain 15:05:09 is accepted.
TEST(SdkFunc, ObjToDateTimeReadsUsAndIsoFormsAndFallsBackToTheSmallestDate) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"12/24/2026", "2026-12-24 00:00:00"},
      {"12/24/2026 3:05 PM", "2026-12-24 15:05:00"},
      {"1/2/2026 12:00:30 AM", "2026-01-02 00:00:30"},
      {"12/24/2026 15:05:09", "2026-12-24 15:05:09"},
      {"2026-12-24 06:30:00", "2026-12-24 06:30:00"},
      {"13/24/2026", "0001-01-01 00:00:00"},
      {"2/30/2026", "0001-01-01 00:00:00"},
      {"12/24/2026 13:00 PM", "0001-01-01 00:00:00"},
      {"tomorrow", "0001-01-01 00:00:00"},
      {"", "0001-01-01 00:00:00"},
  };
  for (auto& [text, expected] : cases) EXPECT_EQ(SDKFunc::ObjToDateTime(text).ToString(), expected) << text;
  EXPECT_EQ(SDKFunc::ObjToDateTime(LooseValue()), DateTime::MinValue());
}

TEST(SdkFunc, LogLinesCarryThePrefix) {
  testsupport::LogRecorder log;
  SDKFunc::Log("a");
  SDKFunc::LogError("b");
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], std::make_pair(engine::LogType::Log, std::string("SDK:a")));
  EXPECT_EQ(log.lines[1], std::make_pair(engine::LogType::Error, std::string("SDK:b")));
  EXPECT_EQ(SDKFunc::ObjToStr(LooseValue()), "");
  EXPECT_EQ(SDKFunc::ObjToStr(12.5), "12.5");
}

TEST(SdkCallBackData, ReadsTextsAndTreatsMissingOrNullAsEmpty) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {R"({"m":"Callback","d":"REWARD_OPEN"})", "Callback", "REWARD_OPEN"},
      {R"({"d":"x"})", "", "x"},
      {R"({"m":null,"d":null})", "", ""},
      {R"({})", "", ""},
      {R"({"m":"SetLogLevel","d":"3","n":5})", "SetLogLevel", "3"},
      {R"( {"m":"A\u00e9","d":"{\"k\":1}"} )", "A\xc3\xa9", "{\"k\":1}"},
  };
  for (auto& [text, m, d] : cases) {
    auto data = SdkCallBackData::Parse(text);
    ASSERT_TRUE(data) << text;
    EXPECT_EQ(data->m, m);
    EXPECT_EQ(data->d, d);
  }
  // Writing and reading back has to preserve the quote inside d, which only works if ToJson
  // escapes it.
  auto round = SdkCallBackData::Parse(SdkCallBackData{"Callback", "a\"b"}.ToJson());
  ASSERT_TRUE(round);
  EXPECT_EQ(round->d, "a\"b");
}

TEST(SdkCallBackData, RefusesWhatIsNotAnObjectOfTexts) {
  for (const std::string bad :
       {"", "null", "[]", "\"m\"", "{\"m\":1}", "{\"d\":true}", "{\"m\":[\"x\"]}", "{\"m\":\"x\""}) {
    std::string why;
    EXPECT_FALSE(SdkCallBackData::Parse(bad, &why)) << bad;
    // A refusal must also fill in the reason, for the empty text as well.
    EXPECT_FALSE(why.empty()) << bad;
  }
}

// Looser than SdkCallBackData, which refuses a number: here 12 becomes the text "12". Null and
// absent fields become "", and the object under the unknown key is ignored, but an array in one of
// the four fields refuses the whole text.
TEST(AttributionData, ReadsTheFourFields) {
  auto a = AttributionData::Parse(R"({"att_network":"n","att_campaign":12,"att_adgroup":null,"other":{}})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->att_network, "n");
  EXPECT_EQ(a->att_campaign, "12");
  EXPECT_EQ(a->att_adgroup, "");
  EXPECT_EQ(a->att_creative, "");
  EXPECT_FALSE(AttributionData::Parse("[\"att_network\"]"));
  EXPECT_FALSE(AttributionData::Parse(R"({"att_creative":[1]})"));
}
