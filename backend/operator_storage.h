// What the operator console reads and changes: players and balances, one player's ledger, a
// day's passes, and the pending withdrawals an operator marks paid or refused. A refusal gives
// the amount back as a "refund" ledger row in the same transaction that marks it refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/storage.h"

namespace backend {

struct PlayerRow {
  std::int64_t id = 0;
  Money balance = 0;
  UnixSeconds createdAt = 0;
};

struct LedgerRow {
  std::int64_t id = 0;
  std::string kind;
  std::string detail;
  Money amount = 0;
  DayNumber day = 0;
  UnixSeconds createdAt = 0;
};

struct PassRow {
  std::int64_t playerId = 0;
  int count = 0;
};

struct PendingWithdrawal {
  std::int64_t id = 0;
  std::int64_t playerId = 0;
  std::string code;
  Money amount = 0;
  UnixSeconds createdAt = 0;
};

// The ledger kind of a refused withdrawal's returned amount; not counted as earned.
inline constexpr const char* REFUND_KIND = "refund";

class OperatorStorage {
 public:
  virtual ~OperatorStorage() = default;
  // Newest first, at most `limit`; only that player when `id` is given.
  virtual std::vector<PlayerRow> Players(std::optional<std::int64_t> id, int limit) = 0;
  // Newest first, at most `limit`.
  virtual std::vector<LedgerRow> Ledger(std::int64_t playerId, int limit) = 0;
  virtual std::vector<PassRow> PassesOfDay(DayNumber day) = 0;
  // Oldest first.
  virtual std::vector<PendingWithdrawal> PendingWithdrawals() = 0;
  // False when the withdrawal is not (or no longer) pending; nothing changes then.
  virtual bool MarkWithdrawalPaid(std::int64_t withdrawalId) = 0;
  virtual bool RefuseWithdrawal(std::int64_t withdrawalId, DayNumber day, UnixSeconds now) = 0;
};

}  // namespace backend
