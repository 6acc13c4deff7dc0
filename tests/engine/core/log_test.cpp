#include <gtest/gtest.h>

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
