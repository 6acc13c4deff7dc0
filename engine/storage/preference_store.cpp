#include "engine/storage/preference_store.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include "engine/core/debug.h"
#include "engine/platform/application.h"
#include "engine/storage/install_key.h"
#include "engine/storage/prefs_cipher.h"

namespace engine {

namespace {

constexpr const char* FILE_NAME = "prefs.sqlite";
enum Kind { KIND_INT = 0, KIND_FLOAT = 1, KIND_STRING = 2 };

struct Store {
  sqlite3* db = nullptr;
  std::string path;  // of the open file
  std::optional<PrefsKey> key;
  bool keyTried = false;
};
Store g_store;

bool Exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

bool IsCorruption(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A file that reads but takes no writes: opened read-only, or with a schema
// (triggers, constraints, a view of our name) that refuses our statements.
// Such a file is set aside like a damaged one, its readable values copied over.
bool IsUnwritable(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_READONLY || primary == SQLITE_ERROR || primary == SQLITE_CONSTRAINT ||
         primary == SQLITE_MISMATCH;
}

void OwnerOnly(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::string p = path + suffix;
    if (Exists(p)) ::chmod(p.c_str(), S_IRUSR | S_IWUSR);
  }
}

void CloseDb() {
  if (g_store.db) sqlite3_close_v2(g_store.db);
  g_store.db = nullptr;
  g_store.path.clear();
  if (g_store.key) OPENSSL_cleanse(g_store.key->data(), g_store.key->size());
  g_store.key.reset();
  g_store.keyTried = false;
}

// Opens `path` and makes sure it is a preference file we can use. Returns the
// SQLite code of the first failure (SQLITE_OK when usable); `db` is left open
// only on success.
int OpenFile(const std::string& path, sqlite3*& db) {
  db = nullptr;
  // Made owner-only before SQLite sees it: the journal files take the database's mode.
  if (!Exists(path)) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) ::close(fd);
  }
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                           nullptr);
  auto fail = [&](int code) {
    sqlite3_close_v2(db);
    db = nullptr;
    return code;
  };
  if (rc != SQLITE_OK) return fail(rc);
  // SQLite falls back to reading when the file cannot be written.
  if (sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 250);
  // Checked before anything is written, so a damaged or foreign file is set
  // aside exactly as it was found.
  bool healthy = false;
  rc = sqlite3_exec(
      db, "PRAGMA quick_check;",
      [](void* ok, int, char** values, char**) {
        *static_cast<bool*>(ok) = values[0] && std::string(values[0]) == "ok";
        return 0;
      },
      &healthy, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  if (!healthy) return fail(SQLITE_CORRUPT);
  // A file with tables of our names but another shape is no use either.
  struct Shape {
    const char* table;
    const char* probe;
  };
  for (const Shape& t : {Shape{"prefs", "SELECT key, kind, value FROM prefs LIMIT 0"},
                         Shape{"protected_prefs", "SELECT key, value FROM protected_prefs LIMIT 0"}}) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &st, nullptr);
    if (rc == SQLITE_OK) sqlite3_bind_text(st, 1, t.table, -1, SQLITE_STATIC);
    int step = rc == SQLITE_OK ? sqlite3_step(st) : rc;
    sqlite3_finalize(st);
    if (step != SQLITE_ROW && step != SQLITE_DONE) return fail(step);
    if (step == SQLITE_ROW && sqlite3_exec(db, t.probe, nullptr, nullptr, nullptr) != SQLITE_OK)
      return fail(SQLITE_CORRUPT);
  }
  // WAL with FULL sync: every committed write is on disk when the call returns.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
      "CREATE TABLE IF NOT EXISTS protected_prefs(key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);";
  if ((rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  // A trial write of each kind, undone: a file that checks out but refuses
  // writes must not pass for a usable store.
  const char* probe =
      "SAVEPOINT probe;"
      "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES('', 2, x'00');"
      "INSERT OR REPLACE INTO protected_prefs(key, value) VALUES('', x'00');"
      "ROLLBACK TO probe;"
      "RELEASE probe;";
  if ((rc = sqlite3_exec(db, probe, nullptr, nullptr, nullptr)) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return fail(rc);
  }
  OwnerOnly(path);
  return SQLITE_OK;
}

// Moves a damaged file (and its journal files) aside as "<path>.corrupt", or
// "<path>.corrupt.2", ... when earlier copies are there: none is overwritten.
// Returns the new name, or "" when the file could not be moved.
std::string SetAside(const std::string& path) {
  std::string to = path + ".corrupt";
  for (int n = 2; Exists(to) || Exists(to + "-wal") || Exists(to + "-shm"); ++n) to = path + ".corrupt." + std::to_string(n);
  if (std::rename(path.c_str(), to.c_str()) != 0) return {};
  if (Exists(path + "-wal")) std::rename((path + "-wal").c_str(), (to + "-wal").c_str());
  if (Exists(path + "-shm")) std::rename((path + "-shm").c_str(), (to + "-shm").c_str());
  return to;
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Copies every row of `table` that can still be read from `old` into `db`
// (rows already there are kept). Damaged pages end a plain scan early, so the
// rows are read twice: in rowid order, skipping ahead past a rowid that does
// not read, and through the key index, each key's row looked up on its own.
// Returns the rows copied.
int SalvageTable(sqlite3* old, sqlite3* db, const char* table, const char* columns, int count) {
  const std::string cols = columns;
  const std::string insert = std::string("INSERT OR IGNORE INTO ") + table + "(" + cols + ") VALUES(" +
                             (count == 3 ? "?1, ?2, ?3" : "?1, ?2") + ")";
  sqlite3_stmt* out = nullptr;
  if (sqlite3_prepare_v2(db, insert.c_str(), -1, &out, nullptr) != SQLITE_OK) {
    sqlite3_finalize(out);
    return 0;
  }
  int copied = 0;
  // `in`'s result columns from `first` on are the row's columns.
  auto copy = [&](sqlite3_stmt* in, int first) {
    for (int i = 0; i < count; ++i) sqlite3_bind_value(out, i + 1, sqlite3_column_value(in, first + i));
    if (sqlite3_step(out) == SQLITE_DONE && sqlite3_changes(db) > 0) ++copied;
    sqlite3_reset(out);
  };
  // In rowid order: after a failure, start again past the rowid that failed (a row a try for
  // the first few hundred, then ever wider jumps).
  const std::string byRowid = "SELECT rowid, " + cols + " FROM " + table + " WHERE rowid > ?1 ORDER BY rowid";
  sqlite3_int64 after = std::numeric_limits<sqlite3_int64>::min();
  sqlite3_int64 jump = 1;
  for (int failures = 0; failures < 320;) {
    sqlite3_stmt* in = nullptr;
    if (sqlite3_prepare_v2(old, byRowid.c_str(), -1, &in, nullptr) != SQLITE_OK) {
      sqlite3_finalize(in);
      break;
    }
    sqlite3_bind_int64(in, 1, after);
    int rc;
    while ((rc = sqlite3_step(in)) == SQLITE_ROW) {
      after = sqlite3_column_int64(in, 0);
      copy(in, 1);
    }
    sqlite3_finalize(in);
    if (rc == SQLITE_DONE) break;
    if (after == std::numeric_limits<sqlite3_int64>::min()) after = 0;
    if (after > std::numeric_limits<sqlite3_int64>::max() - jump) break;
    after += jump;
    if (++failures > 256) jump *= 2;
  }
  // Through the key index, which may lie on pages the damage spared.
  const std::string keys = std::string("SELECT key FROM ") + table + " ORDER BY key";
  const std::string byKey = "SELECT " + cols + " FROM " + table + " WHERE key = ?1";
  sqlite3_stmt* k = nullptr;
  sqlite3_stmt* row = nullptr;
  if (sqlite3_prepare_v2(old, keys.c_str(), -1, &k, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(old, byKey.c_str(), -1, &row, nullptr) == SQLITE_OK) {
    while (sqlite3_step(k) == SQLITE_ROW) {
      sqlite3_bind_value(row, 1, sqlite3_column_value(k, 0));
      if (sqlite3_step(row) == SQLITE_ROW) copy(row, 0);
      sqlite3_reset(row);
    }
  }
  sqlite3_finalize(k);
  sqlite3_finalize(row);
  sqlite3_finalize(out);
  return copied;
}

// Copies what can still be read from a file set aside into the new store;
// rows that do not read are left behind. The old file is only read.
void Salvage(sqlite3* db, const std::string& from) {
  sqlite3* old = nullptr;
  if (sqlite3_open_v2(from.c_str(), &old, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(old);
    return;
  }
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  int rows = SalvageTable(old, db, "prefs", "key, kind, value", 3) +
             SalvageTable(old, db, "protected_prefs", "key, value", 2);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(old);
  Debug::Log("STORAGE: " + std::to_string(rows) + " values read from " + BaseName(from) + " were kept");
}

// Sets `path` aside after `rc` showed it damaged or unwritable and opens a
// new file in its place; the values that still read are carried over.
int Replace(const std::string& path, int rc, sqlite3*& db) {
  std::string kept = SetAside(path);
  if (kept.empty()) {
    Debug::LogError("STORAGE: the preference file " + path + " is unusable (" + sqlite3_errstr(rc) +
                    ") and cannot be moved aside");
    return rc;
  }
  bool damaged = IsCorruption(rc);
  Debug::LogWarning("STORAGE: the preference file " + path + (damaged ? " is damaged (" : " refuses writes (") +
                    sqlite3_errstr(rc) + "); kept it as " + BaseName(kept) + " and started a new one");
  int again = OpenFile(path, db);
  if (again == SQLITE_OK) Salvage(db, kept);
  return again;
}

bool OpenStore() {
  CloseDb();
  const std::string& dir = Application::persistentDataPath();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string path = dir + "/" + FILE_NAME;
  // A missing file with a key beside it means an earlier install lost its
  // preferences; a first start has neither and needs no warning.
  if (!Exists(path) && Exists(dir + "/" + InstallKey::FILE_NAME))
    Debug::LogWarning("STORAGE: the preference file " + path + " was missing; started a new one");
  sqlite3* db = nullptr;
  int rc = OpenFile(path, db);
  if (IsCorruption(rc) || IsUnwritable(rc)) rc = Replace(path, rc, db);
  if (rc != SQLITE_OK) {
    Debug::LogError("STORAGE: cannot open the preference file " + path + ": " + sqlite3_errstr(rc));
    return false;
  }
  g_store.db = db;
  g_store.path = path;
  // Made with the store, so a later start can tell a lost file from a first one.
  g_store.keyTried = true;
  g_store.key = InstallKey::LoadOrCreate(dir + "/" + InstallKey::FILE_NAME);
  return true;
}

sqlite3* Db() {
  if (g_store.db) {
    std::string want = Application::persistentDataPath() + "/" + FILE_NAME;
    if (want != g_store.path) {
      CloseDb();
    } else if (!Exists(g_store.path)) {
      Debug::LogWarning("STORAGE: the preference file " + g_store.path + " was removed while in use; started a new one");
      CloseDb();
      // The key file is still there, so OpenStore would warn a second time.
      std::remove((want + "-wal").c_str());
      std::remove((want + "-shm").c_str());
      sqlite3* db = nullptr;
      if (OpenFile(want, db) == SQLITE_OK) {
        g_store.db = db;
        g_store.path = want;
      }
      return g_store.db;
    }
  }
  if (!g_store.db) OpenStore();
  return g_store.db;
}

const PrefsKey* Key() {
  if (!Db()) return nullptr;
  if (!g_store.keyTried) {
    g_store.keyTried = true;
    g_store.key = InstallKey::LoadOrCreate(Application::persistentDataPath() + "/" + InstallKey::FILE_NAME);
  }
  return g_store.key ? &*g_store.key : nullptr;
}

using Binder = std::function<void(sqlite3_stmt*)>;
using RowReader = std::function<void(sqlite3_stmt*)>;

// Runs one parameterised statement; `onRow` sees each result row. A file that
// turns out damaged mid-run is set aside and the statement runs once more on
// a fresh file. `what` names the operation for the log (never a value).
bool Run(const char* sql, const Binder& bind, const RowReader& onRow, const std::string& what) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    sqlite3* db = Db();
    if (!db) return false;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      if (bind) bind(st);
      while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        if (onRow) onRow(st);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) return true;
    if ((IsCorruption(rc) || IsUnwritable(rc)) && attempt == 0) {
      std::string path = g_store.path;
      CloseDb();
      sqlite3* fresh = nullptr;
      if (Replace(path, rc, fresh) == SQLITE_OK) {
        g_store.db = fresh;
        g_store.path = path;
      }
      continue;
    }
    Debug::LogError("STORAGE: could not " + what + ": " + sqlite3_errstr(rc));
    return false;
  }
  return false;
}

void BindKey(sqlite3_stmt* st, const std::string& key) {
  sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
}

bool Put(const std::string& key, Kind kind, const std::function<void(sqlite3_stmt*, int)>& bindValue) {
  return Run("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)",
      [&](sqlite3_stmt* st) {
        BindKey(st, key);
        sqlite3_bind_int(st, 2, kind);
        bindValue(st, 3);
      },
      nullptr, "save \"" + key + "\"");
}

// Reads the stored value of `key` when it has `kind` and the column type
// `type`; a stored row of another kind reads as absent, a malformed one too
// (with a warning).
bool Fetch(const std::string& key, Kind kind, int type, const RowReader& read) {
  bool found = false;
  Run("SELECT kind, value FROM prefs WHERE key = ?1", [&](sqlite3_stmt* st) { BindKey(st, key); },
      [&](sqlite3_stmt* st) {
        if (sqlite3_column_int(st, 0) != kind) return;
        if (sqlite3_column_type(st, 1) != type) {
          Debug::LogWarning("STORAGE: the stored value of \"" + key + "\" is malformed; using the default");
          return;
        }
        read(st);
        found = true;
      },
      "read \"" + key + "\"");
  return found;
}

std::string ColumnBytes(sqlite3_stmt* st, int col) {
  const void* p = sqlite3_column_blob(st, col);
  int n = sqlite3_column_bytes(st, col);
  return p ? std::string(static_cast<const char*>(p), size_t(n)) : std::string();
}

std::optional<std::string> FetchProtected(const std::string& key) {
  std::optional<std::string> sealed;
  Run("SELECT value FROM protected_prefs WHERE key = ?1", [&](sqlite3_stmt* st) { BindKey(st, key); },
      [&](sqlite3_stmt* st) { sealed = ColumnBytes(st, 0); }, "read protected \"" + key + "\"");
  if (!sealed) return std::nullopt;
  const PrefsKey* k = Key();
  std::optional<std::string> plain = k ? PrefsCipher::Open(*k, key, *sealed) : std::nullopt;
  OPENSSL_cleanse(sealed->data(), sealed->size());
  if (!plain) Debug::LogWarning("STORAGE: the protected value of \"" + key + "\" cannot be decrypted; treated as absent");
  return plain;
}

}  // namespace

