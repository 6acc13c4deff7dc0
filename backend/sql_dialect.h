// The small layer under the game server's storage: what SQLite and PostgreSQL do differently,
// behind one shape, so that each storage operation is written once (backend/sql_storage.cpp).
//
// - Placeholders: statements are written with ?1, ?2 ...; PostgreSQL's connection turns them
//   into $1, $2 ... when it prepares a statement.
// - Values: a bound value is a whole number or a text (SqlValue); SQLite binds it with its
//   type, PostgreSQL sends it as text and lets the statement give it its type.
// - Upsert and returning ids: INSERT ... ON CONFLICT ... DO UPDATE/DO NOTHING and RETURNING,
//   which both databases take as written (SQLite since 3.35).
// - Transactions: Begin(Write) makes the call's changes one unit and serialises it with every
//   other writer of the same player (SQLite: BEGIN IMMEDIATE holds the file's write lock;
//   PostgreSQL: BEGIN, then LockPlayer takes the player's row). Begin(Snapshot) gives several
//   reads one state of the database.
// - Connections: a database hands out a session for one call: Write() for a call that changes
//   something, Read() for one that only reads (SQLite: the thread's own reading connection
//   beside the one writer; PostgreSQL: any connection of the pool).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace backend {

// A value bound to a placeholder. Texts are only viewed: a statement copies them before it
// returns, so a temporary lives long enough.
using SqlValue = std::variant<std::int64_t, std::string_view>;
using SqlValues = std::initializer_list<SqlValue>;

// The rows a statement answered, read one at a time. A NULL reads as 0 or "".
class SqlCursor {
 public:
  virtual ~SqlCursor() = default;
  // Moves to the next row; false when there is none left.
  virtual bool Next() = 0;
  virtual std::int64_t Int(int col) = 0;
  virtual std::string Text(int col) = 0;
};

class SqlRows {
 public:
  explicit SqlRows(std::unique_ptr<SqlCursor> c) : c_(std::move(c)) {}
  bool Next() { return c_->Next(); }
  std::int64_t Int(int col) { return c_->Int(col); }
  std::string Text(int col) { return c_->Text(col); }

 private:
  std::unique_ptr<SqlCursor> c_;
};

enum class SqlTransaction {
  Write,     // changes that go together, serialised with the other writers
  Snapshot,  // reads that see one state of the database
};

// One connection held for one storage call. A transaction begun and not committed when the
// session ends (an exception, an early return that refuses the call) is rolled back.
class SqlSession {
 public:
  virtual ~SqlSession() = default;
  // Runs a statement and hands back its rows (statements are prepared once per connection).
  virtual SqlRows Query(const char* sql, SqlValues values) = 0;
  // Runs a statement that changes rows to its end; how many rows it inserted, changed or removed.
  virtual std::int64_t Run(const char* sql, SqlValues values) = 0;
  virtual void Begin(SqlTransaction kind) = 0;
  virtual void Commit() = 0;
  // Inside a write transaction: no other call changes this player's money, counters or
  // sessions until it ends.
  virtual void LockPlayer(std::int64_t playerId) = 0;

  // The first column of the first row; 0 when there is no row.
  std::int64_t Scalar(const char* sql, SqlValues values) {
    SqlRows r = Query(sql, values);
    return r.Next() ? r.Int(0) : 0;
  }
  // True when the statement answers at least one row.
  bool Any(const char* sql, SqlValues values) { return Query(sql, values).Next(); }
};

using SqlSessionPtr = std::unique_ptr<SqlSession>;

// Where the sessions come from. Safe to use from several request threads at once.
class SqlDatabase {
 public:
  virtual ~SqlDatabase() = default;
  virtual SqlSessionPtr Write() = 0;
  virtual SqlSessionPtr Read() = 0;
};

}  // namespace backend
