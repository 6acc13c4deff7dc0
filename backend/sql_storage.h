// The game server's storage operations, each written once over the dialect layer
// (backend/sql_dialect.h). SqliteStorage and PgStorage are this class over their own
// connections; they add only how to connect, how connections are kept and the schema steps.
#pragma once

#include <atomic>

#include "backend/operator_storage.h"
#include "backend/sql_dialect.h"
#include "backend/storage.h"

namespace backend {

// What the operator console reads and changes, over any database of the game's schema.
class SqlOperatorStorage : public OperatorStorage {
 public:
  explicit SqlOperatorStorage(SqlDatabase& db) : db_(db) {}

  std::vector<PlayerRow> Players(std::optional<std::int64_t> id, int limit) override;
  std::vector<LedgerRow> Ledger(std::int64_t playerId, int limit) override;
  std::vector<PassRow> PassesOfDay(DayNumber day) override;
  std::vector<PendingWithdrawal> PendingWithdrawals() override;
  bool MarkWithdrawalPaid(std::int64_t withdrawalId) override;
  bool RefuseWithdrawal(std::int64_t withdrawalId, DayNumber day, UnixSeconds now) override;

 private:
  SqlDatabase& db_;
};

class SqlStorage : public Storage, public SqlOperatorStorage {
 public:
  explicit SqlStorage(SqlDatabase& db) : SqlOperatorStorage(db), db_(db) {}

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

  int AddPass(std::int64_t playerId, DayNumber day, int cap = 0) override;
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

 protected:
  // Stores one nonce; false when the player's same nonce and timestamp are stored already. A
  // database may gather the calls of the moment into one statement (PgStorage does).
  virtual bool InsertNonce(std::int64_t playerId, const std::string& nonce, UnixSeconds timestamp, UnixSeconds now);

 private:
  // Inside a write transaction with the player locked. The oldest unused confirmation the
  // credit's video needs ("" when there is none; "-" when the credit names no video).
  static std::string AdConfirmationFor(SqlSession& c, std::int64_t playerId, const Credit& credit);
  static void SpendAdConfirmation(SqlSession& c, const std::string& transId, std::int64_t ledgerId);
  // Done when the credit's once-key is unused and its after-key stored.
  static MoveResult OnceKeyAllows(SqlSession& c, std::int64_t playerId, const Credit& credit, const OnceRule& once);
  // Writes the credit's ledger row unless today's credits of its kind reached the cap; the
  // row's id, 0 then (nothing written).
  static std::int64_t CreditUnderCap(SqlSession& c, std::int64_t playerId, const Credit& credit, UnixSeconds now,
                                     const OnceRule& once);

  SqlDatabase& db_;
  // Entries past the window go at most once a second, in one statement over the age index,
  // not in every call.
  std::atomic<UnixSeconds> lastNoncePrune_{0};
};

}  // namespace backend
