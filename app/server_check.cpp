/*
 * Calls the game server's endpoints one at a time, in the order of a table, and prints one line
 * per endpoint with its reply code and what was read from the reply. A routine on a temporary
 * engine object walks the table while RunServerCheck steps the engine, since the routine only
 * advances inside those frames. Both share one CheckState: the routine fills it and the loop waits
 * for its `done`. Replies can leave values in a Context that later rows send back, so the order of
 * the table matters. Rows that write are skipped unless asked for, and the exit status reflects
 * protocol failures only, not refusals about the player.
 */
#include "app/server_check.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/platform/settings.h"
#include "engine/storage/preference_store.h"
#include "game/resources/global_data.h"
#include "game/server/net_url.h"
#include "game/server/records.h"
#include "game/server/web_request.h"
#include "game/util/loose_value.h"

namespace app {

namespace {

// Has no behaviour of its own: it gives the check a component to start its routine on.
class ServerCheckHost : public engine::Component {
  DROVIK_COMPONENT(ServerCheckHost)
};

// Values learnt from earlier replies and sent back by later calls.
struct Context {
  // Filled by the userContentUrl row and sent back by the userContentUpdateUrl row.
  UserContentInfoRecords slots;
  std::string withdrawCode;
};

// One row of the table. A row whose method is NONE is listed in the output but not sent, which is
// why such rows can leave `read` null.
struct Endpoint {
  // A reference, not a copy: the string it is bound to must outlive the table.
  const std::string& path;
  enum Method { GET, POST, NONE } method;
  // The call moves money or writes the player's records (a reward, a draw, a
  // pass counted, a withdrawal, a save): sent only with --write.
  bool writes;
  // Called just before the request goes out, so it sees what earlier replies put in the Context.
  // An empty optional means the call has no parameters.
  std::function<std::optional<WebParams>(const Context&)> params;
  // What the reply's reader stores, as text; only called for code 6000.
  std::function<std::string(const nlohmann::json& records, Context&)> read;
};

// A server text as it may appear on a terminal: no control characters, cut short.
std::string Shown(const std::string& text) {
  std::string out;
  // The limit counts bytes: a text of 61 bytes shows its first 60 and then "...". The unsigned
  // type matters, because as a signed char a UTF-8 byte such as 0xC3 would be negative, fall below
  // 0x20 and turn into '?'.
  for (unsigned char c : text.substr(0, 60)) out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  if (text.size() > 60) out += "...";
  return "\"" + out + "\"";
}
std::string Num(float v) { return LooseValue(v).ToText(); }

const char* kNothing = "nothing (no records)";

// Shared body of most readers: reads the records into a fresh T and lets `show` describe it. Null
// records and records of the wrong shape each give their own text, and `show` is not run for them.
// Callers have to name T, since it cannot be deduced from a lambda passed as a std::function.
template <class T>
std::string ReadWith(const nlohmann::json& records, const char* name, const std::function<std::string(T&)>& show) {
  T record{};
  if (records.is_null()) return kNothing;
  if (!ReadRecords(records, record, name)) return std::string("nothing (") + name + " of the wrong shape)";
  return show(record);
}

// Builds the rows in the order they are sent. A row that needs a value from another reply must
// come after the row whose reader stores it.
std::vector<Endpoint> Table() {
  using J = const nlohmann::json&;
  auto none = [](const Context&) { return std::optional<WebParams>(); };
  // The inner lambda holds its own copy of the parameters, because it is called long after this
  // argument is gone.
  auto fixed = [](WebParams p) { return [p](const Context&) { return std::optional<WebParams>(p); }; };
  auto notRead = [](J, Context&) { return std::string("not read"); };
  return {
      {NetUrl::wxLoginUrl, Endpoint::POST, false,
       [](const Context&) {
         return std::optional<WebParams>(
             WebParams{{"code", engine::Settings::GetString("server.checkCode", "server-check")}});
       },
       [](J records, Context&) {
         WXCallBack ignored;
         // A reply without records still counts as read here; only records that do not fit
         // WXCallBack are reported as the wrong shape. The line then tells whether a signing key
         // and a token are present, without printing either.
         const bool read = records.is_null() || ReadRecords(records, ignored, "WXCallBack");
         return std::string(read ? "WXCallBack read and dropped" : "WXCallBack of the wrong shape") +
                "; signing key " + (WebRequest::ttttk.empty() ? "not set" : "set") + ", token " +
                (engine::PreferenceStore::GetProtectedString("WXToken").empty() ? "none" : "stored");
       }},
      {NetUrl::userInfoUrl, Endpoint::GET, false, none,
       [](J r, Context&) {
         return ReadWith<UserInfoRecords>(r, "UserInfoRecords", [](UserInfoRecords& u) {
           return "userName=" + Shown(u.nickname) + " avatarUrl=" + Shown(u.headImgUrl) +
                  " userGender=" + Shown(u.sex) + " UserUniqueID=" + Shown(u.id);
         });
       }},
      {NetUrl::userContentUrl, Endpoint::GET, false, none,
       [](J r, Context& c) {
         return ReadWith<UserContentInfoRecords>(r, "UserContentInfoRecords", [&](UserContentInfoRecords& s) {
           // Kept for the save row that follows, so this row has to stay ahead of it.
           c.slots = s;
           return "content1 (progress) " + std::to_string(s.content1.size()) + " bytes";
         });
       }},
      // Writes back the slots just read, so the check changes no progress.
      {NetUrl::userContentUpdateUrl, Endpoint::POST, true,
       [](const Context& c) {
         const UserContentInfoRecords& s = c.slots;
         return std::optional<WebParams>(WebParams{{"content1", s.content1}, {"content2", s.content2},
                                                   {"content3", s.content3}, {"content4", s.content4},
                                                   {"content5", s.content5}, {"content6", s.content6},
                                                   {"content7", s.content7}, {"content8", s.content8}});
       },
       notRead},
      {NetUrl::userAccountInfoUrl, Endpoint::GET, false, none,
       [](J r, Context&) {
         return ReadWith<UserAccountInfo>(r, "UserAccountInfo",
                                          [](UserAccountInfo& a) { return "userCoinsNum=" + Num(a.coinTotal); });
       }},
      {NetUrl::getLuckDraw, Endpoint::GET, false, fixed({{"drawType", "luckyDraw"}}),
       [](J r, Context&) -> std::string {
         // The records are a list here, so ReadWith's single record does not fit and its null and
         // shape checks are repeated.
         std::vector<LuckDraw> prizes;
         if (r.is_null()) return kNothing;
         if (!ReadRecords(r, prizes, "LuckDraw")) return "nothing (LuckDraw list of the wrong shape)";
         std::string out = std::to_string(prizes.size()) + " prizes";
         // Names the first three prizes at most, while the count before them covers the full list:
         // five prizes print as "5 prizes: " and three entries. An empty list prints just "0
         // prizes".
         for (size_t i = 0; i < prizes.size() && i < 3; ++i)
           out += (i ? ", " : ": ") + Shown(prizes[i].itemDode) + " " + std::to_string(prizes[i].amount);
         return out;
       }},
      {NetUrl::getLuckDrawNumber, Endpoint::GET, true, fixed({{"drawType", "luckyDraw"}, {"frequencySignal", "false"}}),
       [](J r, Context&) {
         return ReadWith<LuckDrawResult>(r, "LuckDrawResult", [](LuckDrawResult& d) {
           return "ItemCode=" + Shown(d.itemCode) + " ItemName=" + Shown(d.itemName) + " ItemAmount=" + Num(d.amount);
         });
       }},
      {NetUrl::getWithdrawalsUrl, Endpoint::GET, false, fixed({{"page", 1}, {"size", 10}}),
       [](J r, Context&) {
         return ReadWith<Withdrawals>(r, "Withdrawals", [](Withdrawals& w) {
           return "page " + std::to_string(w.current) + " of " + std::to_string(w.pages) + ", " +
                  std::to_string(w.records.size()) + " of " + std::to_string(w.total) + " withdrawals";
         });
       }},
      {NetUrl::getPassRedEnvelope, Endpoint::GET, true, fixed({{"bizCode", "Turntable"}}),
       [](J r, Context&) {
         return ReadWith<RedPacketReward>(r, "RedPacketReward",
                                          [](RedPacketReward& p) { return "RedPacketAmount=" + Shown(p.amount); });
       }},
      {NetUrl::getPassReward, Endpoint::GET, true, fixed({{"passNum", 1}}),
       [](J r, Context&) {
         return ReadWith<PassReward>(r, "PassReward", [](PassReward& p) { return "PassRewardAmount=" + Shown(p.amount); });
       }},
      {NetUrl::getTurntableCashOpen, Endpoint::POST, true, fixed({{"times", 1}, {"code", "Turntable"}, {"type", "cash"}}),
       [](J r, Context&) {
         return ReadWith<TurntableCashOpen>(r, "TurntableCashOpen",
                                            [](TurntableCashOpen& t) { return "amount=" + Shown(t.amount) + " (logged)"; });
       }},
      {NetUrl::getTurntableCashDraw, Endpoint::POST, true, fixed({{"withdrawCode", "Turntable"}, {"itemType", "cash"}}),
       notRead},
      {NetUrl::getTimesAddEightieth, Endpoint::GET, true, fixed({{"type", "pass_80"}}), notRead},
      {NetUrl::getTimeEightieth, Endpoint::GET, false, fixed({{"type", "pass_80"}}),
       [](J r, Context&) {
         return ReadWith<TimeEightieth>(r, "TimeEightieth",
                                        [](TimeEightieth& t) { return "EightiethNum=" + std::to_string(t.times); });
       }},
      {NetUrl::getPassAddNum, Endpoint::GET, true, none, notRead},
      {NetUrl::getPassNum, Endpoint::GET, false, none,
       [](J r, Context&) {
         return ReadWith<PassNum>(r, "PassNum", [](PassNum& p) { return "PassNumToday=" + std::to_string(p.passNumToday); });
       }},
      {NetUrl::getPassClearReward, Endpoint::GET, true, fixed({{"amount", "1"}}), notRead},
      {NetUrl::getRate, Endpoint::GET, false, none,
       [](J r, Context&) {
         return ReadWith<NowRate>(r, "NowRate", [](NowRate& n) { return "NowRate=" + std::to_string(n.rate); });
       }},
      {NetUrl::getIndulgeStatus, Endpoint::GET, false, none,
       [](J r, Context&) {
         return ReadWith<IndulgeStatus>(r, "IndulgeStatus",
                                        [](IndulgeStatus& s) { return "indulge.status=" + std::to_string(s.status); });
       }},
      {NetUrl::getecpmSaveAndReward, Endpoint::NONE, false, none, nullptr},
      {NetUrl::getAccountWithdrawDictionary, Endpoint::GET, false, fixed({{"currencyType", "0"}}),
       [](J r, Context& c) {
         return ReadWith<AccountWithdrawDictionary>(r, "AccountWithdrawDictionary", [&](AccountWithdrawDictionary& d) {
           // Stays empty if this call fails or offers nothing, and CheckAll then skips the
           // withdrawal row below.
           c.withdrawCode = d.withdrawCode;
           return "withdrawCode=" + Shown(d.withdrawCode);
         });
       }},
      {NetUrl::getAccountWithdrawCreate, Endpoint::GET, true,
       [](const Context& c) {
         return std::optional<WebParams>(WebParams{{"withdrawCode", c.withdrawCode}, {"captchaValue", "no"}});
       },
       notRead},
      {NetUrl::getSceneReward, Endpoint::NONE, false, none, nullptr},
      {NetUrl::getUsersaveAttrCode, Endpoint::GET, true, fixed({{"adid", "server-check"}, {"attributionType", "appflyer"}}),
       notRead},
      {NetUrl::getScenelist, Endpoint::NONE, false, none, nullptr},
      {NetUrl::getWithdrawGetUserName, Endpoint::NONE, false, none, nullptr},
  };
}

// A call the server did not answer, answered unreadably, or refused at its
// protocol checks (signature, timestamp, nonce, parameters, token). Other
// codes are the server's answers about the player (a balance too low, say).
bool ProtocolFailure(int code) { return code == 0 || code == 404 || (code >= 8001 && code <= 8005); }

// Progress shared by the routine and the loop that waits for it. If time runs out, `lines` still
// holds the rows finished so far.
struct CheckState {
  std::vector<std::string> lines;
  int failures = 0;
  bool done = false;
};

// Lays out one output row: the path padded to 30 columns, the code to 5, then the text. A longer
// path is not cut, it only pushes the rest to the right. setw holds for the next item alone, so it
// is set twice.
std::string Line(const std::string& path, const std::string& code, const std::string& stored) {
  std::ostringstream s;
  s << std::left << std::setw(30) << path << " " << std::setw(5) << code << " " << stored;
  return s.str();
}

// Runs the table from top to bottom, waiting for each reply before the next call. Each row adds
// exactly one line, whether it is sent or skipped, and skipped rows do not count as failures.
// `state` is held by reference and must outlive the routine.
engine::Routine CheckAll(CheckState& state, bool write) {
  Context context;
  // The vector returned by Table() lives in the coroutine's frame for the length of the loop, so
  // `e` stays valid across the awaits.
  for (const Endpoint& e : Table()) {
    if (e.method == Endpoint::NONE) {
      state.lines.push_back(Line(e.path, "-", "reserved, not called"));
      continue;
    }
    if (e.writes && !write) {
      state.lines.push_back(Line(e.path, "-", "not sent: it moves money or writes records (--write sends it)"));
      continue;
    }
    // An empty code means the dictionary row above got no usable offer. The test comes after the
    // --write one, so without --write the line gives that reason instead.
    if (e.path == NetUrl::getAccountWithdrawCreate && context.withdrawCode.empty()) {
      // A withdrawal needs one of the amounts the server offers.
      state.lines.push_back(Line(e.path, "-", "not sent: the server offered no withdrawal"));
      continue;
    }
    // Stays 0 if the callback does not run, and ProtocolFailure counts 0 as a failure.
    int code = 0;
    nlohmann::json records;
    // Writes into this iteration's locals by reference, so it has to run before the await below
    // ends.
    auto callback = [&](int c, const std::string&, const nlohmann::json& r, const LooseValue&) {
      code = c;
      records = r;
    };
    if (e.method == Endpoint::POST) co_await WebRequest::inst()->PostQueue(e.params(context), e.path, callback);
    else co_await WebRequest::inst()->GetQueue(e.params(context), e.path, callback);
    // A code of 8003 counts as a failure. A refusal such as 7106 does not, though its line also
    // shows "-" because the reader runs only on success.
    if (ProtocolFailure(code)) ++state.failures;
    state.lines.push_back(Line(e.path, std::to_string(code), code == webRet::SUCCESS ? e.read(records, context) : "-"));
  }
  state.done = true;
}

}  // namespace

// Drives the engine itself until the routine is done or ten minutes have passed, then prints the
// collected lines. Returns 0 only if the table was finished without a protocol failure, otherwise
// 1.
int RunServerCheck(std::ostream& out, bool write) {
  engine::GameObject* go = engine::GameObject::Create("ServerCheck");
  // Keeps the host, and the routine on it, through a scene load during the frames stepped below.
  engine::DontDestroyOnLoad(go);
  auto* host = go->AddComponent<ServerCheckHost>();
  CheckState state;
  host->StartCoroutine(CheckAll(state, write));
  // Every transfer has its own time limit, so this ends; the bound only
  // guards against a server that trickles replies forever.
  // Frames follow the wall clock, so the retry pause is a real 0.3 s.
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::minutes(10);
  auto last = clock::now();
  while (!state.done && clock::now() < until) {
    // Gives up the processor between frames instead of spinning while a reply is awaited.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto now = clock::now();
    // Each frame advances by the time really elapsed, capped at 0.1 s: after a stall of 0.25 s the
    // engine is told 0.1 s, so one slow frame does not become a large time step.
    engine::Engine::Step(std::min(std::chrono::duration<float>(now - last).count(), 0.1f));
    last = now;
  }
  // The host goes before `state` leaves scope, since after a timeout the unfinished routine still
  // refers to it.
  engine::DestroyImmediate(go);
  out << "server " << globalData::formalUrl << (write ? " (every call, money and records too)" : " (calls that change nothing)")
      << "\n";
  for (const std::string& line : state.lines) out << line << "\n";
  if (!state.done) out << "server check did not finish\n";
  out << (state.done && state.failures == 0
              ? "every call was answered\n"
              : std::to_string(state.failures) + " call(s) failed: no reply, an unreadable one, or a protocol refusal\n");
  return state.done && state.failures == 0 ? 0 : 1;
}

}  // namespace app
