// The operator console's reads and changes on the SQLite file the game server uses, on a
// connection of its own (SQLite's own locking keeps it in step with the game's connections).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "backend/operator_storage.h"

struct sqlite3;

namespace backend {

class SqliteOperatorStorage final : public OperatorStorage {
 public:
  // Opens an existing database that already has its schema (after SqliteStorage::Open).
  static std::unique_ptr<SqliteOperatorStorage> Open(const std::string& path, std::string* error);
  ~SqliteOperatorStorage() override;

  std::vector<PlayerRow> Players(std::optional<std::int64_t> id, int limit) override;
  std::vector<LedgerRow> Ledger(std::int64_t playerId, int limit) override;
  std::vector<PassRow> PassesOfDay(DayNumber day) override;
  std::vector<PendingWithdrawal> PendingWithdrawals() override;
  bool MarkWithdrawalPaid(std::int64_t withdrawalId) override;
  bool RefuseWithdrawal(std::int64_t withdrawalId, DayNumber day, UnixSeconds now) override;

 private:
  explicit SqliteOperatorStorage(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  std::mutex mutex_;
};

}  // namespace backend
