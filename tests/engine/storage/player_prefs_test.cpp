// The plain preference store: kinds, defaults, restarts, durability, and
// damaged or missing files.
#include <climits>
#include <optional>
#include <variant>

#include "tests/engine/storage/prefs_fixture.h"

namespace {

using engine::PreferenceStore;
using prefstest::PrefsTest;
using testsupport::LogRecorder;
namespace fs = std::filesystem;

using Value = std::variant<int, float, std::string>;

// A key with a value whose variant type picks the setter and getter, so one list can cover ints,
// floats and strings.
struct Entry {
  std::string key;
  Value value;
};

// Tests the variant for int, then float, and takes what is left as a string. A new kind in Value
// needs a branch here and in ExpectStored.
void Store(const Entry& e) {
  if (auto* i = std::get_if<int>(&e.value)) PreferenceStore::SetInt(e.key, *i);
  else if (auto* f = std::get_if<float>(&e.value)) PreferenceStore::SetFloat(e.key, *f);
  else PreferenceStore::SetString(e.key, std::get<std::string>(e.value));
}

// The defaults passed to the getters (-7, -7.f, "default") are values no entry holds, so a key
// that is lost or stored as another kind fails instead of matching by chance. HasKey is checked on
// its own because an empty string alone would not prove that the key exists.
void ExpectStored(const Entry& e) {
  SCOPED_TRACE(e.key);
  EXPECT_TRUE(PreferenceStore::HasKey(e.key));
  if (auto* i = std::get_if<int>(&e.value)) EXPECT_EQ(PreferenceStore::GetInt(e.key, -7), *i);
  else if (auto* f = std::get_if<float>(&e.value)) EXPECT_EQ(PreferenceStore::GetFloat(e.key, -7.f), *f);
  else EXPECT_EQ(PreferenceStore::GetString(e.key, "default"), std::get<std::string>(e.value));
}

// Built once and used for both storing and checking. It holds the ends of the int range, bytes
// that are not UTF-8, a key full of SQL punctuation and an empty key. The text with a zero byte is
// given its length, 3, because a plain C string would stop after the "a".
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {"GuidanceSteps", 3},
      {"int.min", INT_MIN},
      {"int.max", INT_MAX},
      {"zero", 0},
      {"volume", 0.25f},
      {"negative float", -1234.5f},
      {"empty text", std::string()},
      {"RealName", std::string("张三 — ok")},
      {"invalid utf8", std::string("\xff\xfe\xc3(")},
      {"embedded nul", std::string("a\0b", 3)},
      {"x'); DROP TABLE prefs; --", std::string("quoted ' \" key")},
      {"", std::string("empty key name")},
  };
  return entries;
}

// How a run of the game ends before the next one reads its preferences.
enum class Restart { Reopen, CloseThenUse };

// Runs the same body for an explicit Reopen and for a Close after which the next call has to open
// the store by itself.
class PrefsRestartTest : public PrefsTest, public ::testing::WithParamInterface<Restart> {};

TEST_P(PrefsRestartTest, EveryKindSurvivesARestartExactly) {
  // All entries are written before the restart and all read after it, so a key that overwrote
  // another would show as well.
  for (const Entry& e : Entries()) Store(e);
  if (GetParam() == Restart::Reopen) ASSERT_TRUE(PreferenceStore::Reopen());
  else PreferenceStore::Close();
  for (const Entry& e : Entries()) ExpectStored(e);
}

INSTANTIATE_TEST_SUITE_P(Restarts, PrefsRestartTest, ::testing::Values(Restart::Reopen, Restart::CloseThenUse));

TEST_F(PrefsTest, MissingKeysAndOtherKindsReadAsTheDefault) {
  PreferenceStore::SetString("BGSound", "on");
  PreferenceStore::SetInt("GameSound", 1);
  // A value is not converted between kinds: the text "on" read as an int gives the 5 passed in,
  // and the int 1 read as a float gives 0.5, not 1.
  EXPECT_EQ(PreferenceStore::GetInt("BGSound", 5), 5);
  EXPECT_EQ(PreferenceStore::GetFloat("GameSound", 0.5f), 0.5f);
  EXPECT_EQ(PreferenceStore::GetString("GameSound", "d"), "d");
  EXPECT_EQ(PreferenceStore::GetInt("never set", 9), 9);
  EXPECT_EQ(PreferenceStore::GetString("never set"), "");
  EXPECT_FALSE(PreferenceStore::HasKey("never set"));
}

