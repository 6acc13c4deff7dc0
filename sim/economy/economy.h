// The game server's economy: what a pass pays at a given balance, which
// withdrawal the balance allows, and when a created withdrawal is paid out.
// Every number comes from the rules file (EconomyRules, docs/economy.md);
// the ledger behind the balance is the storage's.
#pragma once

#include "sim/economy/rules.h"
#include "sim/economy/money.h"

namespace backend {

// The smallest withdrawal on offer: the balance a player works towards.
Money WithdrawThreshold(const EconomyRules& rules);

// How far a balance has come towards the threshold, in thousandths (1000 = reached).
int ThresholdPermille(const EconomyRules& rules, Money balance);

// The pass reward for pass number `passNum` at `balance`: the pass band's
// amount scaled by the balance band's percentage (smaller the nearer the
// threshold), at least min_pass_reward, doubled by an advertisement.
Money PassReward(const EconomyRules& rules, int passNum, Money balance, bool ad);

// The largest withdrawal option the balance covers; null when it covers none.
const WithdrawOption* OfferedWithdrawal(const EconomyRules& rules, Money balance);

// Withdrawals created at or before this moment have been paid out by `now`.
UnixSeconds PaidOutBefore(const EconomyRules& rules, UnixSeconds now);

}  // namespace backend
