/*
 * Keeps the table of fuzz targets by name and does the one-time set-up that harnesses ask for on
 * each input. Static flags make later calls return early. With the engine compiled in, set-up uses
 * a scratch folder named after the process id and removes it at exit.
 */
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/core/debug.h"
#include "tests/fuzz/fuzz_target.h"

#ifdef DROVIK_FUZZ_WITH_ENGINE
#include "engine/setup/engine_setup.h"
#include "game/setup/game_setup.h"
#endif

namespace fuzz {

std::map<std::string, TargetFn>& Targets() {
  // Made on first use, because Register runs during static initialisation, in an order between
  // files that C++ does not fix.
  static std::map<std::string, TargetFn> targets;
  return targets;
}

bool Register(const char* name, TargetFn fn) {
  Targets()[name] = fn;
  return true;
}

void QuietLogs() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!std::getenv("DROVIK_FUZZ_LOG")) engine::Debug::SetStderrEnabled(false);
}

void InitEngineOnce() {
#ifdef DROVIK_FUZZ_WITH_ENGINE
  static bool done = false;
  if (done) return;
  done = true;
  QuietLogs();
  std::string dir = (std::filesystem::temp_directory_path() / ("drovik-fuzz-" + std::to_string(::getpid()))).string();
  engine::EngineOptions options;
  options.headless = true;
  options.dataDir = dir;
  options.seed = 1;
  options.logToFile = false;
  engine::InitEngine(options);
  game::InitGame();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all((std::filesystem::temp_directory_path() / ("drovik-fuzz-" + std::to_string(::getpid()))), ec);
  });
#endif
  QuietLogs();
}

}  // namespace fuzz