TEST_F(PrefsTest, SettingAnotherKindReplacesTheValue) {
  PreferenceStore::SetString("dayRewardType", "2");
  // A key holds one value, whatever its kind. After this the text "2" must be gone, so the string
  // read further down gives its default.
  PreferenceStore::SetInt("dayRewardType", 2);
  EXPECT_EQ(PreferenceStore::GetInt("dayRewardType"), 2);
  EXPECT_EQ(PreferenceStore::GetString("dayRewardType", "gone"), "gone");
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllLastAcrossARestart) {
  PreferenceStore::SetInt("a", 1);
  PreferenceStore::SetInt("b", 2);
  PreferenceStore::SetProtectedString("WXToken", "t");
  // Only "a" goes; "b" must still be there after the reopen. Both kinds of delete are checked
  // through a reopen, so the result comes from the file and not from memory.
  PreferenceStore::DeleteKey("a");
  ASSERT_TRUE(PreferenceStore::Reopen());
  EXPECT_FALSE(PreferenceStore::HasKey("a"));
  EXPECT_EQ(PreferenceStore::GetInt("b"), 2);
  // Clears the protected values along with the plain ones, as the WXToken check below shows.
  PreferenceStore::DeleteAll();
  ASSERT_TRUE(PreferenceStore::Reopen());
  EXPECT_FALSE(PreferenceStore::HasKey("b"));
  EXPECT_FALSE(PreferenceStore::HasProtectedKey("WXToken"));
}

