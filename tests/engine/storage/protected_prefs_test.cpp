// The protected area: values are sealed on disk, bound to their key name and
// install key, never logged, and read as absent when they fail to open.
#include <sys/stat.h>

#include "tests/engine/storage/prefs_fixture.h"

namespace {

using engine::PreferenceStore;
using prefstest::PrefsTest;
using testsupport::LogRecorder;
namespace fs = std::filesystem;

// Writes values through the static PreferenceStore calls, then inspects or alters what lies on
// disk and reads them back. The tests that edit the files close the store first, and the next call
// opens it again without an explicit step. A value opens only if its sealed bytes, its key name
// and the 32 bytes in prefs.key all still fit together. When one of them does not, the caller must
// get the default and the log an entry, never a wrong value.
const std::string SECRET = "Bearer-eyJhbGciOiJIUzI1NiJ9.secret-token";
const std::string SIGNING_KEY = "c2lnbmluZy1rZXktdmFsdWU=";

mode_t Mode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Reads the raw bytes twice: with the store open, when recent writes may still sit in the journal,
// and after Close(). The second pass closes a store that is already closed, and the reads after
// the loop open it again.
TEST_F(PrefsTest, ProtectedValuesNeverReachTheFileInClear) {
  PreferenceStore::SetProtectedString("WXToken", SECRET);
  PreferenceStore::SetProtectedString("tttk", SIGNING_KEY);
  PreferenceStore::SetString("plain", "visible-plain-marker");
  // Looked at both while open (journal present) and after closing.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "open" : "closed");
    std::string bytes = AllStoreBytes();
    // The search itself works: the plain value is found.
    EXPECT_NE(bytes.find("visible-plain-marker"), std::string::npos);
    EXPECT_EQ(bytes.find(SECRET), std::string::npos);
    // The tail alone also catches a value that was written in part.
    EXPECT_EQ(bytes.find("secret-token"), std::string::npos);
    EXPECT_EQ(bytes.find(SIGNING_KEY), std::string::npos);
    PreferenceStore::Close();
  }
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken"), SECRET);
  EXPECT_EQ(PreferenceStore::GetProtectedString("tttk"), SIGNING_KEY);
}

TEST_F(PrefsTest, ProtectedAndPlainKeysAreSeparate) {
  PreferenceStore::SetProtectedString("WXToken", SECRET);
  // The two areas may share a key name but not an entry, or a caller of the plain calls could read
  // a secret by its name.
  EXPECT_FALSE(PreferenceStore::HasKey("WXToken"));
  EXPECT_EQ(PreferenceStore::GetString("WXToken", "none"), "none");
  PreferenceStore::SetString("WXToken", "plain");
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken"), SECRET);
  PreferenceStore::DeleteProtectedKey("WXToken");
  EXPECT_FALSE(PreferenceStore::HasProtectedKey("WXToken"));
  EXPECT_EQ(PreferenceStore::GetString("WXToken"), "plain");
}

// With the same text sealed twice under one install key, a repeated nonce would repeat the
// ciphertext and show a reader of the file that the two values are equal.
TEST_F(PrefsTest, EqualValuesAreSealedDifferently) {
  PreferenceStore::SetProtectedString("a", SECRET);
  PreferenceStore::SetProtectedString("b", SECRET);
  PreferenceStore::Close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(prefsFile().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM protected_prefs ORDER BY key", -1, &st, nullptr), SQLITE_OK);
  std::vector<std::string> sealed;
  // SQLite keeps the blob pointer valid just until the next step, so the bytes are copied here, by
  // length because sealed data may contain zero bytes.
  while (sqlite3_step(st) == SQLITE_ROW)
    sealed.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  ASSERT_EQ(sealed.size(), 2u);
  EXPECT_NE(sealed[0], sealed[1]) << "nonce reused";
}

// A change made to the sealed data outside the game.
struct Tamper {
  const char* name;
  // The byte changes use a CASE so that the new byte differs from whatever was stored. For
  // CiphertextByte, bytes 1 to 20 stay, byte 21 becomes x'01' if it was x'00' and x'00' otherwise,
  // and the rest follows. Version, nonce and tag take 1 + 12 + 16 = 29 bytes, so the 10 left by
  // Truncated cannot hold even an empty value.
  std::string sql;  // run on the closed file
  friend void PrintTo(const Tamper& t, std::ostream* os) { *os << t.name; }
};

class ProtectedTamperTest : public PrefsTest, public ::testing::WithParamInterface<Tamper> {};

TEST_P(ProtectedTamperTest, AnAlteredValueReadsAsAbsentWithAWarning) {
  PreferenceStore::SetProtectedString("WXToken", SECRET);
  // Supplies the blob for MovedFromAnotherKey: properly sealed, but bound to a different name.
  PreferenceStore::SetProtectedString("other", "other-secret-value");
  PreferenceStore::SetProtectedString("tttk", SIGNING_KEY);
  PreferenceStore::Close();
  Sql(GetParam().sql);

  LogRecorder log;
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken", "absent"), "absent");
  EXPECT_FALSE(PreferenceStore::HasProtectedKey("WXToken"));
  EXPECT_TRUE(log.Contains("STORAGE:"));
  // Untouched neighbours still read, and no log line carries a value.
  EXPECT_EQ(PreferenceStore::GetProtectedString("tttk"), SIGNING_KEY);
  // The word "secret" occurs in both the token and the other value, so one search covers both; the
  // signing key lacks it and needs its own.
  for (const auto& [type, line] : log.lines) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find(SIGNING_KEY), std::string::npos) << line;
  }
  // A fresh value under the same key works again.
  PreferenceStore::SetProtectedString("WXToken", "renewed");
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken"), "renewed");
}

