// The game server's endpoint table: path, method, the parameters each call takes and the
// handler that answers it. Handlers run after the request has passed CheckSignedRequest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/economy/rules.h"
#include "backend/storage.h"
#include "protocol/signing.h"

namespace backend {

class ProofChecker;
class AdKey;

// Refusals of the task stages, the withdrawal gates and the new player's gift (docs/backend.md).
inline constexpr int CODE_STAGE_NOT_REACHED = 7111;  // fewer passes in all than the task's stage
inline constexpr int CODE_ALREADY_PAID = 7112;       // this stage (or its doubling, or the gift) was paid
inline constexpr int CODE_GATES_NOT_MET = 7113;      // too few days counted or too low a level to withdraw
inline constexpr int CODE_NO_GIFT = 7114;            // this server offers no new player's gift

// With replay proofs, the passes the game reports run ahead of the proven ones while a proof is on
// its way: the pass count answered (for the game's HUD and task table) follows the reported passes
// up to this many beyond the proven ones. Nothing is paid or counted on them.
inline constexpr int UNPROVEN_PASSES_SHOWN = 2;

struct Call {
  Storage& storage;
  const EconomyRules& rules;
  std::int64_t player;
  const protocol::Params& params;
  UnixSeconds now;
  DayNumber day;
  // The re-player of replay proofs when the server verifies them (--verify-replays), else null:
  // then pass rewards need no proof and the proof calls are refused.
  ProofChecker* proofs = nullptr;
  // With the ad network's key (--ad-network-key), a reward a video earns is paid only against the
  // network's confirmation of a watched video; null: as before, the call's word is taken.
  const AdKey* adNetwork = nullptr;
  // The value of a parameter, or nothing when the request did not send it.
  const std::string* Param(std::string_view name) const;
};

struct Reply {
  int code = 6000;
  std::string msg = "success";
  nlohmann::ordered_json records;  // null unless the call answers a record
};

enum class ParamKind {
  Fixed,  // one of the texts in `fixed`, separated by "|"
  Int,    // a decimal integer within [lo, hi]
  Text,   // any UTF-8 text of at most `hi` bytes
  Name,   // 1 to `hi` letters, digits and "-", "_", ".", ":" (codes and identifiers)
};

struct ParamSpec {
  std::string_view name;
  ParamKind kind;
  bool required;
  std::string_view fixed;
  long long lo = 0, hi = 0;
};

struct Endpoint {
  std::string_view path;
  std::string_view method;  // "GET" or "POST"
  std::vector<ParamSpec> params;
  Reply (*handler)(const Call&);
};

const std::vector<Endpoint>& Endpoints();

// Empty when the parameters fit the endpoint (no unknown names, required ones present, values of
// the right form); otherwise the reason.
std::string CheckParams(const Endpoint& endpoint, const protocol::Params& params);

// A decimal integer within [lo, hi], or false.
bool ParseInt(std::string_view text, long long lo, long long hi, long long* out);

}  // namespace backend
