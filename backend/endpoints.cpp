#include "backend/endpoints.h"

#include <openssl/rand.h>

#include <algorithm>
#include <limits>
#include <ctime>

#include "backend/ad_confirmation.h"
#include "sim/economy/economy.h"
#include "backend/proof_endpoints.h"
#include "backend/replay_proof.h"
#include "backend/request_check.h"

namespace backend {

namespace {

using nlohmann::ordered_json;

Reply Refusal(int code, std::string msg) {
  Reply r;
  r.code = code;
  r.msg = std::move(msg);
  return r;
}

Reply Ok(ordered_json records = nullptr) {
  Reply r;
  r.records = std::move(records);
  return r;
}

Reply Paid(MoveResult result, ordered_json records) {
  switch (result) {
    case MoveResult::Done:
      return Ok(std::move(records));
    case MoveResult::CapReached:
      return Refusal(CODE_LIMIT_REACHED, "daily limit reached");
    case MoveResult::NotEnoughBalance:
      break;
    case MoveResult::NoProvenMerge:
      return Refusal(CODE_NO_PROVEN_MERGE, "no proven big merge left to reward");
    case MoveResult::NoAdConfirmation:
      return Refusal(CODE_NO_AD_CONFIRMATION, "no watched video to reward");
    case MoveResult::AlreadyPaid:
      return Refusal(CODE_ALREADY_PAID, "already paid");
    case MoveResult::NotEarned:
      return Refusal(CODE_ALREADY_PAID, "the plain reward of this stage was not paid");
  }
  return Refusal(CODE_NOT_ENOUGH_BALANCE, "balance too low");
}

// The ledger counts ten-thousandths of a yuan, so 3000 becomes 0.3.
double Yuan(Money m) { return static_cast<double>(m) / 10000.0; }

bool IsAd(const Call& c) { return c.Param("type") != nullptr; }  // "type" can only be "ad" on these calls

// The passes of today the server believes: with replay proofs only proven big merges (recorded
// today), else the ones the game reported.
int PassesToday(const Call& c) {
  return c.proofs ? c.storage.ProvenMerges(c.player, c.rules.DayStart(c.day), c.rules.DayStart(c.day + 1))
                  : c.storage.PassCount(c.player, c.day);
}

// The passes of every day together (the level is that + 1, and the task stages reached), on the
// same evidence.
int PassesInAll(const Call& c) {
  return c.proofs ? c.storage.ProvenMerges(c.player, 0, std::numeric_limits<UnixSeconds>::max())
                  : c.storage.TotalPasses(c.player);
}

// The day's cap of a credit that play earns: `perPass` of them for each pass of the day the server
// believes, within the kind's own daily cap. Not tied to play only where the rules say so (0) and
// replays are not verified.
int EarnedCap(const Call& c, int dailyCap, int perPass) {
  if (perPass <= 0 && !c.proofs) return dailyCap;
  return static_cast<int>(std::min<long long>(dailyCap, static_cast<long long>(PassesToday(c)) * std::max(perPass, 1)));
}

// A refusal of a credit the day's play has not earned (its cap set by EarnedCap), else `Paid`'s.
Reply PaidIfEarned(MoveResult r, int earned, int dailyCap, nlohmann::ordered_json records) {
  if (r == MoveResult::CapReached && earned < dailyCap)
    return Refusal(CODE_LIMIT_REACHED, "the day's passes have earned no more of these");
  return Paid(r, std::move(records));
}

// A reward a video earned: with the ad network on, it spends one of the network's fresh
// confirmations of a watched video at the placement.
Credit ForVideo(const Call& c, Credit credit, std::string_view placement) {
  if (c.adNetwork && IsAd(c)) {
    credit.adPlacement = std::string(placement);
    credit.adFreshFrom = c.now - AD_CONFIRMATION_LIFETIME_SECONDS;
  }
  return credit;
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" in the economy's time zone.
std::string LocalTime(UnixSeconds t, const EconomyRules& rules, bool withClock) {
  // Shifts the moment by the offset and formats it as UTC, so the machine's own time zone has no
  // effect. An offset of 480 minutes adds 28800 seconds, and 20:00 UTC shows as 04:00 of the next
  // day.
  std::time_t local = static_cast<std::time_t>(t + static_cast<UnixSeconds>(rules.dayOffsetMinutes) * 60);
  std::tm tm{};
  gmtime_r(&local, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, withClock ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d", &tm);
  return buf;
}

// n must be above zero, as it is the divisor. A failed RAND_bytes throws, and the server's
// exception handler answers with an error.
std::uint64_t RandomBelow(std::uint64_t n) {
  std::uint64_t r = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1) throw std::runtime_error("no randomness");
  return r % n;  // n is small; the bias is far below a prize weight's precision
}

// The ledger key of a task stage paid: "stage N", and "stage N ad" for the video's doubling.
std::string StageKey(int stage, bool ad) { return "stage " + std::to_string(stage) + (ad ? " ad" : ""); }

std::pair<int, bool> ReadStageKey(const std::string& key) {
  long long stage = 0;
  const std::string_view prefix = "stage ";
  if (key.compare(0, prefix.size(), prefix) != 0) return {0, false};
  std::string_view rest = std::string_view(key).substr(prefix.size());
  const bool ad = rest.size() > 3 && rest.substr(rest.size() - 3) == " ad";
  if (ad) rest.remove_suffix(3);
  if (!ParseInt(rest, 1, 1000000, &stage)) return {0, false};
  return {static_cast<int>(stage), ad};
}

// The result points into the rules and is valid as long as they are.
const WithdrawOption* FindOption(const EconomyRules& rules, const std::string& code) {
  for (const auto& o : rules.withdrawOptions)
    if (o.code == code) return &o;
  return nullptr;
}

Reply UserInfo(const Call& c) {
  auto p = c.storage.Profile(c.player);
  if (!p) return Refusal(protocol::kCodeBadToken, "unknown player");
  return Ok({{"nickname", p->nickname}, {"headImgUrl", ""}, {"city", ""}, {"province", ""}, {"country", ""},
             {"sex", "保密"}, {"invitationCode", p->invitationCode}, {"referrer", ""}, {"openID", p->openId},
             {"id", std::to_string(p->id)}});
}

Reply ContentInfo(const Call& c) {
  auto slots = c.storage.Slots(c.player);
  ordered_json r = ordered_json::object();
  for (int i = 0; i < SLOT_COUNT; ++i) {
    std::string text = slots[i];
    // A player's progress slot that was never written holds the JSON null, so that the game
    // sends its local progress up.
    if (i == 0 && text.empty()) text = "null";
    r["content" + std::to_string(i + 1)] = text;
  }
  return Ok(std::move(r));
}

Reply ContentUpdate(const Call& c) {
  std::map<int, std::string> slots;
  // The last character of the key gives the slot: "content3" gives '3' - '1' = 2. This relies on
  // CheckParams having let through just content1 to content8, and it would break with a two-digit
  // slot number.
  for (const auto& [k, v] : c.params) slots[k.back() - '1'] = v;
  if (slots.empty()) return Refusal(protocol::kCodeBadParameter, "no content slot given");
  c.storage.WriteSlots(c.player, slots, c.now);
  return Ok();
}

// Withdrawals whose payout time has come are paid before any answer shows them.
void PayOutDue(const Call& c) { c.storage.PayOutWithdrawals(c.player, PaidOutBefore(c.rules, c.now)); }

Reply AccountInfo(const Call& c) {
  PayOutDue(c);
  AccountTotals t = c.storage.Totals(c.player);
  // The balance goes out twice: coinTotal in ledger units and cashWithdrawAvailable in yuan, so
  // 3000 shows as 3000.0 and 0.3.
  return Ok({{"cashWithdraw", Yuan(t.withdrawn)}, {"cashWithdrawFreeze", Yuan(t.withdrawPending)},
             {"cashTotal", Yuan(t.earned)}, {"coinTotal", static_cast<double>(t.balance)},
             {"coinFreezeYesterday", 0.0}, {"coinFreezeToday", 0.0}, {"cashWithdrawAvailable", Yuan(t.balance)}});
}

Reply DrawContents(const Call& c) {
  ordered_json list = ordered_json::array();
  for (const auto& p : c.rules.drawTable)
    list.push_back({{"itemDode", p.itemCode}, {"itemName", p.itemName}, {"amount", p.amount}});
  return Ok(std::move(list));
}

Reply Draw(const Call& c) {
  const auto& table = c.rules.drawTable;
  if (table.empty()) return Refusal(protocol::kCodeBadParameter, "no prizes to draw");
  long long total = 0;
  for (const auto& p : table) total += p.weight;
  long long pick = static_cast<long long>(RandomBelow(static_cast<std::uint64_t>(total)));
  const DrawPrize* prize = &table.front();
  for (const auto& p : table) {
    if (pick < p.weight) {
      prize = &p;
      break;
    }
    pick -= p.weight;
  }
  const int earned = EarnedCap(c, c.rules.drawDailyCap, c.rules.drawsPerPass);
  MoveResult r = c.storage.Pay(c.player, {"draw", prize->itemCode, prize->amount, c.day, earned}, c.now);
  if (r != MoveResult::Done) return PaidIfEarned(r, earned, c.rules.drawDailyCap, nullptr);
  auto [lo, hi] = std::minmax_element(table.begin(), table.end(),
                                      [](const DrawPrize& a, const DrawPrize& b) { return a.amount < b.amount; });
  return Ok({{"itemCode", prize->itemCode}, {"itemName", prize->itemName}, {"amount", static_cast<double>(prize->amount)},
             {"sumTimes", c.storage.CreditsToday(c.player, "draw", c.day)}, {"maxValue", hi->amount},
             {"minValue", lo->amount}, {"amountFreeze", 0}});
}

Reply WithdrawList(const Call& c) {
  long long page = 0, size = 0;
  // CheckParams has already parsed both values with the same ranges, so the results are not tested
  // here. The ranges must stay equal to those in the table: a size of at least 1 keeps the page
  // count below from dividing by zero.
  ParseInt(*c.Param("page"), 1, 100000, &page);
  ParseInt(*c.Param("size"), 1, 100, &size);
  PayOutDue(c);
  WithdrawalPage p = c.storage.Withdrawals(c.player, static_cast<int>(page), static_cast<int>(size));
  ordered_json rows = ordered_json::array();
  for (const auto& w : p.rows) {
    // A row's code need not be among the options: TurntableWithdraw stores "Turntable". The remark
    // then shows the code itself.
    const WithdrawOption* o = FindOption(c.rules, w.code);
    rows.push_back({{"bizDate", LocalTime(w.createdAt, c.rules, false)}, {"cashAmount", Yuan(w.amount)},
                    {"transferStatusDesc", w.status == "paid" ? "已到账" : w.status == "refused" ? "已退回" : "审核中"},
                    {"remark", o ? o->name : w.code}, {"dateTimes", LocalTime(w.createdAt, c.rules, true)}});
  }
  // Rounds up: 21 rows at size 10 give (21 + 9) / 10 = 3 pages, and no rows give 0.
  int pages = static_cast<int>((p.total + size - 1) / size);
  return Ok({{"records", rows}, {"size", size}, {"current", page}, {"pages", pages}, {"total", p.total}});
}

Reply RedPacket(const Call& c) {
  Money amount = c.rules.redPacketAmount * (IsAd(c) ? c.rules.adMultiplier : 1);
  const int earned = EarnedCap(c, c.rules.redPacketDailyCap, c.rules.redPacketsPerPass);
  const Credit credit = ForVideo(c, {"redPacket", IsAd(c) ? "ad" : "", amount, c.day, earned}, AD_PLACEMENT_RED_PACKET);
  return PaidIfEarned(c.storage.Pay(c.player, credit, c.now), earned, c.rules.redPacketDailyCap,
                      {{"amount", std::to_string(amount)}});
}

Reply PassReward(const Call& c) {
  long long passNum = 0;
  ParseInt(*c.Param("passNum"), 1, 1000000, &passNum);
  if (c.rules.passRewardPerStage && PassesInAll(c) < passNum)
    return Refusal(CODE_STAGE_NOT_REACHED, "task stage not reached");
  // The band is that of the stage the server has checked, or with proofs and no stages, that of
  // the player's proven passes: never one the game merely names.
  const int band = c.proofs && !c.rules.passRewardPerStage ? std::max(1, PassesInAll(c)) : static_cast<int>(passNum);
  Money amount = PassReward(c.rules, band, c.storage.Totals(c.player).balance, IsAd(c));
  std::string detail = "pass " + std::to_string(passNum) + (IsAd(c) ? " ad" : "");
  const Credit credit = ForVideo(c, {"pass", detail, amount, c.day, c.rules.passRewardDailyCap}, AD_PLACEMENT_PASS_DOUBLE);
  OnceRule once;
  if (c.rules.passRewardPerStage) {
    once.onceKey = StageKey(static_cast<int>(passNum), IsAd(c));
    if (IsAd(c)) once.afterKey = StageKey(static_cast<int>(passNum), false);
  }
  // With replay proofs required, each reward spends one confirmed big merge, and the reward a
  // video doubles is paid once against a merge the plain reward spent.
  return Paid(c.proofs ? c.storage.PayForMerge(c.player, credit, c.now, IsAd(c), once)
                       : c.storage.Pay(c.player, credit, c.now, once),
              {{"amount", std::to_string(amount)}});
}

Reply TurntableOpen(const Call& c) {
  Money amount = c.rules.turntableAmount;
  // "times" is the game's count of its openings; what is paid and how often is the server's (the
  // amount from the rules, the count from the ledger), so the row notes the server's count.
  const int next = c.storage.CreditsToday(c.player, "turntable", c.day) + 1;
  const int earned = EarnedCap(c, c.rules.turntableDailyCap, c.rules.turntablesPerPass);
  MoveResult r = c.storage.Pay(c.player, {"turntable", "times " + std::to_string(next), amount, c.day, earned}, c.now);
  if (r != MoveResult::Done) return PaidIfEarned(r, earned, c.rules.turntableDailyCap, nullptr);
  return Ok({{"amount", std::to_string(amount)}, {"id", c.storage.CreditsToday(c.player, "turntable", c.day)}});
}

Reply TurntableWithdraw(const Call& c) {
  return Paid(c.storage.Withdraw(c.player, "Turntable", c.rules.turntableWithdrawAmount, c.now, nullptr), nullptr);
}

Reply AddEightieth(const Call& c) {
  // With replay proofs the day's passes are its proven merges, counted here.
  const bool enough = c.proofs ? PassesToday(c) >= c.rules.eightiethMinPasses &&
                                     c.storage.MarkEightieth(c.player, c.day, 0)
                               : c.storage.MarkEightieth(c.player, c.day, c.rules.eightiethMinPasses);
  if (!enough) return Refusal(CODE_NOT_ENOUGH_PASSES, "not enough passes today");
  return Ok();
}

Reply GetEightieth(const Call& c) { return Ok({{"times", c.storage.EightiethDays(c.player)}}); }

Reply AddPass(const Call& c) {
  // With replay proofs a pass counts once its big merge is proven (PassesToday), never on the
  // game's word: a reported one is kept for the count shown only, a few beyond the proven ones.
  // The cap is checked in the same step that counts, so reports at the same moment cannot
  // together go past it.
  if (c.proofs) {
    c.storage.AddPass(c.player, c.day, PassesToday(c) + UNPROVEN_PASSES_SHOWN);
    return Ok();
  }
  if (c.storage.AddPass(c.player, c.day, c.rules.passCountDailyCap) == 0)
    return Refusal(CODE_LIMIT_REACHED, "no more passes count today");
  return Ok();
}

// What "/pass/reward" with passNum N (no video) pays now, at the player's balance: the amount of
// the last entry whose fromPass is at most N. The game shows it on its task rows, so that a row
// shows what its claim pays, not a number of its own. Priced the way PassReward prices a claim.
ordered_json PassRewardQuote(const Call& c) {
  const Money balance = c.storage.Totals(c.player).balance;
  ordered_json quote = ordered_json::array();
  if (c.proofs && !c.rules.passRewardPerStage) {  // every claim is priced by the proven passes
    quote.push_back({{"fromPass", 1}, {"amount", PassReward(c.rules, std::max(1, PassesInAll(c)), balance, false)}});
    return quote;
  }
  // The band amount changes only at a band's first pass, in whatever order the rules list them.
  std::vector<int> starts{1};
  for (const PassBand& b : c.rules.passBands)
    if (b.fromPass > 1) starts.push_back(b.fromPass);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  for (int from : starts) quote.push_back({{"fromPass", from}, {"amount", PassReward(c.rules, from, balance, false)}});
  return quote;
}

// The day's count, the passes of every day (the level is that + 1), the task stages paid, plain
// and doubled by the video, so that a claimed task stays claimed on every install, and what a
// claim pays now.
Reply GetPassNum(const Call& c) {
  ordered_json paid = ordered_json::array(), doubled = ordered_json::array();
  for (const std::string& key : c.storage.OnceKeys(c.player, "pass")) {
    auto [stage, ad] = ReadStageKey(key);
    if (stage > 0) (ad ? doubled : paid).push_back(stage);
  }
  // With proofs the game is shown its reported passes a little ahead of the proven ones (a proof
  // on its way), never fewer than those.
  auto shown = [&](int reported, int proven) {
    return c.proofs ? std::clamp(reported, proven, proven + UNPROVEN_PASSES_SHOWN) : reported;
  };
  return Ok({{"passNumToday", shown(c.storage.PassCount(c.player, c.day), PassesToday(c))},
             {"passNumTotal", shown(c.storage.TotalPasses(c.player), PassesInAll(c))},
             {"passStagesPaid", paid},
             {"passStagesDoubled", doubled},
             {"passRewards", PassRewardQuote(c)}});
}

Reply ClearReward(const Call& c) {
  long long amount = 0;
  if (!ParseInt(*c.Param("amount"), 0, c.rules.clearRewardMax, &amount))
    return Refusal(protocol::kCodeBadParameter, "amount out of range");
  // The amount is the server's where the rules (or replay proofs) price it; another named one is
  // refused and nothing is written.
  const Money priced = c.rules.clearRewardAmount > 0 ? c.rules.clearRewardAmount : c.proofs ? c.rules.clearRewardMax : 0;
  if (priced > 0 && amount != priced)
    return Refusal(protocol::kCodeBadParameter, "amount is the server's: " + std::to_string(priced));
  if (amount == 0) return Ok();  // nothing to pay, and no ledger row for it
  const int earned = EarnedCap(c, c.rules.clearRewardDailyCap, c.rules.clearRewardsPerPass);
  return PaidIfEarned(c.storage.Pay(c.player, {"clear", "", amount, c.day, earned}, c.now), earned,
                      c.rules.clearRewardDailyCap, nullptr);
}

Reply Rate(const Call& c) { return Ok({{"rate", c.rules.rate}}); }

Reply Indulge(const Call& c) { return Ok({{"status", c.rules.indulgeStatus}}); }

Reply WithdrawDictionary(const Call& c) {
  const WithdrawOption* offered = OfferedWithdrawal(c.rules, c.storage.Totals(c.player).balance);
  if (!offered) return Refusal(CODE_NOT_ENOUGH_BALANCE, "balance too low for a withdrawal");
  const WithdrawOption& o = *offered;
  return Ok({{"withdrawCode", o.code}, {"withdrawName", o.name}, {"withdrawAmount", std::to_string(o.amount)}});
}

// Every withdrawal option and the gates beside the balance, for the game's withdrawal screen.
Reply WithdrawOptions(const Call& c) {
  ordered_json options = ordered_json::array();
  for (const WithdrawOption& o : c.rules.withdrawOptions)
    options.push_back({{"withdrawCode", o.code}, {"withdrawName", o.name}, {"withdrawAmount", std::to_string(o.amount)}});
  return Ok({{"options", options},
             {"minDays", c.rules.withdrawMinDays},
             {"minLevel", c.rules.withdrawMinLevel},
             {"dayPasses", c.rules.eightiethMinPasses}});
}

Reply WithdrawCreate(const Call& c) {
  const WithdrawOption* o = FindOption(c.rules, *c.Param("withdrawCode"));
  if (!o) return Refusal(protocol::kCodeBadParameter, "unknown withdrawCode");
  if (c.storage.EightiethDays(c.player) < c.rules.withdrawMinDays)
    return Refusal(CODE_GATES_NOT_MET, "每日合成" + std::to_string(c.rules.eightiethMinPasses) + "个西瓜共" +
                                           std::to_string(c.rules.withdrawMinDays) + "天即可提现");
  if (PassesInAll(c) + 1 < c.rules.withdrawMinLevel)
    return Refusal(CODE_GATES_NOT_MET, "到达" + std::to_string(c.rules.withdrawMinLevel) + "级即可提现");
  return Paid(c.storage.Withdraw(c.player, o->code, o->amount, c.now, nullptr), nullptr);
}

// The new player's gift of the rules file, once per player.
Reply NewPlayerGift(const Call& c) {
  if (c.rules.newPlayerGift <= 0) return Refusal(CODE_NO_GIFT, "no new player gift");
  const Credit gift{"gift", "", c.rules.newPlayerGift, c.day, 1};
  return Paid(c.storage.Pay(c.player, gift, c.now, OnceRule{"newPlayer", ""}), {{"amount", std::to_string(c.rules.newPlayerGift)}});
}

Reply SaveAttrCode(const Call& c) {
  c.storage.SaveAttribution(c.player, *c.Param("adid"), *c.Param("attributionType"), c.now);
  return Ok();
}

// Fits an int, which PassReward narrows the pass number to.
constexpr long long INT_MAX_PARAM = 1000000;

// The spec keeps views, not copies, so the texts passed in must outlive the table, as string
// literals do.
ParamSpec Fixed(std::string_view name, std::string_view values, bool required = true) {
  return {name, ParamKind::Fixed, required, values};
}
ParamSpec Int(std::string_view name, long long lo, long long hi) { return {name, ParamKind::Int, true, {}, lo, hi}; }
ParamSpec Name(std::string_view name, long long maxBytes) { return {name, ParamKind::Name, true, {}, 1, maxBytes}; }

// Each slot is optional here, and ContentUpdate refuses a request that has none. A larger
// SLOT_COUNT needs more names in the array, since entries left out would be null pointers.
std::vector<ParamSpec> ContentSlots() {
  static const char* const NAMES[SLOT_COUNT] = {"content1", "content2", "content3", "content4",
                                                "content5", "content6", "content7", "content8"};
  std::vector<ParamSpec> v;
  for (const char* n : NAMES) v.push_back({n, ParamKind::Text, false, {}, 0, 6144});
  return v;
}

}  // namespace

// The first match wins when a name is repeated. The pointer leads into the request's parameters
// and must not be kept after the call.
const std::string* Call::Param(std::string_view name) const {
  for (const auto& [k, v] : params)
    if (k == name) return &v;
  return nullptr;
}

bool ParseInt(std::string_view text, long long lo, long long hi, long long* out) {
  // Eighteen characters hold at most 999999999999999999, which fits a long long, so the loop below
  // cannot overflow. A minus sign counts as one of them.
  if (text.empty() || text.size() > 18) return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  // A lone "-" has no digits and is refused.
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

const std::vector<Endpoint>& Endpoints() {
  static const std::vector<Endpoint> table = {
      {"/user/info", "GET", {}, UserInfo},
      {"/user/content/infoV2", "GET", {}, ContentInfo},
      {"/user/content/update", "POST", ContentSlots(), ContentUpdate},
      {"/account/info", "GET", {}, AccountInfo},
      {"/luckDraw/contents", "GET", {Fixed("drawType", "luckyDraw")}, DrawContents},
      {"/luckDraw/draw", "GET", {Fixed("drawType", "luckyDraw"), Fixed("frequencySignal", "false|true")}, Draw},
      {"/account/withdraw/list", "GET", {Int("page", 1, 100000), Int("size", 1, 100)}, WithdrawList},
      {"/redPacket/reward", "GET", {Fixed("type", "ad", false), Fixed("bizCode", "Turntable")}, RedPacket},
      {"/pass/reward", "GET", {Int("passNum", 1, INT_MAX_PARAM), Fixed("type", "ad", false)}, PassReward},
      {"/turntable/cash/open", "POST", {Int("times", 0, INT_MAX_PARAM), Fixed("code", "Turntable"), Fixed("type", "cash")},
       TurntableOpen},
      {"/turntable/cash/draw/create", "POST", {Fixed("withdrawCode", "Turntable"), Fixed("itemType", "cash")},
       TurntableWithdraw},
      {"/times/add/eightieth", "GET", {Fixed("type", "pass_80")}, AddEightieth},
      {"/times/get/eightieth", "GET", {Fixed("type", "pass_80")}, GetEightieth},
      {"/pass/add/num", "GET", {}, AddPass},
      {"/pass/get/num", "GET", {}, GetPassNum},
      {"/pass/clear/reward", "GET", {Int("amount", 0, 100000000)}, ClearReward},
      {"/rate/getRate", "GET", {}, Rate},
      {"/project/getIndulgeStatus", "GET", {}, Indulge},
      {"/account/withdraw/dictionary", "GET", {Fixed("currencyType", "0")}, WithdrawDictionary},
      {"/account/withdraw/create", "GET", {Name("withdrawCode", 64), Fixed("captchaValue", "no")}, WithdrawCreate},
      {"/account/withdraw/options", "GET", {}, WithdrawOptions},
      {"/gift/newPlayer", "GET", {}, NewPlayerGift},
      {"/user/saveAttrCode", "GET", {Name("adid", 256), Fixed("attributionType", "appflyer")}, SaveAttrCode},
      // Beside the game's own calls: a ticket for a board game whose big merges are proven by replay.
      {"/replay/ticket", "GET", {}, IssueReplayTicket},
  };
  return table;
}

std::string CheckParams(const Endpoint& endpoint, const protocol::Params& params) {
  for (const auto& [key, value] : params) {
    auto spec = std::find_if(endpoint.params.begin(), endpoint.params.end(),
                             [&, &name = key](const ParamSpec& s) { return s.name == name; });
    if (spec == endpoint.params.end()) return "unknown parameter";
    long long n = 0;
    switch (spec->kind) {
      case ParamKind::Fixed: {
        bool found = false;
        // Compares the value with one piece at a time. For "false|true" and the value "true", the
        // first piece differs, six characters are dropped, and the rest, which has no bar, matches
        // as a whole.
        std::string_view rest = spec->fixed;
        while (!found) {
          std::size_t bar = rest.find('|');
          found = rest.substr(0, bar) == value;
          if (bar == std::string_view::npos) break;
          rest.remove_prefix(bar + 1);
        }
        if (!found) return "unexpected value of " + key;
        break;
      }
      case ParamKind::Int:
        // The number itself is dropped; handlers that need it parse the text again.
        if (!ParseInt(value, spec->lo, spec->hi, &n)) return key + " is not a number in range";
        break;
      case ParamKind::Text:
        if (static_cast<long long>(value.size()) < spec->lo || static_cast<long long>(value.size()) > spec->hi)
          return key + " has a wrong length";
        break;
      case ParamKind::Name:
        if (!IsNameText(value, static_cast<std::size_t>(spec->hi))) return key + " is not a code";
        break;
    }
  }
  // The loop above sees just what was sent, so missing names need this second pass.
  for (const ParamSpec& s : endpoint.params) {
    if (!s.required) continue;
    bool present = std::any_of(params.begin(), params.end(), [&](const auto& p) { return p.first == s.name; });
    if (!present) return "missing " + std::string(s.name);
  }
  return {};
}

}  // namespace backend
