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
