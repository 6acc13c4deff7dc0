// The simulator's throughput: whole bot games per second on one process, and
// on every core at once (counter `scaling` = games/s on J processes over J
// times the one-process rate, measured in the same run; 1 is linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/simulate.h"

namespace {

constexpr double GAME_CAP_SECONDS = 120;  // a bot game runs some 8 minutes; capped for a short bench
constexpr int GAMES_PER_PROCESS = 3;

struct Rate {
  double gamesPerSecond = 0;
  double simPerWall = 0;  // simulated seconds per wall-clock second, all processes together
};

Rate Measure(int jobs, int games) {
  app::SimulationOptions o;
  o.games = games;
  o.jobs = jobs;
  o.maxSeconds = GAME_CAP_SECONDS;
  o.plots = false;
  o.progress = false;
  o.outDir = (std::filesystem::temp_directory_path() / ("drovik-bench-sim-" + std::to_string(::getpid()))).string();
  std::ostringstream out;
  auto t0 = std::chrono::steady_clock::now();
  const int rc = app::RunSimulation(o, out);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  Rate r;
  std::ifstream in(std::filesystem::path(o.outDir) / "summary.json");
  nlohmann::json summary = nlohmann::json::parse(in, nullptr, false);
  if (rc == 0 && wall > 0 && summary.is_object()) {
    r.gamesPerSecond = double(games) / wall;
    r.simPerWall = summary.value("simulatedSeconds", 0.0) / wall;
  }
  std::error_code ec;
  std::filesystem::remove_all(o.outDir, ec);
  return r;
}

void BM_SimulateScaling(benchmark::State& state) {
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int jobs = state.range(0) > 0 ? int(state.range(0)) : cores;
  Rate oneRate, manyRate;
  for (auto _ : state) {
    oneRate = Measure(1, GAMES_PER_PROCESS);
    manyRate = Measure(jobs, GAMES_PER_PROCESS * jobs);
  }
  const double one = oneRate.gamesPerSecond, many = manyRate.gamesPerSecond;
  state.counters["jobs"] = jobs;
  state.counters["games_per_s_1"] = one;
  state.counters["games_per_s_J"] = many;
  state.counters["games_per_s_per_core"] = many / jobs;
  state.counters["scaling"] = one > 0 ? many / (jobs * one) : 0;
  state.counters["sim_per_wall_1"] = oneRate.simPerWall;  // one process, null renderer
}
// 0: one process per core.
BENCHMARK(BM_SimulateScaling)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
