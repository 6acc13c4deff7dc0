// Storage in one SQLite file: the embedded default of the game server.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/schema.h"
#include "backend/storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

// Retries a call that finds the database locked by another connection (another process on the
// same file) after short, growing waits, for about five seconds before it fails.
void WaitWhileBusy(sqlite3* db);

class SqliteStorage final : public Storage {
 public:
  static constexpr int SCHEMA_VERSION = backend::SCHEMA_VERSION;

  // Opens (creating when missing, readable by the owner only) and brings an empty database to
  // the current schema. Returns nothing and sets `error` when the file cannot be used.
  static std::unique_ptr<SqliteStorage> Open(const std::string& path, std::string* error);
  ~SqliteStorage() override;

  std::int64_t FindOrCreatePlayer(const std::string& identityHash, UnixSeconds now) override;
  void StartSession(std::int64_t playerId, const std::string& tokenHash, const std::string& signingText,
                    UnixSeconds now, UnixSeconds expiresAt) override;
  std::optional<Session> FindSession(const std::string& tokenHash, UnixSeconds now) override;
  void RotateToken(const std::string& oldTokenHash, const std::string& newTokenHash, UnixSeconds now,
                   UnixSeconds expiresAt, UnixSeconds oldExpiresAt) override;
  bool RememberNonce(std::int64_t playerId, const std::string& nonce, UnixSeconds timestamp, UnixSeconds now,
                     UnixSeconds windowStart) override;

  std::optional<PlayerProfile> Profile(std::int64_t playerId) override;
  std::array<std::string, SLOT_COUNT> Slots(std::int64_t playerId) override;
  void WriteSlots(std::int64_t playerId, const std::map<int, std::string>& slots, UnixSeconds now) override;
  void SaveAttribution(std::int64_t playerId, const std::string& adid, const std::string& type,
                       UnixSeconds now) override;

  int AddPass(std::int64_t playerId, DayNumber day) override;
  int PassCount(std::int64_t playerId, DayNumber day) override;
  bool MarkEightieth(std::int64_t playerId, DayNumber day, int minPasses) override;
  int EightiethDays(std::int64_t playerId) override;
  int TotalPasses(std::int64_t playerId) override;
  std::vector<std::string> OnceKeys(std::int64_t playerId, const std::string& kind) override;
  int CreditsToday(std::int64_t playerId, const std::string& kind, DayNumber day) override;

  bool RecordAdConfirmation(std::int64_t playerId, const std::string& transId, const std::string& placement,
                            UnixSeconds madeAt, UnixSeconds now) override;
  MoveResult Pay(std::int64_t playerId, const Credit& credit, UnixSeconds now, const OnceRule& once = {}) override;
  MoveResult Withdraw(std::int64_t playerId, const std::string& code, Money amount, UnixSeconds now,
                      std::int64_t* withdrawalId) override;
  int PayOutWithdrawals(std::int64_t playerId, UnixSeconds createdBefore) override;
  AccountTotals Totals(std::int64_t playerId) override;
  WithdrawalPage Withdrawals(std::int64_t playerId, int page, int size) override;

  void IssueTicket(const ReplayTicket& ticket) override;
  std::optional<ReplayTicket> FindTicket(const std::string& id) override;
  int RecordProof(const ReplayTicket& before, int frames, const std::string& digest,
                  const std::vector<int>& mergeFrames, UnixSeconds now) override;
  int UnspentMerges(std::int64_t playerId) override;
  int ProvenMerges(std::int64_t playerId, UnixSeconds from, UnixSeconds to) override;
  int TicketsIssuedSince(std::int64_t playerId, UnixSeconds since) override;
  std::vector<int> TicketMerges(const std::string& ticketId) override;
  MoveResult PayForMerge(std::int64_t playerId, const Credit& credit, UnixSeconds now, bool doubled,
                         const OnceRule& once = {}) override;

  int SchemaVersion();

 private:
  class Statement;
  class Transaction;
  // A connection with its prepared statements.
  struct Connection {
    sqlite3* db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache;
    ~Connection();
  };
  explicit SqliteStorage(sqlite3* db) : db_(db) {}
  void StartCheckpointer(const std::string& path);
  bool Migrate(std::string* error);
  Statement Prepare(const char* sql);  // on the writing connection; hold mutex_
  // On the calling thread's own reading connection: reads run beside each other and beside
  // the writer (the write-ahead log gives each statement a consistent snapshot).
  Statement Read(const char* sql);
  Connection& Reader();
  static Statement PrepareOn(Connection& c, const char* sql);
  void Exec(const char* sql);
  std::int64_t ScalarLocked(const char* sql, std::int64_t playerId);
  // Writes the credit's ledger row unless today's credits of its kind reached the cap (false
  // then, nothing written). Inside a transaction, mutex_ held.
  // The oldest unused confirmation the credit's video needs ("" when there is none; the credit
  // names no video: "-"), and marking it spent by a ledger row.
  std::string AdConfirmationFor(std::int64_t playerId, const Credit& credit);
  void SpendAdConfirmation(const std::string& transId, std::int64_t ledgerId);
  bool CreditUnderCap(std::int64_t playerId, const Credit& credit, UnixSeconds now, const OnceRule& once = {});
  // Done when the credit's once-key is unused and its after-key stored (inside the transaction).
  MoveResult OnceKeyAllows(std::int64_t playerId, const Credit& credit, const OnceRule& once);

  sqlite3* db_ = nullptr;
  std::mutex mutex_;  // one connection, one request at a time inside it
  std::unordered_map<const char*, sqlite3_stmt*> cache_;
  UnixSeconds lastNoncePrune_ = 0;
  std::string path_;
  std::uint64_t generation_ = 0;  // tells this storage's reading connections from another's
  std::mutex readersMutex_;
  std::vector<std::unique_ptr<Connection>> readers_;
  // Copies the write-ahead log into the database from a connection of its own, so that no
  // request waits for a checkpoint's disk syncs.
  sqlite3* checkpointDb_ = nullptr;
  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
};

}  // namespace backend
