/*
 * Exercises path, file and preference helpers against a real disk. The path tests are plain string
 * tables, while the tests on the fixture work in a scratch folder that is made fresh before each
 * test and removed after it. Expected bytes are written and read back with bare streams, so the
 * helpers are measured against the disk and not against each other. The failure tests block a
 * write with a folder, a plain file or missing rights, then look at what was reported and what is
 * left on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/application.h"
#include "game/util/c_func.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder per test, removed afterwards.
class CFuncFiles : public ::testing::Test {
protected:
  // The process id and the test name keep parallel processes, and the tests within one process,
  // out of each other's files. A folder left over under the same name is cleared first, as a stale
  // file would change results such as the directory count.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("drovik-util-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Rights on "locked" come back first, since entries cannot be removed from a folder without
  // write permission. With the error_code overloads a test that has no "locked" folder passes
  // through here too: the failure lands in ec instead of being thrown.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir / "locked", fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  std::string P(const std::string& rel) const { return (dir / rel).string(); }
  // Binary mode keeps byte-order marks and line ends for the comparison. A file that cannot be
  // opened gives the same empty string as an empty file.
  static std::string Raw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The temporary stream dies at the end of the statement, which flushes and closes the file
  // before the caller reads it. The parent folder has to exist already, as ofstream makes none.
  static void PutRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A folder we cannot write into (not for root, who can write anywhere).
  bool MakeLocked() {
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Asking the system, instead of trusting the mode bits just set, is what lets the caller skip
    // when the rights do not bind this process.
    return ::access((dir / "locked").c_str(), W_OK) != 0;
  }
  fs::path dir;
};

TEST(CFuncPaths, ReplaceFileStartOnlyStripsALeadingPrefix) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"file:///data/a.txt", "/data/a.txt"},
      {"file:///data/file://b.txt", "/data/b.txt"},  // every occurrence goes once it leads
      {"/data/file://b.txt", "/data/file://b.txt"},   // only in the middle: unchanged
      {"FILE:///data", "FILE:///data"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CFunc::ReplaceFileStart(in), out) << in;
}

// Directories come back with forward slashes and without a trailing one. A file right under the
// root gives "", the same as a bare name. The extension is taken from the last path part only, so
// the dot in "/data.d" does not count, and a dot with nothing after it means no extension.
TEST(CFuncPaths, DirectoryAndExtension) {
  const std::vector<std::pair<std::string, std::string>> dirs{
      {"file:///data/sub/a.txt", "/data/sub"}, {"C:\\games\\save.json", "C:/games"}, {"a.txt", ""}, {"/a", ""}};
  for (const auto& [in, out] : dirs) EXPECT_EQ(CFunc::GetFileDirectory(in), out) << in;
  const std::vector<std::pair<std::string, std::string>> exts{
      {"file:///data/a.txt", ".txt"}, {"/data/a.tar.gz", ".gz"}, {"/data.d/readme", ""},
      {"/data/file.", ""},            {"/data/.hidden", ".hidden"}, {"noext", ""}};
  for (const auto& [in, out] : exts) EXPECT_EQ(CFunc::FileGetExtension(in), out) << in;
}

TEST(CFuncPaths, LocalPathsAreFileAddresses) {
  EXPECT_EQ(CFunc::GetLocalPath(), "file://" + engine::Application::persistentDataPath());
  EXPECT_EQ(CFunc::GetLocalAssetsPath(), "file://" + engine::Application::streamingAssetsPath());
}

// "deep/sub" does not exist beforehand, so the writer has to make both folders. Writing to an
// address and reading the plain path with Raw shows that the prefix is dropped before the disk is
// touched.
TEST_F(CFuncFiles, WritesAndReadsTextThroughFileAddresses) {
  const std::string path = "file://" + P("deep/sub/save.json");
  CFunc::StreamWriter(path, "{\"中\":1}");
  EXPECT_TRUE(CFunc::FileExists(path));
  EXPECT_EQ(Raw(P("deep/sub/save.json")), "{\"中\":1}");  // UTF-8, no byte-order mark
  EXPECT_EQ(CFunc::StreamReader(path), "{\"中\":1}");
  CFunc::StreamWriter(path, "short");  // replaces, never appends
  EXPECT_EQ(CFunc::StreamReader(path), "short");
  const std::vector<uint8_t> bytes{0, 1, 2, 255};
  CFunc::StreamWriter(P("raw.bin"), bytes);
  // The length 4 is needed because the bytes start with a zero: without it the string would end
  // there and be empty.
  EXPECT_EQ(Raw(P("raw.bin")), std::string("\0\1\2\xFF", 4));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "deep/sub"), fs::directory_iterator()), 1)
      << "no temporary file is left behind";
}

TEST_F(CFuncFiles, ReaderHonoursByteOrderMarks) {
  struct Case {
    const char* name;
    std::string bytes, text;
  };
  // In the UTF-16 rows "-" and "N" are the bytes 2D and 4E of U+4E2D, which is 中. The UTF-32LE
  // mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so the longer one must be recognised
  // first, or the text would come back with zero characters around the "a". A byte that is not
  // valid UTF-8 becomes U+FFFD, written EF BF BD. Some literals are split so that a following
  // letter is not read as part of the hex escape.
  const std::vector<Case> cases{
      {"utf8bom", "\xEF\xBB\xBF" "ab中", "ab中"},
      {"utf16le", std::string("\xFF\xFE" "a\0-N", 6), "a中"},
      {"utf16be", std::string("\xFE\xFF\0aN-", 6), "a中"},
      {"utf32le", std::string("\xFF\xFE\0\0" "a\0\0\0", 8), "a"},
      {"plain", "ab中", "ab中"},
      {"broken", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    PutRaw(P(c.name), c.bytes);
    EXPECT_EQ(CFunc::StreamReader(P(c.name)), c.text) << c.name;
  }
}

// An empty text can mean a missing path, a folder or an empty file; the reader's result alone does
// not tell them apart.
TEST_F(CFuncFiles, MissingOrUnreadableGivesEmptyText) {
  EXPECT_EQ(CFunc::StreamReader(P("missing.txt")), "");
  EXPECT_EQ(CFunc::StreamReader(dir.string()), "");  // a folder
  EXPECT_FALSE(CFunc::FileExists(P("missing.txt")));
  EXPECT_FALSE(CFunc::FileExists(dir.string()));
}

TEST_F(CFuncFiles, FailedWriteLogsAndKeepsTheOldFile) {
  testsupport::LogRecorder log;
  // The target is a folder: the write cannot replace it.
  fs::create_directories(dir / "taken" / "inner");
  CFunc::StreamWriter(P("taken"), "data");
  // One line of plain Log type is the whole report, and no exception leaves the call. ASSERT is
  // used because lines[0] must exist below.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, engine::LogType::Log);
  // rfind with position 0 can match only at the start, so this is a starts-with test that leaves
  // the wording after "Error:" open.
  EXPECT_EQ(log.lines[0].second.rfind("Print:文件写入失败:" + P("taken") + " Error:", 0), 0u) << log.lines[0].second;
  EXPECT_TRUE(fs::is_directory(dir / "taken" / "inner"));

  // A file under a path whose parent is a file cannot be made either.
  PutRaw(P("plain"), "old");
  CFunc::StreamWriter(P("plain/child.txt"), std::vector<uint8_t>{1, 2});
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(Raw(P("plain")), "old");
}

TEST_F(CFuncFiles, FailedWriteIntoLockedFolderLeavesOldContent) {
  if (!MakeLocked()) GTEST_SKIP() << "running with rights to write anywhere";
  testsupport::LogRecorder log;
  CFunc::StreamWriter(P("locked/new.txt"), "x");
  EXPECT_TRUE(log.Contains("文件写入失败:"));
  // Read and execute rights remain on the folder, so looking inside still works and only new
  // entries are refused.
  EXPECT_FALSE(fs::exists(dir / "locked" / "new.txt"));
}

TEST_F(CFuncFiles, CopyCreatesTheFolderAndReplacesTheTarget) {
  PutRaw(P("src.txt"), "new content");
  PutRaw(P("dst.txt"), "old");
  EXPECT_TRUE(CFunc::FileCopy("file://" + P("src.txt"), P("dst.txt")));
  EXPECT_EQ(Raw(P("dst.txt")), "new content");
  // Neither "a" nor "a/b" exists yet, so the copy has to make both before it writes.
  EXPECT_TRUE(CFunc::FileCopy(P("src.txt"), P("a/b/c.txt")));
  EXPECT_EQ(Raw(P("a/b/c.txt")), "new content");
}

TEST_F(CFuncFiles, CopyAnswersFalseWhenNothingWasWritten) {
  PutRaw(P("src.txt"), "x");
  fs::create_directories(dir / "folder" / "inner");
  PutRaw(P("blocker"), "a file, not a folder");
  struct Case {
    std::string from, to;
  };
  const std::vector<Case> cases{
      {P("missing.txt"), P("out.txt")},   // no source
      {P("src.txt"), P("folder")},        // the target is a folder
      {P("src.txt"), P("blocker/x.txt")}, // the target's folder cannot be made
  };
  for (const auto& c : cases) EXPECT_FALSE(CFunc::FileCopy(c.from, c.to)) << c.to;
  // A false answer also means nothing was disturbed: the blocking file keeps its text, and a
  // missing source leaves no empty target behind.
  EXPECT_EQ(Raw(P("blocker")), "a file, not a folder");
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST_F(CFuncFiles, DeleteIgnoresErrors) {
  PutRaw(P("gone.txt"), "x");
  CFunc::FileDelete("file://" + P("gone.txt"));
  EXPECT_FALSE(fs::exists(dir / "gone.txt"));
  EXPECT_NO_THROW(CFunc::FileDelete(P("gone.txt")));
  fs::create_directories(dir / "full" / "x");
  EXPECT_NO_THROW(CFunc::FileDelete(P("full")));  // a non-empty folder stays
  EXPECT_TRUE(fs::exists(dir / "full" / "x"));
}

TEST(CFuncPrefs, StoresTexts) {
  CFunc::PPSetString("util_test_key", "值 1");
  EXPECT_EQ(CFunc::PPGetString("util_test_key"), "值 1");
  // An unset key reads as "", so this call cannot tell it from a stored empty text.
  EXPECT_EQ(CFunc::PPGetString("util_test_key_never_set"), "");
}

}  // namespace