// Sealed layout: byte 1 the version, 2..13 the nonce, then the ciphertext,
// the last 16 the tag (SQLite counts from 1).
INSTANTIATE_TEST_SUITE_P(
    Changes, ProtectedTamperTest,
    ::testing::Values(
        Tamper{"CiphertextByte",
               "UPDATE protected_prefs SET value = CAST(substr(value, 1, 20) || "
               "(CASE WHEN substr(value, 21, 1) = x'00' THEN x'01' ELSE x'00' END) || substr(value, 22) AS BLOB) "
               "WHERE key = 'WXToken'"},
        Tamper{"NonceByte",
               "UPDATE protected_prefs SET value = CAST(substr(value, 1, 3) || "
               "(CASE WHEN substr(value, 4, 1) = x'5a' THEN x'a5' ELSE x'5a' END) || substr(value, 5) AS BLOB) "
               "WHERE key = 'WXToken'"},
        Tamper{"TagByte",
               "UPDATE protected_prefs SET value = CAST(substr(value, 1, length(value) - 1) || "
               "(CASE WHEN substr(value, -1, 1) = x'ff' THEN x'00' ELSE x'ff' END) AS BLOB) "
               "WHERE key = 'WXToken'"},
        Tamper{"VersionByte", "UPDATE protected_prefs SET value = CAST(x'02' || substr(value, 2) AS BLOB) WHERE key = 'WXToken'"},
        Tamper{"Truncated", "UPDATE protected_prefs SET value = substr(value, 1, 10) WHERE key = 'WXToken'"},
        Tamper{"Empty", "UPDATE protected_prefs SET value = x'' WHERE key = 'WXToken'"},
        Tamper{"NotABlob", "UPDATE protected_prefs SET value = 'plain text' WHERE key = 'WXToken'"},
        Tamper{"MovedFromAnotherKey",
               "UPDATE protected_prefs SET value = (SELECT value FROM protected_prefs WHERE key = 'other') "
               "WHERE key = 'WXToken'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, ValuesSealedUnderAnotherInstallKeyReadAsAbsent) {
  PreferenceStore::SetProtectedString("WXToken", SECRET);
  PreferenceStore::Close();
  // 32 bytes is the right length for a key, so what fails here is opening the value, not loading
  // the key.
  prefstest::WriteFile(dir_ / "prefs.key", std::string(32, '\x11'));
  LogRecorder log;
  EXPECT_FALSE(PreferenceStore::HasProtectedKey("WXToken"));
  EXPECT_TRUE(log.Contains("STORAGE:"));
}

TEST_F(PrefsTest, ADamagedKeyFileIsReplacedAndOldValuesReadAsAbsent) {
  PreferenceStore::SetProtectedString("WXToken", SECRET);
  PreferenceStore::Close();
  // Five bytes instead of 32 cannot be a key. The mode is then set to 0600, so that the length is
  // the sole thing wrong with the file.
  prefstest::WriteFile(dir_ / "prefs.key", "short");
  ::chmod((dir_ / "prefs.key").c_str(), 0600);
  LogRecorder log;
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken", "absent"), "absent");
  EXPECT_TRUE(log.Contains("STORAGE:"));
  EXPECT_EQ(prefstest::ReadFile(dir_ / "prefs.key.corrupt"), "short");
  PreferenceStore::SetProtectedString("WXToken", "new");
  // Reading after a reopen proves that the replacement key reached the disk; a key held just in
  // memory would lose the value at the next start.
  ASSERT_TRUE(PreferenceStore::Reopen());
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken"), "new");
}

TEST_F(PrefsTest, TheKeyFileIsReadableByItsOwnerOnly) {
  PreferenceStore::SetProtectedString("WXToken", SECRET);
  fs::path key = dir_ / "prefs.key";
  ASSERT_TRUE(fs::exists(key));
  EXPECT_EQ(fs::file_size(key), 32u);
  EXPECT_EQ(Mode(key), 0600u);
  PreferenceStore::Close();

  ::chmod(key.c_str(), 0644);
  LogRecorder log;
  // Loose permissions do not void the key: the old value still opens while the mode is tightened
  // and the event logged.
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken"), SECRET);
  EXPECT_EQ(Mode(key), 0600u) << "permissions not repaired";
  EXPECT_TRUE(log.Contains("STORAGE:"));
}

TEST_F(PrefsTest, TheKeyStaysTheSameAcrossRestarts) {
  PreferenceStore::SetProtectedString("WXToken", SECRET);
  std::string key = prefstest::ReadFile(dir_ / "prefs.key");
  // Were a new key written at one of these starts, the value sealed before would read as absent.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PreferenceStore::Reopen());
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken"), SECRET);
  EXPECT_EQ(prefstest::ReadFile(dir_ / "prefs.key"), key);
}

}  // namespace
