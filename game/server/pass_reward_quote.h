// What a task claim pays now, as the server prices it: the "passRewards" list
// of the pass count reply ("/pass/get/num"), [{"fromPass": N, "amount": coins}]
// in rising fromPass order, priced at the player's balance when the count was
// read. A claim of stage S pays the amount of the last entry whose fromPass is
// at most S. The task rows show this, never an amount of their own.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct PassRewardBand {
  int32_t fromPass = 1;
  int32_t amount = 0;  // coins (1/10000 yuan)
};

// Reads records["passRewards"]. Absent: nothing (an older server), no error. Not a list of
// {fromPass >= 1, amount >= 0} in rising fromPass order: nothing, with `error` naming the fault.
std::optional<std::vector<PassRewardBand>> ReadPassRewardQuote(const nlohmann::json& records, std::string& error);

// The coins a claim of `stage` pays by `quote`; none when the quote does not cover the stage.
std::optional<int32_t> QuotedPassReward(const std::vector<PassRewardBand>& quote, int32_t stage);