TEST_F(PrefsTest, AWriteIsCommittedWhenTheCallReturns) {
  PreferenceStore::SetInt("verifyTime", 42);
  // Another connection, while ours stays open, sees only committed data.
  sqlite3* db = nullptr;
  // Opened read-only, so this connection cannot change the file it is checking.
  ASSERT_EQ(sqlite3_open_v2(prefsFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'verifyTime'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 42);
  // The statement must be finalized first: sqlite3_close refuses to close a connection that still
  // has one.
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(PrefsTest, AMalformedStoredRowReadsAsTheDefaultWithAWarning) {
  PreferenceStore::SetInt("GuidanceSteps", 1);
  // The store is closed before the row is changed from outside, so the read below has to open the
  // file and meet the changed value.
  PreferenceStore::Close();
  Sql("UPDATE prefs SET value = 'not a number' WHERE key = 'GuidanceSteps'");
  LogRecorder log;
  // The row exists but its value is no number, so the caller's default comes back, with a warning
  // in the log.
  EXPECT_EQ(PreferenceStore::GetInt("GuidanceSteps", -1), -1);
  EXPECT_TRUE(log.Contains("STORAGE:"));
}

// Ways the preference file can be found damaged at start-up.
struct Damage {
  // Used both as the test's name and as what PrintTo prints.
  const char* name;
  // Takes the bytes of a good preference file and returns the bytes to put in its place. Cases
  // that build their file from nothing ignore the argument.
  std::function<std::string(const std::string& goodFile)> make;
  // Found by GoogleTest through the argument's type, so a failing case prints its name and not a
  // dump of the struct's bytes.
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

// Adds the kind of damage to the PrefsTest fixture; one body serves every case.
class PrefsDamageTest : public PrefsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(PrefsDamageTest, ADamagedFileIsSetAsideAndANewOneStarted) {
  PreferenceStore::SetInt("GuidanceSteps", 4);
  PreferenceStore::SetProtectedString("tttk", "before");
  // Closed before the file is read and replaced, so the store does not have it open while its
  // contents change under it.
  PreferenceStore::Close();
  std::string damaged = GetParam().make(prefstest::ReadFile(prefsFile()));
  prefstest::WriteFile(prefsFile(), damaged);
  // A bystander in the same folder. It and the key file are read again afterwards, to show that
  // recovery touched neither.
  prefstest::WriteFile(dir_ / "drovik.log", "other data");
  std::string keyBefore = prefstest::ReadFile(dir_ / "prefs.key");

  LogRecorder log;
  // The first use after the damage. This write opens the store, finds the bad file, sets it aside
  // and must still land in the new one.
  PreferenceStore::SetInt("GameSound", 1);
  EXPECT_TRUE(log.Contains("STORAGE:")) << "no warning for a damaged file";
  EXPECT_EQ(PreferenceStore::GetInt("GameSound"), 1);
  EXPECT_FALSE(PreferenceStore::HasKey("GuidanceSteps"));
  // The damaged file is kept for inspection and nothing beside it is touched.
  EXPECT_TRUE(prefstest::ReadFile(dir_ / "prefs.sqlite.corrupt") == damaged) << "copy differs from the damaged file";
  EXPECT_EQ(prefstest::ReadFile(dir_ / "drovik.log"), "other data");
  EXPECT_TRUE(prefstest::ReadFile(dir_ / "prefs.key") == keyBefore) << "install key changed";
  // The new store has to accept protected values with the unchanged key file, and give them back
  // after a reopen.
  PreferenceStore::SetProtectedString("tttk", "after");
  ASSERT_TRUE(PreferenceStore::Reopen());
  EXPECT_EQ(PreferenceStore::GetProtectedString("tttk"), "after");
  EXPECT_EQ(PreferenceStore::GetInt("GameSound"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsDamageTest,
    ::testing::Values(
        Damage{"Garbage", [](const std::string&) { return std::string(4096, 'x'); }},
        Damage{"TruncatedHeader", [](const std::string& good) { return good.substr(0, 50); }},
        Damage{"PagesOverwritten",
               [](const std::string& good) {
                 std::string bad = good;
                 // Starts after the 100-byte header that every SQLite file begins with. The file
                 // still looks like a database by its header, and only its contents are wrong,
                 // unlike the garbage case or the one cut off at 50 bytes, inside the header.
                 for (size_t i = 100; i < bad.size(); ++i) bad[i] = char(0xA5);
                 return bad;
               }},
        Damage{"ForeignDatabase",
               [](const std::string&) {
                 // A database with a table of our name but another shape.
                 std::string path = (fs::temp_directory_path() / "drovik-foreign.sqlite").string();
                 // A file left by an earlier run would already have the table, so it is removed
                 // before the database is made.
                 fs::remove(path);
                 sqlite3* db = nullptr;
                 sqlite3_open(path.c_str(), &db);
                 // A sound SQLite file whose prefs table has neither a key nor a value column. A
                 // check of the file's integrity alone would pass it; it is the shape of the table
                 // that has to be noticed.
                 sqlite3_exec(db, "CREATE TABLE prefs(name TEXT);", nullptr, nullptr, nullptr);
                 sqlite3_close(db);
                 std::string bytes = prefstest::ReadFile(path);
                 fs::remove(path);
                 return bytes;
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, AFileLostBetweenRunsIsRecreatedWithAWarning) {
  PreferenceStore::SetInt("GuidanceSteps", 2);
  PreferenceStore::Close();
  // The file goes while the store is closed, so the next read finds nothing where there was a
  // store before. That must be reported, unlike a true first start, which the next test expects to
  // be silent.
  fs::remove(prefsFile());
  LogRecorder log;
  EXPECT_EQ(PreferenceStore::GetInt("GuidanceSteps", -1), -1);
  EXPECT_TRUE(log.Contains("STORAGE:"));
  PreferenceStore::SetInt("GuidanceSteps", 3);
  ASSERT_TRUE(PreferenceStore::Reopen());
  EXPECT_EQ(PreferenceStore::GetInt("GuidanceSteps"), 3);
}

TEST_F(PrefsTest, AFirstStartHasNoWarning) {
  LogRecorder log;
  PreferenceStore::SetInt("GuidanceSteps", 1);
  // Counts warnings and errors together, so neither may appear when a store is created for the
  // first time.
  EXPECT_EQ(log.Count(engine::LogType::Warning) + log.Count(engine::LogType::Error), 0);
}

TEST_F(PrefsTest, AFileRemovedWhileOpenDoesNotSwallowLaterWrites) {
  PreferenceStore::SetInt("a", 1);
  // On POSIX systems an open file that is removed lives on only for those who hold it open. A
  // write to it would succeed and be lost at the close, so the store has to notice before it
  // stores "b", and the reopen shows that it did.
  fs::remove(prefsFile());
  LogRecorder log;
  PreferenceStore::SetInt("b", 2);
  EXPECT_TRUE(log.Contains("STORAGE:"));
  ASSERT_TRUE(PreferenceStore::Reopen());
  EXPECT_EQ(PreferenceStore::GetInt("b"), 2);
}

TEST_F(PrefsTest, TheStoreFollowsTheDataFolder) {
  PreferenceStore::SetInt("where", 1);
  fs::path other = dir_ / "other";
  // The store has no call of its own for the folder: the next preference call must see the new
  // path and use the file there. Each folder keeps its own value, 1 in the first and 2 in the
  // other, and going back finds the first unchanged.
  engine::Application::SetPersistentDataPath(other.string());
  EXPECT_FALSE(PreferenceStore::HasKey("where"));
  PreferenceStore::SetInt("where", 2);
  engine::Application::SetPersistentDataPath(dir_.string());
  EXPECT_EQ(PreferenceStore::GetInt("where"), 1);
  EXPECT_TRUE(fs::exists(other / "prefs.sqlite"));
}

}  // namespace

namespace {

// The value a key holds in a preference file as SQLite itself reads it, looked up on its own;
// nothing when that row does not read.
std::optional<std::string> ReadableValue(sqlite3* db, const char* table, const std::string& key) {
  // quote() turns a value of any type into SQL text, so a blob in the protected table reads back
  // as well as a string. The table name is joined in because SQLite can bind values but not names;
  // the key is bound.
  std::string sql = std::string("SELECT quote(value) FROM ") + table + " WHERE key = ?1";
  sqlite3_stmt* st = nullptr;
  std::optional<std::string> out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
    // Anything but a row leaves the result empty, so a missing key and a page that fails to read
    // look the same to the caller.
    if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  }
  sqlite3_finalize(st);
  return out;
}

}  // namespace

// A file with a few pages damaged fails its check and is set aside, but every row that still
// reads in it (plain and protected) is in the new store, and the file set aside stays as it was.
TEST_F(PrefsTest, APartlyDamagedFileKeepsEveryRowThatStillReads) {
  // These few rows are written before the fillers and checked one by one after the damage.
  PreferenceStore::SetInt("BestScore", 4321);
  PreferenceStore::SetInt("GuidanceSteps", 5);
  PreferenceStore::SetString("RealName", "1");
  PreferenceStore::SetProtectedString("tttk", "signing-key");
  std::vector<std::string> fillers;
  for (int i = 0; i < 200; ++i) {
    fillers.push_back("filler." + std::to_string(i));
    // The texts are about 900 bytes so that only some four fit in a 4096-byte page, and 200 of
    // them spread over more than 40 pages. The number at the end makes each value different, so a
    // row restored under the wrong key would show.
    PreferenceStore::SetString(fillers.back(), std::string(900, char('a' + i % 26)) + std::to_string(i));
    // Every fourth step also writes a protected value, 50 in all, so the second table has rows to
    // recover too.
    if (i % 4 == 0) PreferenceStore::SetProtectedString("secret." + std::to_string(i), std::string(700, 's'));
  }
  PreferenceStore::Close();
  std::string bytes = prefstest::ReadFile(prefsFile());
  // A write-ahead log with data in it could supply good copies of the pages damaged below, so it
  // must be empty or absent for the damage to count.
  ASSERT_FALSE(fs::exists(prefsFile().string() + "-wal") && fs::file_size(prefsFile().string() + "-wal") > 0);
  const size_t page = 4096, pages = bytes.size() / page;
  ASSERT_GT(pages, 40u);
  // Three pages in the middle of the file overwritten.
  for (size_t p = pages / 2; p < pages / 2 + 3; ++p)
    for (size_t i = 0; i < page; ++i) bytes[p * page + i] = char(0xA5);
  prefstest::WriteFile(prefsFile(), bytes);

  LogRecorder log;
  // This first read opens the store and sets off the check, the setting aside and the recovery;
  // the reads after it use the new store.
  EXPECT_EQ(PreferenceStore::GetInt("BestScore", -1), 4321);
  EXPECT_TRUE(log.Contains("is damaged")) << "the file failed its check";
  EXPECT_EQ(PreferenceStore::GetInt("GuidanceSteps", -1), 5);
  EXPECT_EQ(PreferenceStore::GetString("RealName", ""), "1");
  EXPECT_EQ(PreferenceStore::GetProtectedString("tttk"), "signing-key");
  EXPECT_TRUE(prefstest::ReadFile(dir_ / "prefs.sqlite.corrupt") == bytes) << "the file set aside was changed";

  // Every row SQLite can still read in the file set aside is in the new store.
  sqlite3* kept = nullptr;
  // Read-only, so that looking through the file set aside cannot alter it.
  ASSERT_EQ(sqlite3_open_v2((dir_ / "prefs.sqlite.corrupt").c_str(), &kept, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  int readable = 0, lost = 0;
  for (size_t i = 0; i < fillers.size(); ++i) {
    // SQLite itself is the judge: if it still reads a row in the damaged file, the new store must
    // hold that row with the same text. Rows it cannot read are only counted.
    if (ReadableValue(kept, "prefs", fillers[i])) {
      ++readable;
      EXPECT_EQ(PreferenceStore::GetString(fillers[i], ""), std::string(900, char('a' + i % 26)) + std::to_string(i))
          << fillers[i];
    } else {
      ++lost;
    }
    // The old value is used only to tell whether the row reads, since it is stored encrypted. The
    // text is compared through the new store, which has to decrypt it.
    if (i % 4 == 0 && ReadableValue(kept, "protected_prefs", "secret." + std::to_string(i)))
      EXPECT_EQ(PreferenceStore::GetProtectedString("secret." + std::to_string(i)), std::string(700, 's')) << i;
  }
  sqlite3_close_v2(kept);
  // More than half of the 200 fillers must still read, or the comparison above would have covered
  // too little.
  EXPECT_GT(readable, 100);
  EXPECT_GT(lost, 0) << "the damage reached rows, as it should for this test to mean something";
}
