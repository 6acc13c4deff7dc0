// The one interface between the game server's endpoints and where its data lives.
// Every money movement is one transaction that writes one ledger row; a balance is
// the sum of the player's ledger. Implementations must be safe to call from several
// request threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/economy/money.h"

namespace backend {

inline constexpr int SLOT_COUNT = 8;

struct Session {
  std::int64_t playerId = 0;
  std::string signingText;  // the Base64 text of the player's key, as the client signs with it
  UnixSeconds issuedAt = 0;
  UnixSeconds expiresAt = 0;
};

struct PlayerProfile {
  std::int64_t id = 0;
  std::string nickname;
  std::string invitationCode;
  std::string openId;
  UnixSeconds createdAt = 0;
};

struct AccountTotals {
  Money balance = 0;          // sum of the ledger
  Money withdrawn = 0;        // completed withdrawals
  Money withdrawPending = 0;  // withdrawals not yet paid out
  Money earned = 0;           // every credit ever made
};

// One ledger credit: what it is for and the daily cap on how many such credits a player may get.
struct Credit {
  std::string kind;    // "pass", "redPacket", "turntable", "clear", "draw"
  std::string detail;  // free note kept with the row (item code, pass number)
  Money amount = 0;
  DayNumber day = 0;
  int dailyCap = 0;    // at most this many credits of this kind per day
  // When set, the credit is a reward a video earned: paid only against one unused confirmation of
  // the ad network for this player and placement received at or after `adFreshFrom`, which it
  // spends in the same transaction (NoAdConfirmation otherwise).
  std::string adPlacement = {};
  UnixSeconds adFreshFrom = 0;
};

// A credit paid once per player (a task stage, the new player's gift).
struct OnceRule {
  // When set, the credit is paid at most once per player under this key, which it is stored
  // under as its detail: a second one is AlreadyPaid.
  std::string onceKey;
  // When set, the credit is paid only after one of its kind stored under this key (the video's
  // doubling of a task stage after its plain reward); NotEarned otherwise.
  std::string afterKey;
};

// NoProvenMerge: a pass reward asked for while replay proofs are required and the player has no
// confirmed big merge that has not been rewarded.
// NoAdConfirmation: see Credit's adPlacement. AlreadyPaid and NotEarned: see OnceRule.
enum class MoveResult { Done, CapReached, NotEnoughBalance, NoProvenMerge, NoAdConfirmation, AlreadyPaid, NotEarned };

// A game ticket: the seed a board game of the player is played from, and what the proofs sent
// with it have shown so far (docs/proof.md).
struct ReplayTicket {
  std::string id;
  std::int64_t playerId = 0;
  std::uint64_t seed = 0;
  UnixSeconds issuedAt = 0;
  UnixSeconds expiresAt = 0;
  int provenFrames = 0;        // frames of the longest log proven with this ticket
  std::string provenDigest;    // LogPrefixDigest of those frames ("" before the first proof)
};

struct WithdrawalRow {
  std::int64_t id = 0;
  std::string code;
  Money amount = 0;
  std::string status;  // "pending" or "paid"
  UnixSeconds createdAt = 0;
};

struct WithdrawalPage {
  std::vector<WithdrawalRow> rows;
  int total = 0;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // Accounts and sessions. Token and identity values are hashes, never the secrets themselves.
  virtual std::int64_t FindOrCreatePlayer(const std::string& identityHash, UnixSeconds now) = 0;
  // Starts a new session for the player and ends every earlier one.
  virtual void StartSession(std::int64_t playerId, const std::string& tokenHash, const std::string& signingText,
                            UnixSeconds now, UnixSeconds expiresAt) = 0;
  virtual std::optional<Session> FindSession(const std::string& tokenHash, UnixSeconds now) = 0;
  // Replaces a session's token: the new one gets the session's key and `expiresAt`, the old one
  // keeps working until `oldExpiresAt` (requests already in flight).
  virtual void RotateToken(const std::string& oldTokenHash, const std::string& newTokenHash, UnixSeconds now,
                           UnixSeconds expiresAt, UnixSeconds oldExpiresAt) = 0;
  // Records a request's nonce; false when the same nonce and timestamp were seen from this player
  // since `windowStart`. Older entries are forgotten.
  virtual bool RememberNonce(std::int64_t playerId, const std::string& nonce, UnixSeconds timestamp,
                             UnixSeconds now, UnixSeconds windowStart) = 0;