bool PreferenceStore::SetInt(const std::string& key, int value) {
  return Put(key, KIND_INT, [&](sqlite3_stmt* st, int i) { sqlite3_bind_int64(st, i, value); });
}

int PreferenceStore::GetInt(const std::string& key, int defaultValue) {
  sqlite3_int64 v = 0;
  if (!Fetch(key, KIND_INT, SQLITE_INTEGER, [&](sqlite3_stmt* st) { v = sqlite3_column_int64(st, 1); }))
    return defaultValue;
  if (v < INT_MIN || v > INT_MAX) {
    Debug::LogWarning("STORAGE: the stored value of \"" + key + "\" is out of range; using the default");
    return defaultValue;
  }
  return int(v);
}

bool PreferenceStore::SetFloat(const std::string& key, float value) {
  return Put(key, KIND_FLOAT, [&](sqlite3_stmt* st, int i) { sqlite3_bind_double(st, i, double(value)); });
}

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) {
  double v = 0;
  if (!Fetch(key, KIND_FLOAT, SQLITE_FLOAT, [&](sqlite3_stmt* st) { v = sqlite3_column_double(st, 1); }))
    return defaultValue;
  return float(v);
}

bool PreferenceStore::SetString(const std::string& key, const std::string& value) {
  // Stored as a blob so any bytes (invalid UTF-8, NULs) come back unchanged.
  return Put(key, KIND_STRING,
      [&](sqlite3_stmt* st, int i) { sqlite3_bind_blob(st, i, value.data(), int(value.size()), SQLITE_TRANSIENT); });
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) {
  std::string v;
  if (!Fetch(key, KIND_STRING, SQLITE_BLOB, [&](sqlite3_stmt* st) { v = ColumnBytes(st, 1); })) return defaultValue;
  return v;
}

