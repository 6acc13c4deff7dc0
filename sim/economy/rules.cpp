/*
 * Loads the economy's numbers from JSON and does the small calculations on them: which band a pass
 * falls in, and how moments map to the economy's days. LoadRules reads the file and hands its text
 * to ParseRules, which lays the keys it finds over a copy of the caller's rules and assigns the
 * copy back once everything has passed. The small readers throw on a bad value, and ParseRules
 * turns those exceptions into the error text. A list given in the file replaces the whole list
 * held before.
 */
#include "sim/economy/rules.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace backend {

namespace {

using nlohmann::json;

// Reads an optional integer key within [lo, hi].
template <typename T>
void ReadInt(const json& j, const char* key, T* out, long long lo, long long hi) {
  // A missing key leaves the target as it was, which is how defaults survive. The range is checked
  // before the cast, so 5000000000 for an int field is refused and not cut down.
  auto it = j.find(key);
  if (it == j.end()) return;
  if (!it->is_number_integer()) throw std::runtime_error(std::string("\"") + key + "\" must be an integer");
  long long v = it->get<long long>();
  if (v < lo || v > hi) throw std::runtime_error(std::string("\"") + key + "\" is out of range");
  *out = static_cast<T>(v);
}

std::string ReadText(const json& j, const char* key) {
  auto it = j.find(key);
  // Unlike ReadInt, a missing key is an error here. The length counts UTF-8 bytes, so "100金币"
  // takes 9.
  if (it == j.end() || !it->is_string() || it->get<std::string>().empty() || it->get<std::string>().size() > 64)
    throw std::runtime_error(std::string("\"") + key + "\" must be a text of 1 to 64 bytes");
  return it->get<std::string>();
}

const json& ReadList(const json& j, const char* key) {
  // Returns a reference into the parsed document, which must outlive the caller's loop.
  const json& v = j.at(key);
  if (!v.is_array() || v.empty()) throw std::runtime_error(std::string("\"") + key + "\" must be a non-empty list");
  return v;
}

constexpr long long MAX_AMOUNT = 100000000;  // 10000 yuan
constexpr long long MAX_CAP = 100000;

}  // namespace

Money EconomyRules::PassAmount(int passNum) const {
  // The last band reached wins. With the default bands pass 12 pays 300 and pass 30 pays 100; a
  // pass below the first band gets that band's amount, and an empty table pays 0.
  Money amount = passBands.empty() ? 0 : passBands.front().amount;
  for (const PassBand& b : passBands)
    if (passNum >= b.fromPass) amount = b.amount;
  return amount;
}

DayNumber EconomyRules::Day(UnixSeconds now) const {
  UnixSeconds local = now + static_cast<UnixSeconds>(dayOffsetMinutes) * 60;
  // Division rounds towards zero, which would put the last seconds before day 0 into day 0.
  // Negative times are shifted first to round down: -1 becomes -86400 / 86400 = -1.
  return local >= 0 ? local / 86400 : (local - 86399) / 86400;
}

UnixSeconds EconomyRules::DayStart(DayNumber day) const {
  // The inverse of Day: at an offset of 480 minutes, day 1 starts at 86400 - 28800 = 57600, and
  // Day(57600) gives 1 again.
  return day * 86400 - static_cast<UnixSeconds>(dayOffsetMinutes) * 60;
}

