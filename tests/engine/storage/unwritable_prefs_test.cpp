// Stores that read but refuse writes, writes that fail, repeated damage and
// the permissions of the files beside the store.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/engine/storage/prefs_fixture.h"

namespace {

using engine::PreferenceStore;
using prefstest::PrefsTest;
using testsupport::LogRecorder;
namespace fs = std::filesystem;

// Spoils the store on disk in several ways and checks that PreferenceStore recovers by itself or
// tells the caller that it could not. The recovery tests follow one path: store values, close,
// damage the file or its permissions, then write again. They expect a fresh store, the old values
// in it where they could be read, and the old file set aside as prefs.sqlite.corrupt. The other
// tests look at failed writes and at file modes.
unsigned Mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Schemas that a quick check passes but that refuse every write of one kind.
struct Refusal {
  const char* name;
  const char* sql;
  friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

class PrefsRefusalTest : public PrefsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PrefsRefusalTest, IsSetAsideAndItsValuesCarriedOver) {
  ASSERT_TRUE(PreferenceStore::SetInt("GuidanceSteps", 4));
  ASSERT_TRUE(PreferenceStore::SetString("RealName", "Ada"));
  ASSERT_TRUE(PreferenceStore::SetProtectedString("tttk", "before"));
  PreferenceStore::Close();
  Sql(GetParam().sql);
  std::string damaged = prefstest::ReadFile(prefsFile());

  LogRecorder log;
  // Three of the schemas block this first write. The trigger on protected_prefs lets it pass and
  // blocks the protected write after it, so GameSound must then survive the move as well.
  EXPECT_TRUE(PreferenceStore::SetInt("GameSound", 1)) << "the write was not stored";
  EXPECT_TRUE(PreferenceStore::SetProtectedString("WXToken", "fresh"));
  EXPECT_TRUE(log.Contains("refuses writes")) << "no warning for an unwritable file";
  EXPECT_TRUE(fs::exists(dir_ / "prefs.sqlite.corrupt"));
  ASSERT_TRUE(PreferenceStore::Reopen());
  EXPECT_EQ(PreferenceStore::GetInt("GameSound"), 1);
  EXPECT_EQ(PreferenceStore::GetInt("GuidanceSteps"), 4) << "readable values lost";
  EXPECT_EQ(PreferenceStore::GetString("RealName"), "Ada");
  EXPECT_EQ(PreferenceStore::GetProtectedString("tttk"), "before");
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken"), "fresh");
}

// The stored values stay readable under each schema. The CHECK names the two keys already present,
// so copying their rows succeeds while GameSound is refused; the view has no INSTEAD OF trigger,
// so SQLite rejects inserts into it.
INSTANTIATE_TEST_SUITE_P(
    Schemas, PrefsRefusalTest,
    ::testing::Values(
        Refusal{"TriggerOnPlainValues",
                "CREATE TRIGGER no_plain BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END;"},
        Refusal{"TriggerOnProtectedValues",
                "CREATE TRIGGER no_sealed BEFORE INSERT ON protected_prefs BEGIN SELECT RAISE(FAIL, 'no'); END;"},
        Refusal{"CheckConstraint",
                "ALTER TABLE prefs RENAME TO old; "
                "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL CHECK(key IN ('GuidanceSteps', 'RealName')), "
                "kind INTEGER NOT NULL, value); "
                "INSERT INTO prefs SELECT key, kind, value FROM old; DROP TABLE old;"},
        Refusal{"ViewInsteadOfTable",
                "ALTER TABLE prefs RENAME TO kept; CREATE VIEW prefs AS SELECT key, kind, value FROM kept;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, ASecondDamageKeepsTheFirstSetAsideCopy) {
  std::vector<std::string> damaged;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(PreferenceStore::SetInt("round", round));
    PreferenceStore::Close();
    // A page of one repeated letter has no SQLite header, so it is not a database; the letter
    // changes by round to tell the copies apart.
    damaged.push_back(std::string(4096, char('a' + round)));
    prefstest::WriteFile(prefsFile(), damaged.back());
    LogRecorder log;
    EXPECT_TRUE(PreferenceStore::SetInt("after", round));
    // The first copy takes the bare name and later ones count from 2: round 1 gives .corrupt.2,
    // round 2 gives .corrupt.3.
    std::string kept = round == 0 ? "prefs.sqlite.corrupt" : "prefs.sqlite.corrupt." + std::to_string(round + 1);
    EXPECT_TRUE(log.Contains("kept it as " + kept)) << "round " << round;
  }
  EXPECT_EQ(prefstest::ReadFile(dir_ / "prefs.sqlite.corrupt"), damaged[0]);
  EXPECT_EQ(prefstest::ReadFile(dir_ / "prefs.sqlite.corrupt.2"), damaged[1]);
  EXPECT_EQ(prefstest::ReadFile(dir_ / "prefs.sqlite.corrupt.3"), damaged[2]);
}

TEST_F(PrefsTest, AWriteThatCannotBeStoredIsReportedToTheCallerAndLogged) {
  // The data folder lies under a plain file: nothing can be created there.
  prefstest::WriteFile(dir_ / "blocker", "x");
  // A path through a plain file fails even for root, whom a permission change would not stop.
  engine::Application::SetPersistentDataPath((dir_ / "blocker" / "data").string());
  LogRecorder log;
  EXPECT_FALSE(PreferenceStore::SetInt("GuidanceSteps", 1));
  EXPECT_FALSE(PreferenceStore::SetFloat("volume", 0.5f));
  EXPECT_FALSE(PreferenceStore::SetString("RealName", "Ada"));
  EXPECT_FALSE(PreferenceStore::SetProtectedString("tttk", "secret"));
  EXPECT_FALSE(PreferenceStore::DeleteKey("GuidanceSteps"));
  EXPECT_GE(log.Count(engine::LogType::Error), 4);
  EXPECT_TRUE(log.Contains("STORAGE:"));
  EXPECT_FALSE(log.Contains("secret"));
}

TEST_F(PrefsTest, TheFileAndItsJournalsAreOwnerOnly) {
  ::mode_t old = ::umask(022);
  // Under umask 022 a file created with the usual 0666 comes out as 0644, so the 0600 expected
  // below must be the store's own doing.
  ASSERT_TRUE(PreferenceStore::SetInt("GuidanceSteps", 1));
  ASSERT_TRUE(PreferenceStore::SetProtectedString("tttk", "x"));
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path p = prefsFile().string() + suffix;
    ASSERT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(Mode(p), 0600u) << p;
  }
  // Files left readable by an older install are repaired at the next open.
  PreferenceStore::Close();
  // Closing may have removed the journals; chmod on a missing file just fails, and the result is
  // ignored.
  for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((prefsFile().string() + suffix).c_str(), 0644);
  EXPECT_EQ(PreferenceStore::GetInt("GuidanceSteps"), 1);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path p = prefsFile().string() + suffix;
    if (fs::exists(p)) {
      EXPECT_EQ(Mode(p), 0600u) << p;
    }
  }
  ::umask(old);
}