bool PreferenceStore::HasKey(const std::string& key) {
  bool found = false;
  Run("SELECT 1 FROM prefs WHERE key = ?1", [&](sqlite3_stmt* st) { BindKey(st, key); },
      [&](sqlite3_stmt*) { found = true; }, "look up \"" + key + "\"");
  return found;
}

bool PreferenceStore::DeleteKey(const std::string& key) {
  return Run("DELETE FROM prefs WHERE key = ?1", [&](sqlite3_stmt* st) { BindKey(st, key); }, nullptr,
      "delete \"" + key + "\"");
}

bool PreferenceStore::DeleteAll() {
  bool plain = Run("DELETE FROM prefs", nullptr, nullptr, "delete all preferences");
  return Run("DELETE FROM protected_prefs", nullptr, nullptr, "delete all protected preferences") && plain;
}

void PreferenceStore::Save() { Db(); }

bool PreferenceStore::SetProtectedString(const std::string& key, const std::string& value) {
  const PrefsKey* k = Key();
  if (!k) {
    Debug::LogError("STORAGE: no install key; the protected value of \"" + key + "\" was not saved");
    return false;
  }
  std::optional<std::string> sealed = PrefsCipher::Seal(*k, key, value);
  if (!sealed) {
    Debug::LogError("STORAGE: the protected value of \"" + key + "\" could not be sealed; not saved");
    return false;
  }
  return Run("INSERT OR REPLACE INTO protected_prefs(key, value) VALUES(?1, ?2)",
      [&](sqlite3_stmt* st) {
        BindKey(st, key);
        sqlite3_bind_blob(st, 2, sealed->data(), int(sealed->size()), SQLITE_TRANSIENT);
      },
      nullptr, "save protected \"" + key + "\"");
}

std::string PreferenceStore::GetProtectedString(const std::string& key, const std::string& defaultValue) {
  std::optional<std::string> v = FetchProtected(key);
  return v ? *v : defaultValue;
}

bool PreferenceStore::HasProtectedKey(const std::string& key) {
  std::optional<std::string> v = FetchProtected(key);
  if (v) OPENSSL_cleanse(v->data(), v->size());
  return v.has_value();
}

bool PreferenceStore::DeleteProtectedKey(const std::string& key) {
  return Run("DELETE FROM protected_prefs WHERE key = ?1", [&](sqlite3_stmt* st) { BindKey(st, key); }, nullptr,
      "delete protected \"" + key + "\"");
}

void PreferenceStore::Close() { CloseDb(); }

bool PreferenceStore::Reopen() { return OpenStore(); }

std::string PreferenceStore::FilePath() { return Application::persistentDataPath() + "/" + FILE_NAME; }

std::string PreferenceStore::KeyFilePath() { return Application::persistentDataPath() + "/" + InstallKey::FILE_NAME; }

}  // namespace engine
