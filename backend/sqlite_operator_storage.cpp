/*
 * Lists players, ledger rows, passes and pending withdrawals for an operator, and settles
 * withdrawals as paid or refused. The storage owns one connection, and its methods take mutex_
 * before using it, then prepare a Query, bind its values and copy the rows out. A withdrawal
 * leaves the pending state through an UPDATE that itself checks for 'pending', so it is settled
 * once even when two calls compete. Refusing also gives the money back through a ledger row in the
 * same transaction. Open reports failure through its error string, while later failures throw.
 */
#include "backend/sqlite_operator_storage.h"

#include <sqlite3.h>

#include "backend/sqlite_storage.h"

#include <stdexcept>

namespace backend {

namespace {

// One statement with its values bound; finalised when it goes away.
class Query {
 public:
  // When preparing fails, SQLite leaves s_ null, so throwing here, where the destructor will not
  // run, leaks no statement.
  Query(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) Fail("prepare");
  }
  ~Query() { sqlite3_finalize(s_); }
  Query& Bind(int i, std::int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Query& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be gone before Step
    // runs.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  bool Step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail("step");
  }
  std::int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
  std::string Text(int col) {
    // A NULL column gives a null pointer and becomes an empty string. The length is asked for
    // after the text, because the text call may convert the value and change its size in bytes.
    const unsigned char* p = sqlite3_column_text(s_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s_, col)))
             : std::string();
  }

 private:
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("operator storage: ") + what + ": " + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("operator storage: ") + sqlite3_errmsg(db));
}

}  // namespace

std::unique_ptr<SqliteOperatorStorage> SqliteOperatorStorage::Open(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
  // NOMUTEX leaves the connection without SQLite's own lock, which is why the methods need mutex_.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    *error = std::string("cannot open database for the operator console: ") + (db ? sqlite3_errmsg(db) : "out of memory");
    // SQLite usually hands back a connection even when opening fails, and it must still be closed;
    // the message is copied out before that.
    sqlite3_close(db);
    return nullptr;
  }
  WaitWhileBusy(db);
  return std::unique_ptr<SqliteOperatorStorage>(new SqliteOperatorStorage(db));
}

SqliteOperatorStorage::~SqliteOperatorStorage() { sqlite3_close(db_); }

std::vector<PlayerRow> SqliteOperatorStorage::Players(std::optional<std::int64_t> id, int limit) {
  std::lock_guard lock(mutex_);
  // With an id, ?1 is that id and limit plays no part; without one, ?1 is the limit and the newest
  // players come first. The balance is the sum of the player's ledger rows, 0 when there are none.
  Query q(db_, id ? "SELECT p.id, COALESCE((SELECT SUM(amount) FROM ledger l WHERE l.player_id = p.id), 0), p.created_at "
                    "FROM players p WHERE p.id = ?1"
                  : "SELECT p.id, COALESCE((SELECT SUM(amount) FROM ledger l WHERE l.player_id = p.id), 0), p.created_at "
                    "FROM players p ORDER BY p.id DESC LIMIT ?1");
  q.Bind(1, id ? *id : limit);
  std::vector<PlayerRow> out;
  while (q.Step()) out.push_back({q.Int(0), q.Int(1), q.Int(2)});
  return out;
}

std::vector<LedgerRow> SqliteOperatorStorage::Ledger(std::int64_t playerId, int limit) {
  std::lock_guard lock(mutex_);
  Query q(db_, "SELECT id, kind, detail, amount, day, created_at FROM ledger WHERE player_id = ?1 ORDER BY id DESC LIMIT ?2");
  q.Bind(1, playerId).Bind(2, limit);
  std::vector<LedgerRow> out;
  while (q.Step()) out.push_back({q.Int(0), q.Text(1), q.Text(2), q.Int(3), q.Int(4), q.Int(5)});
  return out;
}

std::vector<PassRow> SqliteOperatorStorage::PassesOfDay(DayNumber day) {
  std::lock_guard lock(mutex_);
  Query q(db_, "SELECT player_id, count FROM passes WHERE day = ?1 ORDER BY count DESC, player_id");
  q.Bind(1, day);
  std::vector<PassRow> out;
  while (q.Step()) out.push_back({q.Int(0), static_cast<int>(q.Int(1))});
  return out;
}

std::vector<PendingWithdrawal> SqliteOperatorStorage::PendingWithdrawals() {
  std::lock_guard lock(mutex_);
  // Oldest first; the index on (status, id) yields this order without a sort.
  Query q(db_, "SELECT id, player_id, code, amount, created_at FROM withdrawals WHERE status = 'pending' ORDER BY id");
  std::vector<PendingWithdrawal> out;
  while (q.Step()) out.push_back({q.Int(0), q.Int(1), q.Text(2), q.Int(3), q.Int(4)});
  return out;
}

// False when the id is unknown or the withdrawal was already paid or refused.
bool SqliteOperatorStorage::MarkWithdrawalPaid(std::int64_t withdrawalId) {
  std::lock_guard lock(mutex_);
  Query q(db_, "UPDATE withdrawals SET status = 'paid' WHERE id = ?1 AND status = 'pending'");
  q.Bind(1, withdrawalId).Step();
  return sqlite3_changes(db_) == 1;
}

bool SqliteOperatorStorage::RefuseWithdrawal(std::int64_t withdrawalId, DayNumber day, UnixSeconds now) {
  std::lock_guard lock(mutex_);
  // Takes the write lock at once and stands outside the try block, so a BEGIN that fails is not
  // followed by a ROLLBACK.
  Exec(db_, "BEGIN IMMEDIATE");
  try {
    std::int64_t player = 0;
    Money amount = 0;
    {
      Query q(db_, "UPDATE withdrawals SET status = 'refused' WHERE id = ?1 AND status = 'pending' RETURNING player_id, amount");
      q.Bind(1, withdrawalId);
      if (!q.Step()) {
        // Nothing was pending under this id. The transaction must still be ended, or the next
        // BEGIN on this connection would fail.
        Exec(db_, "ROLLBACK");
        return false;
      }
      player = q.Int(0);
      amount = q.Int(1);
      // Runs the UPDATE to its end, and the block then finalises it: SQLite refuses to commit
      // while a writing statement is unfinished.
      while (q.Step()) {
      }
    }
    // The withdrawal stays in the ledger as a negative row and this adds the opposite one: -500
    // and +500 leave the balance as it was before.
    Query l(db_, "INSERT INTO ledger(player_id, kind, detail, amount, day, created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    l.Bind(1, player).Bind(2, std::string(REFUND_KIND)).Bind(3, "withdrawal " + std::to_string(withdrawalId));
    l.Bind(4, amount).Bind(5, day).Bind(6, now).Step();
    Exec(db_, "COMMIT");
    return true;
  } catch (...) {
    // Called directly and not through Exec, so that a failing rollback cannot replace the
    // exception being passed on.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace backend