// A file the process may read but not write (the owner took its write
// permission away). Run in a child under an unprivileged user when the tests
// run as root, whom permissions do not stop.
TEST_F(PrefsTest, AReadOnlyFileIsSetAsideAndItsValuesCarriedOver) {
  ASSERT_TRUE(PreferenceStore::SetInt("GuidanceSteps", 4));
  ASSERT_TRUE(PreferenceStore::SetProtectedString("tttk", "before"));
  PreferenceStore::Close();
  // Leaves the main file, soon read-only, as the sole source of the values.
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(prefsFile().string() + suffix);
  ::chmod(prefsFile().c_str(), 0400);
  const uid_t nobody = 65534;
  if (::geteuid() == 0) {
    // The folder and its files become the unprivileged user's; the folders
    // above it must let that user pass.
    ASSERT_EQ(::chown(dir_.c_str(), nobody, nobody), 0);
    // The key file is owner-only too, so without this change the child could not read it and the
    // protected value would be absent.
    for (auto& e : fs::directory_iterator(dir_)) ASSERT_EQ(::chown(e.path().c_str(), nobody, nobody), 0);
    // Adds search permission to the folders above, so 0700 becomes 0711.
    for (fs::path p = dir_.parent_path(); p != p.root_path(); p = p.parent_path()) ::chmod(p.c_str(), Mode(p) | 0111);
  }
  // The store was closed before this point: an SQLite connection must not be carried across a
  // fork.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Group first: once the user id is given up, the process may no longer change its group.
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(90);
    // gtest failures in the child would not reach the parent, so each failed check adds one to the
    // exit code. Six checks keep it well below 90, and _exit skips the exit handlers and buffered
    // output inherited from the test process.
    int failures = 0;
    failures += !PreferenceStore::SetInt("GameSound", 1);
    failures += PreferenceStore::GetInt("GameSound") != 1;
    failures += PreferenceStore::GetInt("GuidanceSteps") != 4;
    failures += PreferenceStore::GetProtectedString("tttk") != "before";
    failures += !PreferenceStore::Reopen();
    failures += PreferenceStore::GetInt("GameSound") != 1;
    PreferenceStore::Close();
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed in the child (90: could not drop privileges)";
  EXPECT_TRUE(fs::exists(dir_ / "prefs.sqlite.corrupt"));
  // The file at the old path is now the replacement with mode 0600, not the 0400 original.
  EXPECT_EQ(Mode(prefsFile()), 0600u);
}

}  // namespace
