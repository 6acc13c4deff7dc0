// The pass count reply's quote of what a task claim pays: read whole or not at all, and looked
// up by stage the way the server prices a claim.
#include <gtest/gtest.h>

#include "game/server/pass_reward_quote.h"

namespace {

// One row of the table below. The two flags tell three outcomes apart: read without an error, not
// read without an error when "passRewards" is absent, and not read with an error when it is
// malformed. An empty list counts as read, with no bands.
struct ReadCase {
  const char* records;
  bool read;
  bool error;
  std::vector<std::pair<int, int>> bands;  // fromPass, amount
};

TEST(PassRewardQuoteTest, AQuoteIsReadWholeOrNotAtAll) {
  const std::vector<ReadCase> cases{
      {R"({"passNumToday":1})", false, false, {}},
      {R"({"passRewards":[]})", true, false, {}},
      {R"({"passRewards":[{"fromPass":1,"amount":500},{"fromPass":10,"amount":300}]})", true, false, {{1, 500}, {10, 300}}},
      {R"({"passRewards":[{"fromPass":"1","amount":"25"}]})", true, false, {{1, 25}}},
      {R"({"passRewards":{"fromPass":1,"amount":500}})", false, true, {}},
      {R"({"passRewards":[{"fromPass":1}]})", false, true, {}},
      {R"({"passRewards":[{"fromPass":0,"amount":500}]})", false, true, {}},
      {R"({"passRewards":[{"fromPass":1,"amount":-5}]})", false, true, {}},
      {R"({"passRewards":[{"fromPass":10,"amount":300},{"fromPass":1,"amount":500}]})", false, true, {}},
      {R"({"passRewards":[{"fromPass":1,"amount":500},{"fromPass":1,"amount":300}]})", false, true, {}},
      {R"({"passRewards":[{"fromPass":1,"amount":1e30}]})", false, true, {}},
      {R"({"passRewards":[7]})", false, true, {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.records);
    // Fresh for each row, so a message from an earlier row cannot pass for this one's.
    std::string error;
    const auto quote = ReadPassRewardQuote(nlohmann::json::parse(c.records), error);
    ASSERT_EQ(quote.has_value(), c.read);
    EXPECT_EQ(!error.empty(), c.error) << error;
    // A refused or absent quote has no bands to compare, and *quote below needs a value.
    if (!quote) continue;
    std::vector<std::pair<int, int>> bands;
    // Copied into pairs so that one comparison covers the number of bands, their order and both
    // values.
    for (const PassRewardBand& b : *quote) bands.emplace_back(b.fromPass, b.amount);
    EXPECT_EQ(bands, c.bands);
  }
}

// Stage 29 is past the starts 1 and 10 but short of 30, so it pays 300. The last band has no end:
// stage 1000 still pays 100.
TEST(PassRewardQuoteTest, AStagePaysTheLastBandThatStartsAtOrBeforeIt) {
  const std::vector<PassRewardBand> quote{{1, 500}, {10, 300}, {30, 100}};
  const std::vector<std::pair<int, int>> cases{{1, 500}, {9, 500}, {10, 300}, {29, 300}, {30, 100}, {1000, 100}};
  for (auto [stage, amount] : cases) EXPECT_EQ(QuotedPassReward(quote, stage), amount) << "stage " << stage;
  EXPECT_EQ(QuotedPassReward({{5, 300}}, 4), std::nullopt) << "a stage before the quote's first band";
  // The reader accepts an empty list, so the lookup has to answer it with no amount.
  EXPECT_EQ(QuotedPassReward({}, 1), std::nullopt);
}

}  // namespace
