// Test entry point: the engine runs headless with a scratch data folder and
// with stderr logging off (tests read the log through a listener).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/debug.h"
#include "engine/setup/engine_setup.h"
#include "game/server/web_data_manager.h"
#include "game/setup/game_setup.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test clients talk to servers that close connections on purpose (limits, deadlines, kills):
  // a write to a closed socket must fail the call under test, not kill the test process.
  std::signal(SIGPIPE, SIG_IGN);
  std::string dir = (std::filesystem::temp_directory_path() / ("drovik-test-" + std::to_string(::getpid()))).string();
  engine::EngineOptions options;
  options.headless = true;
  options.dataDir = dir;
  options.seed = 12345;
  options.logToFile = false;
  engine::InitEngine(options);
  game::InitGame();
  // Loading the board must not log in to a server; the login tests turn it on.
  WebDataManager::InstallLoginOnGameStart(false);
  if (!std::getenv("DROVIK_TEST_LOG")) engine::Debug::SetStderrEnabled(false);
  int rc = RUN_ALL_TESTS();
  engine::ShutdownEngine();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
