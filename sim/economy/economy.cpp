/*
 * Pure functions that weigh a balance against the rules: the smallest withdrawal gives the share
 * reached, and that share picks the percentage a pass pays.
 */
#include "sim/economy/economy.h"

#include <algorithm>

namespace backend {

Money WithdrawThreshold(const EconomyRules& rules) {
  Money threshold = 0;
  for (const WithdrawOption& o : rules.withdrawOptions)
    if (threshold == 0 || o.amount < threshold) threshold = o.amount;
  return threshold;
}

int ThresholdPermille(const EconomyRules& rules, Money balance) {
  const Money threshold = WithdrawThreshold(rules);
  // A table without options gives threshold 0 and must end here, before the division.
  if (threshold <= 0 || balance <= 0) return 0;
  // Capped well above 1000 so that the product cannot overflow.
  const Money capped = std::min<Money>(balance, threshold * 10);
  // 1500 against a threshold of 3000 gives 500.
  return static_cast<int>(capped * 1000 / threshold);
}

Money PassReward(const EconomyRules& rules, int passNum, Money balance, bool ad) {
  const int reached = ThresholdPermille(rules, balance);
  int percent = 100;
  // The last band reached wins, so bands must rise. At 500 permille the default table gives 60
  // percent, and a pass band of 500 pays 300.
  for (const BalanceBand& b : rules.balanceBands)
    if (reached >= b.fromPermille) percent = b.percent;
  Money amount = std::max<Money>(rules.PassAmount(passNum) * percent / 100, rules.minPassReward);
  return amount * (ad ? rules.adMultiplier : 1);
}

const WithdrawOption* OfferedWithdrawal(const EconomyRules& rules, Money balance) {
  const WithdrawOption* best = nullptr;
  for (const WithdrawOption& o : rules.withdrawOptions)
    if (o.amount <= balance && (!best || o.amount > best->amount)) best = &o;
  return best;
}

UnixSeconds PaidOutBefore(const EconomyRules& rules, UnixSeconds now) { return now - rules.payoutDelaySeconds; }

}  // namespace backend
