/*
 * Holds the SQL that builds the server's tables, as steps for SQLite and PostgreSQL, and hands out
 * the list for one dialect. Each step is a string of one or more statements that builds on the
 * tables of the steps before it, so they have to run in order: proven_merges, for example, refers
 * to the ledger of step 1 and gets a further column in step 4. Table and column names are the same
 * in both dialects because the storage's queries are written once for both. Steps that need no
 * dialect's own types are shared by the two lists.
 */
#include "backend/schema.h"

namespace backend {

namespace {

// 1: players, their sessions and replay window, saved progress, passes and the ledger of money.
const char* const SQLITE_1 = R"SQL(
CREATE TABLE players(
  id INTEGER PRIMARY KEY,
  identity_hash TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL);
CREATE TABLE sessions(
  token_hash TEXT PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  signing_text TEXT NOT NULL,
  issued_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL);
CREATE INDEX sessions_by_player ON sessions(player_id);
CREATE TABLE nonces(
  player_id INTEGER NOT NULL,
  nonce TEXT NOT NULL,
  ts INTEGER NOT NULL,
  seen_at INTEGER NOT NULL,
  PRIMARY KEY(player_id, nonce, ts)) WITHOUT ROWID;
CREATE INDEX nonces_by_age ON nonces(seen_at);
CREATE TABLE slots(
  player_id INTEGER NOT NULL REFERENCES players(id),
  slot INTEGER NOT NULL,
  content TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY(player_id, slot)) WITHOUT ROWID;
CREATE TABLE attribution(
  player_id INTEGER PRIMARY KEY REFERENCES players(id),
  adid TEXT NOT NULL,
  type TEXT NOT NULL,
  updated_at INTEGER NOT NULL);
CREATE TABLE passes(
  player_id INTEGER NOT NULL REFERENCES players(id),
  day INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY(player_id, day)) WITHOUT ROWID;
CREATE TABLE eightieth_days(
  player_id INTEGER NOT NULL REFERENCES players(id),
  day INTEGER NOT NULL,
  PRIMARY KEY(player_id, day)) WITHOUT ROWID;
CREATE TABLE ledger(
  id INTEGER PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  kind TEXT NOT NULL,
  detail TEXT NOT NULL,
  amount INTEGER NOT NULL,
  day INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE INDEX ledger_by_kind ON ledger(player_id, kind, day);
CREATE TABLE withdrawals(
  id INTEGER PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  code TEXT NOT NULL,
  amount INTEGER NOT NULL,
  status TEXT NOT NULL,
  ledger_id INTEGER NOT NULL REFERENCES ledger(id),
  created_at INTEGER NOT NULL);
CREATE INDEX withdrawals_by_player ON withdrawals(player_id, id);
)SQL";

// The same tables as SQLITE_1 in PostgreSQL's types. Its INTEGER has 32 bits, while SQLite's holds
// up to 64, so ids, times, days and money are BIGINT here; slot and count stay small and keep
// INTEGER. SQLite numbers an INTEGER PRIMARY KEY by itself, whereas PostgreSQL needs the identity
// clause, and with ALWAYS it refuses an insert that names its own id. WITHOUT ROWID exists only in
// SQLite. The key of nonces is what turns a repeated nonce into a conflict, and the unique
// identity_hash keeps one player per identity.
const char* const POSTGRES_1 = R"SQL(
CREATE TABLE players(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  identity_hash TEXT NOT NULL UNIQUE,
  created_at BIGINT NOT NULL);
CREATE TABLE sessions(
  token_hash TEXT PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players(id),
  signing_text TEXT NOT NULL,
  issued_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL);
CREATE INDEX sessions_by_player ON sessions(player_id);
CREATE TABLE nonces(
  player_id BIGINT NOT NULL,
  nonce TEXT NOT NULL,
  ts BIGINT NOT NULL,
  seen_at BIGINT NOT NULL,
  PRIMARY KEY(player_id, nonce, ts));
CREATE INDEX nonces_by_age ON nonces(seen_at);
CREATE TABLE slots(
  player_id BIGINT NOT NULL REFERENCES players(id),
  slot INTEGER NOT NULL,
  content TEXT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY(player_id, slot));
CREATE TABLE attribution(
  player_id BIGINT PRIMARY KEY REFERENCES players(id),
  adid TEXT NOT NULL,
  type TEXT NOT NULL,
  updated_at BIGINT NOT NULL);
CREATE TABLE passes(
  player_id BIGINT NOT NULL REFERENCES players(id),
  day BIGINT NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY(player_id, day));
CREATE TABLE eightieth_days(
  player_id BIGINT NOT NULL REFERENCES players(id),
  day BIGINT NOT NULL,
  PRIMARY KEY(player_id, day));
CREATE TABLE ledger(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players(id),
  kind TEXT NOT NULL,
  detail TEXT NOT NULL,
  amount BIGINT NOT NULL,
  day BIGINT NOT NULL,
  created_at BIGINT NOT NULL);
CREATE INDEX ledger_by_kind ON ledger(player_id, kind, day);
CREATE TABLE withdrawals(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players(id),
  code TEXT NOT NULL,
  amount BIGINT NOT NULL,
  status TEXT NOT NULL,
  ledger_id BIGINT NOT NULL REFERENCES ledger(id),
  created_at BIGINT NOT NULL);
CREATE INDEX withdrawals_by_player ON withdrawals(player_id, id);
)SQL";

// 2: the pending withdrawals found without reading every withdrawal ever made (the console's list).
const char* const BOTH_2 = "CREATE INDEX withdrawals_by_status ON withdrawals(status, id);";

// 3: game tickets and the big merges their replay proofs confirmed (docs/proof.md); a merge's
// ledger_id is the pass reward that spent it.
const char* const SQLITE_3 = R"SQL(
CREATE TABLE replay_tickets(
  id TEXT PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  seed INTEGER NOT NULL,
  issued_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  proven_frames INTEGER NOT NULL DEFAULT 0,
  proven_digest TEXT NOT NULL DEFAULT '');
CREATE INDEX replay_tickets_by_player ON replay_tickets(player_id);
CREATE TABLE proven_merges(
  id INTEGER PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  ticket_id TEXT NOT NULL REFERENCES replay_tickets(id),
  frame INTEGER NOT NULL,
  proven_at INTEGER NOT NULL,
  ledger_id INTEGER REFERENCES ledger(id),
  UNIQUE(ticket_id, frame));
CREATE INDEX proven_merges_unspent ON proven_merges(player_id, ledger_id);
)SQL";

