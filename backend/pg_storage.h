// Storage in a PostgreSQL database, shared by several server processes: every money movement
// is one transaction that locks the player's row first, so two processes never pay the same
// capped reward twice; sessions and the nonce window live in the database too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "backend/nonce_batch.h"
#include "backend/operator_storage.h"
#include "backend/storage.h"

namespace backend {

// True when `db` names a PostgreSQL database ("postgresql://..." or "postgres://...").
bool IsPostgresAddress(const std::string& db);
// The address with any password taken out, for log lines.
std::string AddressWithoutPassword(const std::string& address);

class PgStorage final : public Storage, public OperatorStorage {
 public:
  // The schema's versioned steps; a database at version N gets steps N+1.. on start.
  static int SchemaVersionCount();

  // Connects, brings the schema up to date and keeps up to `poolSize` connections open.
  // Returns nothing and sets `error` (never naming the password) when the database cannot be
  // reached or its schema is newer than this server's.
  static std::unique_ptr<PgStorage> Open(const std::string& address, std::string* error, int poolSize = 16);
  ~PgStorage() override;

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

  std::vector<PlayerRow> Players(std::optional<std::int64_t> id, int limit) override;
  std::vector<LedgerRow> Ledger(std::int64_t playerId, int limit) override;
  std::vector<PassRow> PassesOfDay(DayNumber day) override;
  std::vector<PendingWithdrawal> PendingWithdrawals() override;
  bool MarkWithdrawalPaid(std::int64_t withdrawalId) override;
  bool RefuseWithdrawal(std::int64_t withdrawalId, DayNumber day, UnixSeconds now) override;

  int SchemaVersion();
  // Connections serving a call now, and open ones (the metrics).
  std::pair<int, int> PoolUse();
  // Statements that wrote the nonce window so far, each for a group of calls (the metrics).
  std::uint64_t NonceWrites() const { return nonces_.Groups(); }

 private:
  class Conn;
  class Lease;
  explicit PgStorage(std::string address);
  Lease Take();
  void Give(std::unique_ptr<Conn> c);
  bool Migrate(std::string* error);
  // Writes the credit's ledger row unless today's credits of its kind reached the cap, giving
  // the row's id (0 then, nothing written). Inside the lease's transaction, the player's row
  // locked.
  // As SqliteStorage's: the confirmation a video credit spends ("" none, "-" no video needed).
  std::string AdConfirmationFor(Lease& c, std::int64_t playerId, const Credit& credit);
  void SpendAdConfirmation(Lease& c, const std::string& transId, std::int64_t ledgerId);
  std::int64_t CreditUnderCap(Lease& c, std::int64_t playerId, const Credit& credit, UnixSeconds now,
                              const OnceRule& once = {});
  // Done when the credit's once-key is unused and its after-key stored (inside the transaction).
  MoveResult OnceKeyAllows(Lease& c, std::int64_t playerId, const Credit& credit, const OnceRule& once);

  std::string address_;
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<Conn>> idle_;
  std::condition_variable poolWake_;
  std::size_t open_ = 0;       // connections handed out or idle
  std::size_t poolSize_ = 16;  // at most this many at once; a request waits for a free one
  std::atomic<UnixSeconds> lastNoncePrune_{0};
  // Writes one group of nonces in one statement (backend/nonce_batch.h).
  std::vector<bool> WriteNonces(const std::vector<NonceEntry>& entries);
  NonceBatcher nonces_{[this](const std::vector<NonceEntry>& e) { return WriteNonces(e); }};
};

}  // namespace backend
