// Benchmark entry point: the engine runs headless, logging only errors.
// Each bench file adds its benchmarks; ratios against a baseline measured in
// the same run are reported as counters (ours/raw).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/core/debug.h"
#include "engine/setup/engine_setup.h"
#include "game/setup/game_setup.h"

int main(int argc, char** argv) {
  engine::EngineOptions options;
  options.headless = true;
  options.dataDir = (std::filesystem::temp_directory_path() / ("drovik-bench-" + std::to_string(::getpid()))).string();
  options.seed = 1;
  options.logToFile = false;
  engine::InitEngine(options);
  game::InitGame();
  engine::Debug::SetFilterLogType(engine::LogType::Error);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  engine::ShutdownEngine();
  std::error_code ec;
  std::filesystem::remove_all(options.dataDir, ec);
  return 0;
}