bool ParseRules(const std::string& text, EconomyRules* rules, std::string* error) {
  // Starts from the caller's current values, not from fresh defaults, so a second load keeps what
  // the first one set and the new text leaves out.
  EconomyRules r = *rules;
  try {
    json j = json::parse(text);
    if (!j.is_object()) throw std::runtime_error("the file must hold a JSON object");
    ReadInt(j, "day_offset_minutes", &r.dayOffsetMinutes, -14 * 60, 14 * 60);
    ReadInt(j, "ad_multiplier", &r.adMultiplier, 1, 10);
    ReadInt(j, "pass_reward_daily_cap", &r.passRewardDailyCap, 0, MAX_CAP);
    ReadInt(j, "red_packet_amount", &r.redPacketAmount, 0, MAX_AMOUNT);
    ReadInt(j, "red_packet_daily_cap", &r.redPacketDailyCap, 0, MAX_CAP);
    ReadInt(j, "turntable_amount", &r.turntableAmount, 0, MAX_AMOUNT);
    ReadInt(j, "turntable_daily_cap", &r.turntableDailyCap, 0, MAX_CAP);
    ReadInt(j, "clear_reward_max", &r.clearRewardMax, 0, MAX_AMOUNT);
    ReadInt(j, "clear_reward_daily_cap", &r.clearRewardDailyCap, 0, MAX_CAP);
    ReadInt(j, "draw_daily_cap", &r.drawDailyCap, 0, MAX_CAP);
    ReadInt(j, "rate", &r.rate, 1, 100000000);
    ReadInt(j, "eightieth_min_passes", &r.eightiethMinPasses, 1, 1000);
    ReadInt(j, "replay_ticket_daily_cap", &r.replayTicketDailyCap, 1, MAX_CAP);
    ReadInt(j, "red_packets_per_pass", &r.redPacketsPerPass, 0, 1000);
    ReadInt(j, "turntables_per_pass", &r.turntablesPerPass, 0, 1000);
    ReadInt(j, "draws_per_pass", &r.drawsPerPass, 0, 1000);
    ReadInt(j, "clear_rewards_per_pass", &r.clearRewardsPerPass, 0, 1000);
    ReadInt(j, "clear_reward_amount", &r.clearRewardAmount, 0, MAX_AMOUNT);
    ReadInt(j, "pass_count_daily_cap", &r.passCountDailyCap, 0, MAX_CAP);
    ReadInt(j, "indulge_status", &r.indulgeStatus, 0, 1);
    ReadInt(j, "turntable_withdraw_amount", &r.turntableWithdrawAmount, 1, MAX_AMOUNT);
    if (j.contains("pass_reward_per_stage")) {
      if (!j["pass_reward_per_stage"].is_boolean()) throw std::runtime_error("\"pass_reward_per_stage\" must be true or false");
      r.passRewardPerStage = j["pass_reward_per_stage"].get<bool>();
    }
    ReadInt(j, "new_player_gift", &r.newPlayerGift, 0, MAX_AMOUNT);
    ReadInt(j, "withdraw_min_days", &r.withdrawMinDays, 0, 10000);
    ReadInt(j, "withdraw_min_level", &r.withdrawMinLevel, 0, 1000000);
    if (j.contains("pass_bands")) {
      r.passBands.clear();
      // PassAmount depends on rising bands. The strict comparison refuses equal ones too, so a
      // second band without "from_pass" fails, as it keeps the default 1.
      int last = 0;
      for (const json& b : ReadList(j, "pass_bands")) {
        PassBand band;
        ReadInt(b, "from_pass", &band.fromPass, 1, 1000000);
        ReadInt(b, "amount", &band.amount, 0, MAX_AMOUNT);
        if (band.fromPass <= last) throw std::runtime_error("\"pass_bands\" must rise by \"from_pass\"");
        last = band.fromPass;
        r.passBands.push_back(band);
      }
    }
    ReadInt(j, "min_pass_reward", &r.minPassReward, 0, MAX_AMOUNT);
    ReadInt(j, "payout_delay_seconds", &r.payoutDelaySeconds, 0, 30LL * 86400);
    if (j.contains("balance_bands")) {
      r.balanceBands.clear();
      // One below the lowest value, so that the first band may start at 0.
      int last = -1;
      for (const json& b : ReadList(j, "balance_bands")) {
        BalanceBand band;
        ReadInt(b, "from_permille", &band.fromPermille, 0, 10000);
        ReadInt(b, "percent", &band.percent, 0, 100);
        if (band.fromPermille <= last) throw std::runtime_error("\"balance_bands\" must rise by \"from_permille\"");
        last = band.fromPermille;
        r.balanceBands.push_back(band);
      }
    }
    if (j.contains("draw_table")) {
      r.drawTable.clear();
      for (const json& p : ReadList(j, "draw_table")) {
        DrawPrize prize;
        prize.itemCode = ReadText(p, "item_code");
        prize.itemName = ReadText(p, "item_name");
        ReadInt(p, "amount", &prize.amount, 0, MAX_AMOUNT);
        ReadInt(p, "weight", &prize.weight, 1, 1000000);
        r.drawTable.push_back(prize);
      }
    }
    if (j.contains("withdraw_options")) {
      r.withdrawOptions.clear();
      for (const json& o : ReadList(j, "withdraw_options")) {
        WithdrawOption option;
        option.code = ReadText(o, "code");
        option.name = ReadText(o, "name");
        ReadInt(o, "amount", &option.amount, 1, MAX_AMOUNT);
        r.withdrawOptions.push_back(option);
      }
    }
    // Checked after all keys, so it holds for a mix of file values and kept ones: an amount of
    // 1500 with no maximum given meets the default 1000 and is refused.
    if (r.clearRewardAmount > r.clearRewardMax)
      throw std::runtime_error("\"clear_reward_amount\" must not pass \"clear_reward_max\"");
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  *rules = r;
  return true;
}

bool LoadRules(const std::string& path, EconomyRules* rules, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (!ParseRules(ss.str(), rules, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace backend
