/*
 * Reads the server's price list whole or not at all, then prices a stage from it. The lookup does
 * no checks of its own and relies on the rising order enforced while reading.
 */
#include "game/server/pass_reward_quote.h"

#include "game/server/record_reader.h"

std::optional<std::vector<PassRewardBand>> ReadPassRewardQuote(const nlohmann::json& records, std::string& error) {
  // A key holding null counts as present, so it ends in the error below, not as an older server's
  // reply.
  const nlohmann::json* list = webjson::FindKey(records, "passRewards");
  if (!list) return std::nullopt;
  if (!list->is_array()) {
    error = std::string("passRewards is ") + webjson::ShapeName(*list) + ", not a list";
    return std::nullopt;
  }
  std::vector<PassRewardBand> quote;
  for (size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& entry = (*list)[i];
    const nlohmann::json* from = entry.is_object() ? webjson::FindKey(entry, "fromPass") : nullptr;
    const nlohmann::json* amount = entry.is_object() ? webjson::FindKey(entry, "amount") : nullptr;
    PassRewardBand band;
    if (!from || !amount || !webjson::ReadInt(*from, band.fromPass) || !webjson::ReadInt(*amount, band.amount) ||
        band.fromPass < 1 || band.amount < 0) {
      error = "passRewards entry " + std::to_string(i) + " is not {fromPass >= 1, amount >= 0}";
      return std::nullopt;
    }
    if (!quote.empty() && band.fromPass <= quote.back().fromPass) {
      error = "passRewards entry " + std::to_string(i) + " does not come after the one before it";
      return std::nullopt;
    }
    quote.push_back(band);
  }
  return quote;
}

std::optional<int32_t> QuotedPassReward(const std::vector<PassRewardBand>& quote, int32_t stage) {
  std::optional<int32_t> amount;
  // The last match wins: with bands 1:100 and 5:300, stage 4 gives 100, stage 7 gives 300 and
  // stage 0 none.
  for (const PassRewardBand& band : quote)
    if (band.fromPass <= stage) amount = band.amount;
  return amount;
}