// The seed is a signed BIGINT, so the storage casts its unsigned 64-bit seed on the way in and
// out. The defaults of proven_frames and proven_digest describe a ticket with nothing proven yet,
// which lets a new ticket be inserted without naming them. UNIQUE(ticket_id, frame) is more than a
// safeguard: RecordProof names these two columns in its ON CONFLICT, and PostgreSQL rejects such a
// statement when no matching unique index exists. A NULL ledger_id marks a merge that is still
// unspent.
const char* const POSTGRES_3 = R"SQL(
CREATE TABLE replay_tickets(
  id TEXT PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players(id),
  seed BIGINT NOT NULL,
  issued_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  proven_frames INTEGER NOT NULL DEFAULT 0,
  proven_digest TEXT NOT NULL DEFAULT '');
CREATE INDEX replay_tickets_by_player ON replay_tickets(player_id);
CREATE TABLE proven_merges(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players(id),
  ticket_id TEXT NOT NULL REFERENCES replay_tickets(id),
  frame INTEGER NOT NULL,
  proven_at BIGINT NOT NULL,
  ledger_id BIGINT REFERENCES ledger(id),
  UNIQUE(ticket_id, frame));
CREATE INDEX proven_merges_unspent ON proven_merges(player_id, ledger_id);
)SQL";

// 4: the reward a video doubled against a proven merge: its ad_ledger_id is the doubled pass
// reward, paid once per merge after the plain one.
const char* const SQLITE_4 = "ALTER TABLE proven_merges ADD COLUMN ad_ledger_id INTEGER REFERENCES ledger(id);";
// The column may be NULL and has no default, so merges recorded before this step read as not yet
// doubled.
const char* const POSTGRES_4 = "ALTER TABLE proven_merges ADD COLUMN ad_ledger_id BIGINT REFERENCES ledger(id);";

// 5: the ad network's confirmations of watched videos; a confirmation's ledger_id is the reward
// that spent it (docs/economy.md).
const char* const SQLITE_5 = R"SQL(
CREATE TABLE ad_confirmations(
  trans_id TEXT PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  placement TEXT NOT NULL,
  made_at INTEGER NOT NULL,
  received_at INTEGER NOT NULL,
  ledger_id INTEGER REFERENCES ledger(id));
