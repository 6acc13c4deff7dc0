/*
 * Carries out the game server's storage operations with one SQL text for both SQLite and
 * PostgreSQL. An operation takes a reading or writing session from `db_`; where several writes
 * belong together it begins a transaction, and a return without Commit rolls that back. Operations
 * that add ledger rows lock the player first, so that what they check still holds when they write.
 * The balance is not stored but is the sum of the ledger's rows. Withdrawals, proven merges and ad
 * confirmations point to the ledger row that took or spent them.
 */
#include "backend/sql_storage.h"

namespace backend {

// ---- accounts and sessions ----

std::int64_t SqlStorage::FindOrCreatePlayer(const std::string& identityHash, UnixSeconds now) {
  // No transaction is begun, so each statement stands alone and the second one sees a player that
  // a rival call has just committed. For a known identity the insert conflicts, RETURNING gives no
  // row and Scalar answers 0, which is never a player's id here.
  auto c = db_.Write();
  // A player made at the same moment by another call (or process) is found by the second read.
  if (std::int64_t made = c->Scalar(
          "INSERT INTO players(identity_hash, created_at) VALUES(?1, ?2) ON CONFLICT DO NOTHING RETURNING id",
          {identityHash, now}))
    return made;
  return c->Scalar("SELECT id FROM players WHERE identity_hash = ?1", {identityHash});
}

// Every earlier session of the player ends, so a new login logs out the other devices. Under the
// lock, two logins at once run one after the other and leave just the later one's session, and the
// commit keeps a reader from seeing the player without any.
void SqlStorage::StartSession(std::int64_t playerId, const std::string& tokenHash, const std::string& signingText,
                              UnixSeconds now, UnixSeconds expiresAt) {
  auto c = db_.Write();
  c->Begin(SqlTransaction::Write);
  c->LockPlayer(playerId);
  c->Run("DELETE FROM sessions WHERE player_id = ?1", {playerId});
  c->Run("INSERT INTO sessions(token_hash, player_id, signing_text, issued_at, expires_at) VALUES(?1, ?2, ?3, ?4, ?5)",
         {tokenHash, playerId, signingText, now, expiresAt});
  c->Commit();
}

// The expiry is exclusive: a session with expires_at 1000 is found at 999 and no longer at 1000.
// An expired one looks the same as an unknown one.
std::optional<Session> SqlStorage::FindSession(const std::string& tokenHash, UnixSeconds now) {
  auto c = db_.Read();
  auto r = c->Query(
      "SELECT player_id, signing_text, issued_at, expires_at FROM sessions WHERE token_hash = ?1 AND expires_at > ?2",
      {tokenHash, now});
  if (!r.Next()) return std::nullopt;
  return Session{r.Int(0), r.Text(1), r.Int(2), r.Int(3)};
}

// The new session copies the player and the signing text from the old row, so the client goes on
// signing as before. Both tokens work until the old one runs out, which covers requests already on
// their way. When the old token is unknown, the SELECT gives no row and nothing changes.
void SqlStorage::RotateToken(const std::string& oldTokenHash, const std::string& newTokenHash, UnixSeconds now,
                             UnixSeconds expiresAt, UnixSeconds oldExpiresAt) {
  auto c = db_.Write();
  c->Begin(SqlTransaction::Write);
  // Two processes may rotate the same token at once: each adds its own new token.
  c->Run(
      "INSERT INTO sessions(token_hash, player_id, signing_text, issued_at, expires_at) "
      "SELECT ?2, player_id, signing_text, ?3, ?4 FROM sessions WHERE token_hash = ?1 ON CONFLICT DO NOTHING",
      {oldTokenHash, newTokenHash, now, expiresAt});
  // Only ever shortens the old token's life: with oldExpiresAt 600, an expiry of 1000 becomes 600,
  // while 500 stays 500. A second rotation therefore cannot prolong it.
  c->Run("UPDATE sessions SET expires_at = CASE WHEN expires_at < ?2 THEN expires_at ELSE ?2 END WHERE token_hash = ?1",
         {oldTokenHash, oldExpiresAt});
  c->Commit();
}

// True when the nonce is new. Of the threads that share this object, the one that wins the
// exchange for a new value of `now` prunes; the others go straight to the insert, so a busy second
// costs one DELETE. The pruning session is closed before InsertNonce opens its own.
bool SqlStorage::RememberNonce(std::int64_t playerId, const std::string& nonce, UnixSeconds timestamp,
                               UnixSeconds now, UnixSeconds windowStart) {
  // Any call (or process) may prune; an entry inside the window is never removed.
  UnixSeconds last = lastNoncePrune_.load();
  if (now != last && lastNoncePrune_.compare_exchange_strong(last, now))
    db_.Write()->Run("DELETE FROM nonces WHERE seen_at < ?1", {windowStart});
  return InsertNonce(playerId, nonce, timestamp, now);
}

// The table's key decides, not a read beforehand: a repeated player, nonce and timestamp
// conflicts, inserts 0 rows and gives false. Two equal requests at once thus get one true between
// them.
bool SqlStorage::InsertNonce(std::int64_t playerId, const std::string& nonce, UnixSeconds timestamp, UnixSeconds now) {
  return db_.Write()->Run("INSERT INTO nonces(player_id, nonce, ts, seen_at) VALUES(?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING",
                          {playerId, nonce, timestamp, now}) == 1;
}

// Nickname, invitation code and open id are not stored but derived from the row, so they stay the
// same on each call. The code is characters 0 to 7 of the identity hash and the open id uses
// characters 8 to 23. The hash needs at least 8 characters, since substr throws when it starts
// beyond the end.
std::optional<PlayerProfile> SqlStorage::Profile(std::int64_t playerId) {
  auto c = db_.Read();
  auto r = c->Query("SELECT id, identity_hash, created_at FROM players WHERE id = ?1", {playerId});
  if (!r.Next()) return std::nullopt;
  PlayerProfile p;
  p.id = r.Int(0);
  std::string hash = r.Text(1);
  p.createdAt = r.Int(2);
  p.nickname = "玩家" + std::to_string(p.id);
  p.invitationCode = hash.substr(0, 8);
  p.openId = "dev-" + hash.substr(8, 16);
  return p;
}

// Slots never written come back as empty texts. The range check keeps a row with another slot
// number from writing outside the array.
std::array<std::string, SLOT_COUNT> SqlStorage::Slots(std::int64_t playerId) {
  std::array<std::string, SLOT_COUNT> out;
  auto c = db_.Read();
  auto r = c->Query("SELECT slot, content FROM slots WHERE player_id = ?1", {playerId});
  while (r.Next()) {
    std::int64_t slot = r.Int(0);
    if (slot >= 0 && slot < SLOT_COUNT) out[static_cast<std::size_t>(slot)] = r.Text(1);
  }
  return out;
}

// All the given slots are saved or none; slots missing from the map keep their content. The map is
// walked in ascending order, so two calls at once take the rows in the same order and cannot block
// each other in a circle.
void SqlStorage::WriteSlots(std::int64_t playerId, const std::map<int, std::string>& slots, UnixSeconds now) {
  auto c = db_.Write();
  c->Begin(SqlTransaction::Write);
  for (const auto& [slot, content] : slots) {
    c->Run(
        "INSERT INTO slots(player_id, slot, content, updated_at) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(player_id, slot) DO UPDATE SET content = excluded.content, updated_at = excluded.updated_at",
        {playerId, slot, content, now});
  }
  c->Commit();
}

void SqlStorage::SaveAttribution(std::int64_t playerId, const std::string& adid, const std::string& type,
                                 UnixSeconds now) {
  db_.Write()->Run(
      "INSERT INTO attribution(player_id, adid, type, updated_at) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(player_id) DO UPDATE SET adid = excluded.adid, type = excluded.type, updated_at = excluded.updated_at",
      {playerId, adid, type, now});
}

// ---- counters ----

int SqlStorage::AddPass(std::int64_t playerId, DayNumber day, int cap) {
  // One statement: the row is locked by the update (PostgreSQL) or the file by the write
  // (SQLite) while the count is compared, so two calls at once cannot both pass the cap.
  auto c = db_.Write();
  // Gives the new count, or 0 when the cap refuses. With cap 3, a count of 2 becomes 3 and is
  // returned; at 3 the WHERE is false, no row comes back and Scalar answers 0. A cap of 0 means no
  // limit. The day's first pass takes the plain insert, which does not look at the cap.
  return static_cast<int>(c->Scalar(
      "INSERT INTO passes(player_id, day, count) VALUES(?1, ?2, 1) "
      "ON CONFLICT(player_id, day) DO UPDATE SET count = passes.count + 1 WHERE ?3 = 0 OR passes.count < ?3 "
      "RETURNING count",
      {playerId, day, cap}));
}

int SqlStorage::PassCount(std::int64_t playerId, DayNumber day) {
  return static_cast<int>(
      db_.Read()->Scalar("SELECT count FROM passes WHERE player_id = ?1 AND day = ?2", {playerId, day}));
}

// True when the day is marked, whether by this call or an earlier one; false when the day's passes
// are below `minPasses`. A missing passes row counts as 0. The key of player and day lets a
// repeated call leave the number of marked days as it is.
bool SqlStorage::MarkEightieth(std::int64_t playerId, DayNumber day, int minPasses) {
  auto c = db_.Write();
  c->Begin(SqlTransaction::Write);
  c->LockPlayer(playerId);
  c->Run(
      "INSERT INTO eightieth_days(player_id, day) SELECT ?1, ?2 WHERE "
      "COALESCE((SELECT count FROM passes WHERE player_id = ?1 AND day = ?2), 0) >= ?3 ON CONFLICT DO NOTHING",
      {playerId, day, minPasses});
  // Marked now or already earlier today.
  const bool marked = c->Any("SELECT 1 FROM eightieth_days WHERE player_id = ?1 AND day = ?2", {playerId, day});
  c->Commit();
  return marked;
}

int SqlStorage::EightiethDays(std::int64_t playerId) {
  return static_cast<int>(db_.Read()->Scalar("SELECT COUNT(*) FROM eightieth_days WHERE player_id = ?1", {playerId}));
}

int SqlStorage::TotalPasses(std::int64_t playerId) {
  return static_cast<int>(
      db_.Read()->Scalar("SELECT COALESCE(SUM(count), 0) FROM passes WHERE player_id = ?1", {playerId}));
}

// With once_key = 1 the detail column holds the key itself, as CreditUnderCap writes it. The order
// by id is the order of payment.
std::vector<std::string> SqlStorage::OnceKeys(std::int64_t playerId, const std::string& kind) {
  auto c = db_.Read();
  auto r = c->Query("SELECT detail FROM ledger WHERE player_id = ?1 AND kind = ?2 AND once_key = 1 ORDER BY id",
                    {playerId, kind});
  std::vector<std::string> keys;
  while (r.Next()) keys.push_back(r.Text(0));
  return keys;
}

// Counts rows, not money, by the same condition as the cap in CreditUnderCap, so the two figures
// agree.
int SqlStorage::CreditsToday(std::int64_t playerId, const std::string& kind, DayNumber day) {
  return static_cast<int>(db_.Read()->Scalar(
      "SELECT COUNT(*) FROM ledger WHERE player_id = ?1 AND kind = ?2 AND day = ?3", {playerId, kind, day}));
}

// ---- money ----

MoveResult SqlStorage::OnceKeyAllows(SqlSession& c, std::int64_t playerId, const Credit& credit, const OnceRule& once) {
  // Runs on the caller's session, inside its transaction and lock; on another connection the
  // answer could be out of date by the time the credit is written.
  auto stored = [&](const std::string& key) {
    return c.Any("SELECT 1 FROM ledger WHERE player_id = ?1 AND kind = ?2 AND once_key = 1 AND detail = ?3",
                 {playerId, credit.kind, key});
  };
  // An empty key switches its check off. With onceKey "b" and afterKey "a", the credit is
  // AlreadyPaid if "b" is in the ledger, NotEarned if "a" is not, and Done otherwise. Done here
  // only means that the payment may go ahead.
  if (!once.onceKey.empty() && stored(once.onceKey)) return MoveResult::AlreadyPaid;
  if (!once.afterKey.empty() && !stored(once.afterKey)) return MoveResult::NotEarned;
  return MoveResult::Done;
}

// The new ledger id, or 0 when the day's cap is reached; a dailyCap of 0 refuses every credit. The
// count and the insert are two statements, so the caller has to hold the player's lock, or two
// calls could both count the last free place.
std::int64_t SqlStorage::CreditUnderCap(SqlSession& c, std::int64_t playerId, const Credit& credit, UnixSeconds now,
                                        const OnceRule& once) {
  if (c.Scalar("SELECT COUNT(*) FROM ledger WHERE player_id = ?1 AND kind = ?2 AND day = ?3",
               {playerId, credit.kind, credit.day}) >= credit.dailyCap)
    return 0;
  // A once key takes the place of the credit's own detail and sets once_key to 1, which brings the
  // row under the unique index ledger_once. The insert has no ON CONFLICT, so a key that slipped
  // past OnceKeyAllows fails here instead of being paid again.
  return c.Scalar(
      "INSERT INTO ledger(player_id, kind, detail, amount, day, created_at, once_key) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) RETURNING id",
      {playerId, credit.kind, once.onceKey.empty() ? credit.detail : once.onceKey, credit.amount, credit.day, now,
       std::int64_t{once.onceKey.empty() ? 0 : 1}});
}

// Three answers in one text: "-" when the credit needs no video, an empty text when it needs one
// and none is there, otherwise the id to spend. The oldest usable confirmation goes first, before
// it gets too old; trans_id settles ties. Age counts from when the server received it.
std::string SqlStorage::AdConfirmationFor(SqlSession& c, std::int64_t playerId, const Credit& credit) {
  if (credit.adPlacement.empty()) return "-";
  auto r = c.Query(
      "SELECT trans_id FROM ad_confirmations WHERE player_id = ?1 AND placement = ?2 AND ledger_id IS NULL "
      "AND received_at >= ?3 ORDER BY received_at, trans_id LIMIT 1",
      {playerId, credit.adPlacement, credit.adFreshFrom});
  return r.Next() ? r.Text(0) : std::string();
}

// Has to run in the transaction that chose the confirmation: the player's lock is what keeps the
// row unused between AdConfirmationFor and this update.
void SqlStorage::SpendAdConfirmation(SqlSession& c, const std::string& transId, std::int64_t ledgerId) {
  if (transId == "-") return;
  c.Run("UPDATE ad_confirmations SET ledger_id = ?1 WHERE trans_id = ?2", {ledgerId, transId});
}

// False when the trans_id is known already; the first record then stays as it was, including
// whether it has been spent.
bool SqlStorage::RecordAdConfirmation(std::int64_t playerId, const std::string& transId, const std::string& placement,
                                      UnixSeconds madeAt, UnixSeconds now) {
  return db_.Write()->Run(
             "INSERT INTO ad_confirmations(trans_id, player_id, placement, made_at, received_at) "
             "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT DO NOTHING",
             {transId, playerId, placement, madeAt, now}) == 1;
}

// The checks run in the order that decides which refusal is reported: missing video, then the once
// key, then the day's cap. Each refusal returns before Commit, so the credit and the spent
// confirmation are either both stored or neither is.
MoveResult SqlStorage::Pay(std::int64_t playerId, const Credit& credit, UnixSeconds now, const OnceRule& once) {
  auto c = db_.Write();
  c->Begin(SqlTransaction::Write);
  // The player's lock covers every money movement: the count of today's credits and the new
  // row are seen and written by one call at a time.
  c->LockPlayer(playerId);
  const std::string video = AdConfirmationFor(*c, playerId, credit);
  if (video.empty()) return MoveResult::NoAdConfirmation;
  if (MoveResult allowed = OnceKeyAllows(*c, playerId, credit, once); allowed != MoveResult::Done) return allowed;
  const std::int64_t ledgerId = CreditUnderCap(*c, playerId, credit, now, once);
  if (!ledgerId) return MoveResult::CapReached;
  SpendAdConfirmation(*c, video, ledgerId);
  c->Commit();
  return MoveResult::Done;
}

// The money leaves the balance at the request, not at the payout: with 100 in the ledger, a
// withdrawal of 40 adds a row of -40 and a pending withdrawal of 40. A second request for 70 then
// finds 60 and is refused. The lock keeps two requests from both seeing the 100.
MoveResult SqlStorage::Withdraw(std::int64_t playerId, const std::string& code, Money amount, UnixSeconds now,
                                std::int64_t* withdrawalId) {
  auto c = db_.Write();
  c->Begin(SqlTransaction::Write);
  c->LockPlayer(playerId);
  if (c->Scalar("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE player_id = ?1", {playerId}) < amount)
    return MoveResult::NotEnoughBalance;
  // The ledger row comes first because the withdrawal has to name its id. The day is the number of
  // whole 86400-second days in `now`.
  const std::int64_t ledgerId = c->Scalar(
      "INSERT INTO ledger(player_id, kind, detail, amount, day, created_at) "
      "VALUES(?1, 'withdraw', ?2, ?3, ?4, ?5) RETURNING id",
      {playerId, code, -amount, now / 86400, now});
  const std::int64_t id = c->Scalar(
      "INSERT INTO withdrawals(player_id, code, amount, status, ledger_id, created_at) "
      "VALUES(?1, ?2, ?3, 'pending', ?4, ?5) RETURNING id",
      {playerId, code, amount, ledgerId, now});
  c->Commit();
  if (withdrawalId) *withdrawalId = id;
  return MoveResult::Done;
}

// Changes the status only, as Withdraw has already taken the amount from the ledger. The condition
// on 'pending' leaves refused and already paid withdrawals alone. `createdBefore` itself is
// included.
int SqlStorage::PayOutWithdrawals(std::int64_t playerId, UnixSeconds createdBefore) {
  return static_cast<int>(db_.Write()->Run(
      "UPDATE withdrawals SET status = 'paid' WHERE player_id = ?1 AND status = 'pending' AND created_at <= ?2",
      {playerId, createdBefore}));
}

AccountTotals SqlStorage::Totals(std::int64_t playerId) {
  // One statement, so the four figures come from one state of the database; the ledger is
  // read once (an aggregate over the player's rows, with the withdrawals' sums beside it).
  auto c = db_.Read();
  // Refunds are left out of the earned sum, since they return money that was counted before: 100
  // earned, 40 withdrawn and refunded give a balance of 100 and earned 100, not 140. Without GROUP
  // BY the aggregate gives one row even for a player with no ledger, and COALESCE makes its sums
  // 0.
  auto r = c->Query(
      "SELECT COALESCE(SUM(amount), 0), COALESCE(SUM(CASE WHEN amount > 0 AND kind <> 'refund' THEN amount END), 0), "
      "(SELECT COALESCE(SUM(amount), 0) FROM withdrawals WHERE player_id = ?1 AND status = 'paid'), "
      "(SELECT COALESCE(SUM(amount), 0) FROM withdrawals WHERE player_id = ?1 AND status = 'pending') "
      "FROM ledger WHERE player_id = ?1",
      {playerId});
  AccountTotals a;
  if (r.Next()) {
    a.balance = r.Int(0);
    a.earned = r.Int(1);
    a.withdrawn = r.Int(2);
    a.withdrawPending = r.Int(3);
  }
  return a;
}

// Pages count from 1, newest withdrawal first: page 3 of size 20 skips 40 rows. The product is
// worked out in 64 bits, so a large page number does not overflow int. The snapshot is never
// committed, which loses nothing because it only reads.
WithdrawalPage SqlStorage::Withdrawals(std::int64_t playerId, int page, int size) {
  WithdrawalPage out;
  auto c = db_.Read();
  c->Begin(SqlTransaction::Snapshot);  // the total and the page agree
  out.total = static_cast<int>(c->Scalar("SELECT COUNT(*) FROM withdrawals WHERE player_id = ?1", {playerId}));
  auto r = c->Query(
      "SELECT id, code, amount, status, created_at FROM withdrawals WHERE player_id = ?1 "
      "ORDER BY id DESC LIMIT ?2 OFFSET ?3",
      {playerId, size, static_cast<std::int64_t>(page - 1) * size});
  while (r.Next()) out.rows.push_back({r.Int(0), r.Text(1), r.Int(2), r.Text(3), r.Int(4)});
  return out;
}

// ---- replay proofs ----

void SqlStorage::IssueTicket(const ReplayTicket& t) {
  // The seed is stored as the signed number with the same 64 bits, so the largest unsigned seed is
  // kept as -1; FindTicket casts it back.
  db_.Write()->Run("INSERT INTO replay_tickets(id, player_id, seed, issued_at, expires_at) VALUES(?1, ?2, ?3, ?4, ?5)",
                   {t.id, t.playerId, static_cast<std::int64_t>(t.seed), t.issuedAt, t.expiresAt});
}

std::optional<ReplayTicket> SqlStorage::FindTicket(const std::string& id) {
  auto c = db_.Read();
  auto r = c->Query(
      "SELECT player_id, seed, issued_at, expires_at, proven_frames, proven_digest FROM replay_tickets WHERE id = ?1",
      {id});
  if (!r.Next()) return std::nullopt;
  ReplayTicket t;
  t.id = id;
  t.playerId = r.Int(0);
  t.seed = static_cast<std::uint64_t>(r.Int(1));
  t.issuedAt = r.Int(2);
  t.expiresAt = r.Int(3);
  t.provenFrames = static_cast<int>(r.Int(4));
  t.provenDigest = r.Text(5);
  return t;
}

// `before` is the ticket as the caller read it ahead of the verification. Gives the number of
// merges new to the ticket, which may be 0, or -1 when the ticket has changed since and nothing
// was stored.
int SqlStorage::RecordProof(const ReplayTicket& before, int frames, const std::string& digest,
                            const std::vector<int>& mergeFrames, UnixSeconds now) {
  auto c = db_.Write();
  c->Begin(SqlTransaction::Write);
  // The update goes through only if the proven frames and digest are still those of `before`. Of
  // two proofs that started from the same state, the second changes 0 rows and is turned away, so
  // it cannot overwrite the first one's progress.
  if (c->Run("UPDATE replay_tickets SET proven_frames = ?1, proven_digest = ?2 "
             "WHERE id = ?3 AND player_id = ?4 AND proven_frames = ?5 AND proven_digest = ?6",
             {frames, digest, before.id, before.playerId, before.provenFrames, before.provenDigest}) != 1)
    return -1;
  int added = 0;
  // A longer proof of the same game may name its earlier merges again. With frame 100 stored
  // already, the list 100, 250 adds one row, and the spent state of the first is kept.
  for (int f : mergeFrames)
    added += static_cast<int>(c->Run(
        "INSERT INTO proven_merges(player_id, ticket_id, frame, proven_at) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT (ticket_id, frame) DO NOTHING",
        {before.playerId, before.id, f, now}));
  c->Commit();
  return added;
}

int SqlStorage::UnspentMerges(std::int64_t playerId) {
  return static_cast<int>(
      db_.Read()->Scalar("SELECT COUNT(*) FROM proven_merges WHERE player_id = ?1 AND ledger_id IS NULL", {playerId}));
}

// The range includes `from` and excludes `to`, so adjoining periods count each merge once.
int SqlStorage::ProvenMerges(std::int64_t playerId, UnixSeconds from, UnixSeconds to) {
  return static_cast<int>(db_.Read()->Scalar(
      "SELECT COUNT(*) FROM proven_merges WHERE player_id = ?1 AND proven_at >= ?2 AND proven_at < ?3",
      {playerId, from, to}));
}

int SqlStorage::TicketsIssuedSince(std::int64_t playerId, UnixSeconds since) {
  return static_cast<int>(db_.Read()->Scalar(
      "SELECT COUNT(*) FROM replay_tickets WHERE player_id = ?1 AND issued_at >= ?2", {playerId, since}));
}

std::vector<int> SqlStorage::TicketMerges(const std::string& ticketId) {
  auto c = db_.Read();
  auto r = c->Query("SELECT frame FROM proven_merges WHERE ticket_id = ?1 ORDER BY frame", {ticketId});
  std::vector<int> frames;
  while (r.Next()) frames.push_back(static_cast<int>(r.Int(0)));
  return frames;
}

// Pays one credit against one proven merge. A merge can be spent twice at most: first by the plain
// reward through ledger_id, then by the doubled one through ad_ledger_id. The lock keeps two calls
// from choosing the same merge, and a refusal at any step leaves the merge, the ledger and the
// confirmation untouched.
MoveResult SqlStorage::PayForMerge(std::int64_t playerId, const Credit& credit, UnixSeconds now, bool doubled,
                                   const OnceRule& once) {
  auto c = db_.Write();
  c->Begin(SqlTransaction::Write);
  c->LockPlayer(playerId);
  // A stage paid before is refused as such, whatever merges are left.
  if (MoveResult allowed = OnceKeyAllows(*c, playerId, credit, once); allowed != MoveResult::Done) return allowed;
  // The plain reward takes the oldest unspent merge; the doubled one takes the merge with the
  // highest ledger_id, the latest to get its plain reward. If merges 1 and 2 have ledger ids 10
  // and 11 and merge 3 has none, a doubled call picks merge 2 and a plain call merge 3.
  const std::int64_t merge =
      c->Scalar(doubled ? "SELECT id FROM proven_merges WHERE player_id = ?1 AND ledger_id IS NOT NULL AND "
                          "ad_ledger_id IS NULL ORDER BY ledger_id DESC LIMIT 1"
                        : "SELECT id FROM proven_merges WHERE player_id = ?1 AND ledger_id IS NULL ORDER BY id LIMIT 1",
                {playerId});
  if (!merge) return MoveResult::NoProvenMerge;
  const std::string video = AdConfirmationFor(*c, playerId, credit);
  if (video.empty()) return MoveResult::NoAdConfirmation;
  const std::int64_t ledgerId = CreditUnderCap(*c, playerId, credit, now, once);
  if (!ledgerId) return MoveResult::CapReached;
  c->Run(doubled ? "UPDATE proven_merges SET ad_ledger_id = ?1 WHERE id = ?2"
                 : "UPDATE proven_merges SET ledger_id = ?1 WHERE id = ?2",
         {ledgerId, merge});
  SpendAdConfirmation(*c, video, ledgerId);
  c->Commit();
  return MoveResult::Done;
}

// ---- the operator console ----

std::vector<PlayerRow> SqlOperatorStorage::Players(std::optional<std::int64_t> id, int limit) {
  auto c = db_.Read();
  // With an id the answer holds one player or nothing, and the limit plays no part; without one it
  // is the newest players. The balance is summed per player in a subquery, so a player without
  // ledger rows still appears, with 0.
  auto r = id ? c->Query(
                    "SELECT p.id, COALESCE((SELECT SUM(amount) FROM ledger l WHERE l.player_id = p.id), 0), p.created_at "
                    "FROM players p WHERE p.id = ?1",
                    {*id})
              : c->Query(
                    "SELECT p.id, COALESCE((SELECT SUM(amount) FROM ledger l WHERE l.player_id = p.id), 0), p.created_at "
                    "FROM players p ORDER BY p.id DESC LIMIT ?1",
                    {limit});
  std::vector<PlayerRow> out;
  while (r.Next()) out.push_back({r.Int(0), r.Int(1), r.Int(2)});
  return out;
}

std::vector<LedgerRow> SqlOperatorStorage::Ledger(std::int64_t playerId, int limit) {
  auto c = db_.Read();
  auto r = c->Query(
      "SELECT id, kind, detail, amount, day, created_at FROM ledger WHERE player_id = ?1 ORDER BY id DESC LIMIT ?2",
      {playerId, limit});
  std::vector<LedgerRow> out;
  while (r.Next()) out.push_back({r.Int(0), r.Text(1), r.Text(2), r.Int(3), r.Int(4), r.Int(5)});
  return out;
}

std::vector<PassRow> SqlOperatorStorage::PassesOfDay(DayNumber day) {
  auto c = db_.Read();
  auto r = c->Query("SELECT player_id, count FROM passes WHERE day = ?1 ORDER BY count DESC, player_id", {day});
  std::vector<PassRow> out;
  while (r.Next()) out.push_back({r.Int(0), static_cast<int>(r.Int(1))});
  return out;
}

// Oldest first and without a limit; the index on status and id serves both the condition and the
// order.
std::vector<PendingWithdrawal> SqlOperatorStorage::PendingWithdrawals() {
  auto c = db_.Read();
  auto r = c->Query(
      "SELECT id, player_id, code, amount, created_at FROM withdrawals WHERE status = 'pending' ORDER BY id", {});
  std::vector<PendingWithdrawal> out;
  while (r.Next()) out.push_back({r.Int(0), r.Int(1), r.Text(2), r.Int(3), r.Int(4)});
  return out;
}

// False when the withdrawal is unknown or no longer pending, so a repeated click changes nothing.
// The ledger is left alone because the amount went out of it at the request.
bool SqlOperatorStorage::MarkWithdrawalPaid(std::int64_t withdrawalId) {
  return db_.Write()->Run("UPDATE withdrawals SET status = 'paid' WHERE id = ?1 AND status = 'pending'",
                          {withdrawalId}) == 1;
}

// Gives the amount back as a new ledger row instead of deleting the old one, so both movements
// stay in the history. True only when this call did the refusal.
bool SqlOperatorStorage::RefuseWithdrawal(std::int64_t withdrawalId, DayNumber day, UnixSeconds now) {
  auto c = db_.Write();
  c->Begin(SqlTransaction::Write);
  // Under the player's lock, like every other money movement of that player.
  const std::int64_t player = c->Scalar("SELECT player_id FROM withdrawals WHERE id = ?1", {withdrawalId});
  if (!player) return false;
  // The player had to be read before the lock, as the lock needs the id. The status is not relied
  // on until the update below tests it.
  c->LockPlayer(player);
  Money amount = 0;
  {
    // Testing and changing the status in one statement means a withdrawal is refunded once at
    // most, and not after it was paid. The block ends the cursor's life before the session runs
    // the next statement.
    auto r = c->Query("UPDATE withdrawals SET status = 'refused' WHERE id = ?1 AND status = 'pending' RETURNING amount",
                      {withdrawalId});
    if (!r.Next()) return false;
    amount = r.Int(0);
  }
  // Totals leaves refunds out of the earned sum by the literal 'refund', so REFUND_KIND and that
  // query have to be kept in step.
  c->Run("INSERT INTO ledger(player_id, kind, detail, amount, day, created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
         {player, REFUND_KIND, "withdrawal " + std::to_string(withdrawalId), amount, day, now});
  c->Commit();
  return true;
}

}  // namespace backend