  virtual std::optional<PlayerProfile> Profile(std::int64_t playerId) = 0;
  virtual std::array<std::string, SLOT_COUNT> Slots(std::int64_t playerId) = 0;
  // Writes the given slots (index 0 to 7) in one transaction.
  virtual void WriteSlots(std::int64_t playerId, const std::map<int, std::string>& slots, UnixSeconds now) = 0;
  virtual void SaveAttribution(std::int64_t playerId, const std::string& adid, const std::string& type,
                               UnixSeconds now) = 0;

  // Counters.
  // Counts one more pass of the day, unless the day has `cap` passes already (0: no cap): the
  // check and the count are one step, so calls at the same moment never go past the cap.
  // Returns the day's new count, 0 when the cap held the pass back (nothing stored).
  virtual int AddPass(std::int64_t playerId, DayNumber day, int cap = 0) = 0;
  virtual int PassCount(std::int64_t playerId, DayNumber day) = 0;
  // Marks the day as one with enough passes; false (and nothing stored) below `minPasses` (0: the
  // caller has counted them, as the proven merges are while replays are verified).
  virtual bool MarkEightieth(std::int64_t playerId, DayNumber day, int minPasses) = 0;
  virtual int EightiethDays(std::int64_t playerId) = 0;
  // Passes of every day together: the player's level is this + 1.
  virtual int TotalPasses(std::int64_t playerId) = 0;
  // The ledger details of the player's credits of `kind` stored under a once-key, oldest first
  // (the task stages paid, "stage N" and "stage N ad").
  virtual std::vector<std::string> OnceKeys(std::int64_t playerId, const std::string& kind) = 0;
  virtual int CreditsToday(std::int64_t playerId, const std::string& kind, DayNumber day) = 0;

  // Rewarded videos: keeps the ad network's confirmation of a watched video for the player's next
  // reward at that placement; false (nothing stored) for a transaction id received before.
  virtual bool RecordAdConfirmation(std::int64_t playerId, const std::string& transId, const std::string& placement,
                                    UnixSeconds madeAt, UnixSeconds now) = 0;

  // Money.
  virtual MoveResult Pay(std::int64_t playerId, const Credit& credit, UnixSeconds now, const OnceRule& once = {}) = 0;
  virtual MoveResult Withdraw(std::int64_t playerId, const std::string& code, Money amount, UnixSeconds now,
                              std::int64_t* withdrawalId) = 0;
  // Marks the player's pending withdrawals created at or before `createdBefore` as paid out
  // (no money moves: the ledger row was written when the withdrawal was made); returns how many.
  virtual int PayOutWithdrawals(std::int64_t playerId, UnixSeconds createdBefore) = 0;
  virtual AccountTotals Totals(std::int64_t playerId) = 0;
  // Page numbers start at 1; newest first.
  virtual WithdrawalPage Withdrawals(std::int64_t playerId, int page, int size) = 0;

  // Replay proofs.
  virtual void IssueTicket(const ReplayTicket& ticket) = 0;
  virtual std::optional<ReplayTicket> FindTicket(const std::string& id) = 0;
  // In one transaction: only while the ticket still holds `before`'s proven frames and digest
  // (no other proof of it came in meanwhile), moves it on to `frames`/`digest` and records the
  // big merges of `mergeFrames` it does not hold yet. Returns how many were new, -1 when the
  // ticket had moved on (nothing stored).
  virtual int RecordProof(const ReplayTicket& before, int frames, const std::string& digest,
                          const std::vector<int>& mergeFrames, UnixSeconds now) = 0;
  // Confirmed big merges of the player not rewarded yet.
  virtual int UnspentMerges(std::int64_t playerId) = 0;
  // The player's proven big merges recorded in [from, to): the passes the server believes while
  // it verifies replays.
  virtual int ProvenMerges(std::int64_t playerId, UnixSeconds from, UnixSeconds to) = 0;
  // Tickets issued to the player at or after `since` (the day's limit on tickets).
  virtual int TicketsIssuedSince(std::int64_t playerId, UnixSeconds since) = 0;
  // The frames of the big merges proven with the ticket, rising.
  virtual std::vector<int> TicketMerges(const std::string& ticketId) = 0;
  // Pay, but only against one confirmed big merge not yet rewarded, which it marks as rewarded in
  // the same transaction (NoProvenMerge and nothing stored when there is none). A reward a video
  // doubled (`doubled`) is paid against a merge already rewarded and not doubled yet, the latest.
  virtual MoveResult PayForMerge(std::int64_t playerId, const Credit& credit, UnixSeconds now, bool doubled,
                                 const OnceRule& once = {}) = 0;
};

}  // namespace backend