CREATE INDEX ad_confirmations_unused ON ad_confirmations(player_id, placement, ledger_id);
)SQL";

// The ad network's trans_id is the key, so a confirmation delivered twice is stored once.
// ledger_id stays NULL until a reward spends the row. The index starts with the three columns that
// the search for an unused confirmation fixes (player, placement, ledger_id IS NULL); the age
// limit and the order by received_at are then worked out on those few rows.
const char* const POSTGRES_5 = R"SQL(
CREATE TABLE ad_confirmations(
  trans_id TEXT PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players(id),
  placement TEXT NOT NULL,
  made_at BIGINT NOT NULL,
  received_at BIGINT NOT NULL,
  ledger_id BIGINT REFERENCES ledger(id));
CREATE INDEX ad_confirmations_unused ON ad_confirmations(player_id, placement, ledger_id);
)SQL";


// 6: replay proofs waiting for a verifier and their verdicts, shared by the servers of one
// PostgreSQL database (backend/proof_queue.h). SQLite gets the table too, unused: one server
// verifies its proofs itself.
const char* const SQLITE_6 = R"SQL(
CREATE TABLE proof_jobs(
  id INTEGER PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  ticket_id TEXT NOT NULL REFERENCES replay_tickets(id),
  seed INTEGER NOT NULL,
  claims TEXT NOT NULL,
  log BLOB NOT NULL,
  before_frames INTEGER NOT NULL,
  before_digest TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  verdict TEXT,
  why TEXT,
  frames INTEGER,
  added INTEGER,
  cpu_seconds REAL,
  finished_at INTEGER);
)SQL";

// A job is inserted without a verdict, and the nullable columns are filled in when it is finished;
// verdict IS NULL therefore means waiting. BYTEA and DOUBLE PRECISION stand for SQLite's BLOB and
// its eight-byte REAL. The two partial indexes split the table by that state: setting a verdict
// moves a job from the first to the second, so the search for waiting jobs does not grow with the
// finished ones. PostgreSQL uses such an index only for a query whose condition implies the
// index's own.
const char* const POSTGRES_6 = R"SQL(
CREATE TABLE proof_jobs(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players(id),
  ticket_id TEXT NOT NULL REFERENCES replay_tickets(id),
  seed BIGINT NOT NULL,
  claims TEXT NOT NULL,
  log BYTEA NOT NULL,
  before_frames INTEGER NOT NULL,
  before_digest TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  verdict TEXT,
  why TEXT,
  frames INTEGER,
  added INTEGER,
  cpu_seconds DOUBLE PRECISION,
  finished_at BIGINT);
CREATE INDEX proof_jobs_waiting ON proof_jobs(id) WHERE verdict IS NULL;
CREATE INDEX proof_jobs_finished ON proof_jobs(finished_at) WHERE verdict IS NOT NULL;
)SQL";

// 7: credits paid once per player (a task stage, the new player's gift) carry their key as the
// detail, marked by once_key; the index keeps a key from being paid twice.
const char* const BOTH_7 = R"SQL(
ALTER TABLE ledger ADD COLUMN once_key INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX ledger_once ON ledger(player_id, kind, detail) WHERE once_key = 1;
)SQL";

}  // namespace

// The index in the array is the version a step starts from: element 0 makes an empty database
// version 1, element 6 takes version 6 to 7. The reference stays good for the life of the process.
const std::array<const char*, SCHEMA_VERSION>& SchemaSteps(SqlDialect dialect) {
  // Both arrays are sized by SCHEMA_VERSION. One step too many does not compile, but one too few
  // does and leaves a null pointer at the end, so raising the version calls for a new entry in
  // each list.
  static const std::array<const char*, SCHEMA_VERSION> sqlite{SQLITE_1, BOTH_2, SQLITE_3, SQLITE_4, SQLITE_5, SQLITE_6, BOTH_7};
  static const std::array<const char*, SCHEMA_VERSION> postgres{POSTGRES_1, BOTH_2, POSTGRES_3, POSTGRES_4, POSTGRES_5, POSTGRES_6, BOTH_7};
  return dialect == SqlDialect::Sqlite ? sqlite : postgres;
}

}  // namespace backend
