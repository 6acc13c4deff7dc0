// Shared test helpers: a fixture that resets the engine around each test and
// a log recorder.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"

namespace testsupport {

// Records every log message while alive.
class LogRecorder {
public:
  LogRecorder() {
    id_ = engine::Debug::AddListener([this](engine::LogType t, const std::string& m) { lines.emplace_back(t, m); });
  }
  ~LogRecorder() { engine::Debug::RemoveListener(id_); }
  bool Contains(const std::string& part) const {
    for (auto& [t, m] : lines)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
  int Count(engine::LogType type) const {
    int n = 0;
    for (auto& [t, m] : lines) n += t == type;
    return n;
  }
  std::vector<std::pair<engine::LogType, std::string>> lines;

private:
  int id_ = 0;
};

// Each test starts from an empty scene at time 0.
class EngineTest : public ::testing::Test {
protected:
  void SetUp() override { engine::Engine::Reset(); }
  void TearDown() override { engine::Engine::Reset(); }
  static void Frames(int n, float dt = 1.f / 60.f) {
    for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
  }
};

}  // namespace testsupport
