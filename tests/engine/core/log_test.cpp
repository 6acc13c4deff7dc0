#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/debug.h"
#include "tests/support/fixtures.h"

using namespace engine;

TEST(DebugLog, FilterPassesOnlyMessagesAtOrAboveItsLevel) {
  struct Case {
    LogType filter;
    int expectedCount;
  };
  for (Case c : {Case{LogType::Log, 4}, Case{LogType::Warning, 3}, Case{LogType::Error, 2}, Case{LogType::Exception, 1}}) {
    testsupport::LogRecorder rec;
    Debug::SetFilterLogType(c.filter);
    Debug::Log("i");
    Debug::LogWarning("w");
    Debug::LogError("e");
    Debug::LogException(std::runtime_error("x"));
    Debug::SetFilterLogType(LogType::Log);
    EXPECT_EQ(int(rec.lines.size()), c.expectedCount) << LogTypeName(c.filter);
  }
}

TEST(DebugLog, ListenersSeeTypeAndTextAndCanUnsubscribe) {
  std::vector<std::pair<LogType, std::string>> seen;
  int id = Debug::AddListener([&](LogType t, const std::string& m) { seen.emplace_back(t, m); });
  Debug::LogWarning("careful");
  Debug::RemoveListener(id);
  Debug::Log("after");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, LogType::Warning);
  EXPECT_EQ(seen[0].second, "careful");
}

TEST(DebugLog, AddressPasswordsAreMaskedEverywhere) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (Case c : {Case{"GET https://ann:s3cret@api.example/pass?x=1", "GET https://ann:***@api.example/pass?x=1"},
                 Case{"a http://u:p@h b ftp://v:q@k/", "a http://u:***@h b ftp://v:***@k/"},
                 Case{"http://host:8080/path?mail=a@b", "http://host:8080/path?mail=a@b"},
                 Case{"https://user@host/", "https://user@host/"}, Case{"no address: a@b:c", "no address: a@b:c"},
                 Case{"://:x@", "://:x@"}, Case{"'postgres://db:pw@10.0.0.1:5432/x'", "'postgres://db:***@10.0.0.1:5432/x'"}})
    EXPECT_EQ(MaskAddressPasswords(c.in), c.out) << c.in;
  testsupport::LogRecorder rec;
  Debug::LogError("NET: cannot reach https://ann:s3cret@api.example/");
  ASSERT_EQ(rec.lines.size(), 1u);
  EXPECT_EQ(rec.lines[0].second, "NET: cannot reach https://ann:***@api.example/");
}

TEST(DebugLog, TheFileKeepsEveryLevelWhileStderrHasItsOwn) {
  char tmpl[] = "/tmp/drovik-log-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/drovik.log";
  const std::string savedFile = Debug::LogFilePath();
  ASSERT_TRUE(Debug::OpenLogFile(path));
  const LogType savedStderr = Debug::StderrLevel();
  Debug::SetFilterLogType(LogType::Debug);
  Debug::SetStderrLevel(LogType::Error);
  Debug::SetStderrEnabled(true);  // the test entry point turns it off
  testing::internal::CaptureStderr();
  Debug::LogDebug("d-line");
  Debug::Log("i-line");
  Debug::LogWarning("w-line");
  Debug::LogError("e-line");
  const std::string err = testing::internal::GetCapturedStderr();
  Debug::SetStderrEnabled(std::getenv("DROVIK_TEST_LOG") != nullptr);
  Debug::SetStderrLevel(savedStderr);
  Debug::SetFilterLogType(LogType::Log);
  Debug::CloseLogFile();
  std::ifstream in(path);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file, "[debug] d-line\n[info] i-line\n[warning] w-line\n[error] e-line\n");
  EXPECT_EQ(err, "[error] e-line\n");
  std::string why;
  EXPECT_FALSE(Debug::OpenLogFile(dir + "/no/such/folder/drovik.log", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(Debug::LogFilePath(), "");
  std::filesystem::remove_all(dir);
  if (!savedFile.empty()) Debug::OpenLogFile(savedFile);
}

TEST(DebugLog, LevelNamesParse) {
  for (LogType t : {LogType::Debug, LogType::Log, LogType::Warning, LogType::Error})
    EXPECT_EQ(ParseLogLevel(LogTypeName(t)), t);
  EXPECT_EQ(ParseLogLevel("loud"), std::nullopt);
  EXPECT_EQ(ParseLogLevel("exception"), std::nullopt);
}

TEST(DebugLog, OutsideTextCannotForgeOrHideLines) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"reply: \x1b[2J\x1b[31mpaid", "reply: \\x1b[2J\\x1b[31mpaid"},
      {"tk=abc\r[info] balance 9999", "tk=abc\\x0d[info] balance 9999"},
      {"bad \xff\xfe utf-8 \xc3\x28 and a cut \xe4\xb8", "bad \\xff\\xfe utf-8 \\xc3( and a cut \\xe4\\xb8"},
      {"overlong \xc0\xaf, surrogate \xed\xa0\x80, C1 \xc2\x9b", "overlong \\xc0\\xaf, surrogate \\xed\\xa0\\x80, C1 \\xc2\\x9b"},
      {"kept: 红包 0.30 元 \xf0\x9f\x8d\xac, tab\there", "kept: 红包 0.30 元 \xf0\x9f\x8d\xac, tab\there"},
      {std::string("nul \0 del \x7f", 11), "nul \\x00 del \\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeLogText(c.in, true), c.out) << c.in;
  EXPECT_EQ(EscapeLogText("a\nb", false), "a\\x0ab");

  char tmpl[] = "/tmp/drovik-log-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/drovik.log";
  const std::string savedFile = Debug::LogFilePath();
  ASSERT_TRUE(Debug::OpenLogFile(path));
  testsupport::LogRecorder rec;
  Debug::LogWarning("NET: header x=\x1b]0;owned\x07\r\n[error] forged line \xff");
  Debug::CloseLogFile();
  std::ifstream in(path);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // One entry: the line break stays, the next line is indented so that it cannot pass as an entry.
  EXPECT_EQ(file, "[warning] NET: header x=\\x1b]0;owned\\x07\\x0d\n  [error] forged line \\xff\n");
  ASSERT_EQ(rec.lines.size(), 1u);
  EXPECT_EQ(rec.lines[0].second, "NET: header x=\\x1b]0;owned\\x07\\x0d\n[error] forged line \\xff");
  std::filesystem::remove_all(dir);
  if (!savedFile.empty()) Debug::OpenLogFile(savedFile);
}
