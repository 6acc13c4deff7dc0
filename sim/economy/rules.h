// The economy's numbers: what each reward pays, how often per day, the lucky draw's
// prizes, the withdrawal options. Loaded from a JSON file (backend/rules.json is the
// shipped one, docs/backend.md explains every key); anything the file leaves out keeps
// the default written here.
#pragma once

#include <string>
#include <vector>

#include "sim/economy/money.h"

namespace backend {

struct PassBand {
  int fromPass = 1;  // applies to pass numbers from here up to the next band
  Money amount = 0;
};

// Pass rewards shrink as the balance nears the withdrawal threshold: from
// `fromPermille` thousandths of the threshold on, a pass pays `percent` of its band.
struct BalanceBand {
  int fromPermille = 0;
  int percent = 100;
};

struct DrawPrize {
  std::string itemCode;
  std::string itemName;
  Money amount = 0;
  int weight = 1;  // relative chance
};

struct WithdrawOption {
  std::string code;
  std::string name;
  Money amount = 0;
};

struct EconomyRules {
  int dayOffsetMinutes = 480;  // the economy's day starts at midnight of UTC+8
  int adMultiplier = 2;        // a reward doubled by an advertisement
  std::vector<PassBand> passBands{{1, 500}, {10, 300}, {30, 100}};
  int passRewardDailyCap = 100;
  std::vector<BalanceBand> balanceBands{{0, 100}, {500, 60}, {800, 25}, {950, 8}, {1000, 5}};
  Money minPassReward = 1;
  Money redPacketAmount = 300;
  int redPacketDailyCap = 50;
  Money turntableAmount = 200;
  int turntableDailyCap = 20;
  Money clearRewardMax = 1000;
  int clearRewardDailyCap = 20;
  std::vector<DrawPrize> drawTable{{"coin100", "100金币", 100, 60}, {"coin500", "500金币", 500, 30},
                                   {"coin2000", "2000金币", 2000, 10}};
  int drawDailyCap = 10;
  int rate = 10000;  // coins per yuan
  int eightiethMinPasses = 5;
  int replayTicketDailyCap = 100;  // game tickets a player may take a day (--verify-replays)
  // What play earns beside pass rewards: each pass of the day earns this many red envelopes,
  // turntable openings, lucky draws and clear rewards (within each kind's daily cap). 0: not tied
  // to passes (the built-in development value); with --verify-replays each kind is tied to the
  // day's proven passes all the same, at least one a pass. The shipped rules file ties them.
  int redPacketsPerPass = 0;
  int turntablesPerPass = 0;
  int drawsPerPass = 0;
  int clearRewardsPerPass = 0;
  // The clear reward's amount: the server's; a call naming another is refused. 0: the named
  // amount up to clear_reward_max (built-in development value); with --verify-replays it is then
  // clear_reward_max.
  Money clearRewardAmount = 0;
  // Passes "/pass/add/num" counts a day on the game's word (without --verify-replays); 0: no cap.
  int passCountDailyCap = 0;
  int indulgeStatus = 0;
  std::vector<WithdrawOption> withdrawOptions{{"cash03", "0.3元", 3000}};
  Money turntableWithdrawAmount = 3000;
  std::int64_t payoutDelaySeconds = 600;  // a created withdrawal is paid out this long after
  // Task stages: with this on, "/pass/reward" with passNum N pays only once the player has made
  // N passes in all, once per player for the plain reward and once for the video's doubled one
  // (after the plain one). Off, it pays any pass number under the daily cap (the built-in
  // default, kept for tests of the bands; the shipped rules file turns it on).
  bool passRewardPerStage = false;
  // The new player's gift ("/gift/newPlayer"), paid once per player; 0 offers none.
  Money newPlayerGift = 0;
  // The withdrawal gates beside the balance: days counted by the eightieth counter and the
  // level (passes made in all + 1); 0 checks nothing. The game's withdrawal screen shows them.
  int withdrawMinDays = 0;
  int withdrawMinLevel = 0;

  Money PassAmount(int passNum) const;
  DayNumber Day(UnixSeconds now) const;
  UnixSeconds DayStart(DayNumber day) const;  // the first second of the economy's day
};

// Reads a rules file over the defaults. False, with `error` set, for a file that cannot be read,
// is not JSON, or holds a value of the wrong type or out of range; `rules` is then untouched.
bool LoadRules(const std::string& path, EconomyRules* rules, std::string* error);
bool ParseRules(const std::string& text, EconomyRules* rules, std::string* error);

}  // namespace backend
