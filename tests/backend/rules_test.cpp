// The economy rules file: values read over the defaults, bad files refused whole.
#include <gtest/gtest.h>

#include "sim/economy/rules.h"

namespace {

// Checks which rules texts are accepted and what the accepted values then give. The first test
// loads the shipped file, then parses a table of small JSON texts, each into an EconomyRules whose
// rate was first set to 123, so a refused text can be seen to have changed nothing. The second
// checks where one day number ends and the next begins.
TEST(EconomyRules, ShippedFileLoadsAndBadFilesAreRefusedWhole) {
  backend::EconomyRules shipped;
  std::string error;
  ASSERT_TRUE(backend::LoadRules(std::string(DROVIK_SOURCE_DIR) + "/backend/rules.json", &shipped, &error)) << error;

  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"{}", true},
      {R"({"rate": 5000, "pass_bands": [{"from_pass": 1, "amount": 7}, {"from_pass": 4, "amount": 9}]})", true},
      {"not json", false},
      {"[1, 2]", false},
      {R"({"rate": "5000"})", false},
      {R"({"rate": 0})", false},
      {R"({"red_packet_amount": -1})", false},
      {R"({"pass_bands": []})", false},
      {R"({"pass_bands": [{"from_pass": 5, "amount": 1}, {"from_pass": 3, "amount": 1}]})", false},
      {R"({"draw_table": [{"item_code": "", "item_name": "x", "amount": 1, "weight": 1}]})", false},
      {R"({"withdraw_options": [{"code": "c", "name": "n", "amount": 0}]})", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    backend::EconomyRules r;
    r.rate = 123;
    EXPECT_EQ(backend::ParseRules(k.text, &r, &error), k.ok) << error;
    if (!k.ok) {  // untouched
      EXPECT_EQ(r.rate, 123);
    }
  }
  backend::EconomyRules r;
  ASSERT_TRUE(backend::ParseRules(cases[1].text, &r, &error));
  EXPECT_EQ(r.rate, 5000);
  EXPECT_EQ(r.PassAmount(1), 7);
  // A band holds until the next one starts: with bands from 1 and 4, pass 3 still gives 7. The
  // last band has no end, so pass 1000 gives 9.
  EXPECT_EQ(r.PassAmount(3), 7);
  EXPECT_EQ(r.PassAmount(4), 9);
  EXPECT_EQ(r.PassAmount(1000), 9);
  EXPECT_EQ(r.redPacketAmount, backend::EconomyRules{}.redPacketAmount);  // default kept
}

TEST(EconomyRules, DaysStartAtTheEconomysMidnight) {
  backend::EconomyRules r;
  r.dayOffsetMinutes = 480;
  const backend::UnixSeconds midnightUtc = 1798070400;  // 2026-12-24 00:00 UTC = 08:00 at UTC+8
  // With 480 minutes of offset the day starts 8 * 3600 seconds before UTC midnight, and 86399
  // seconds later is its last second.
  EXPECT_EQ(r.Day(midnightUtc - 8 * 3600), r.Day(midnightUtc - 8 * 3600 + 86399));
  EXPECT_EQ(r.Day(midnightUtc - 8 * 3600 - 1) + 1, r.Day(midnightUtc - 8 * 3600));
}

}  // namespace
