// The simulator's throughput, printed as a table:
//
//   build/bench/bench/drovik_bench --benchmark_filter=Simulate
//
// - the headless board speed: whole bot games (seeds 1-3, to game over or the
//   600 s cap) one after another on one process, in simulated seconds per
//   wall-clock second (null renderer, fixed 1/60 s frames);
// - games per second on 1, 2, 4, 8 and all cores: eight games per process,
//   each stopped at 120 simulated seconds, so every process has the same
//   work (and enough of it that a worker on a slower core plays fewer); `scaling` is games/s on J processes over J times the one-process
//   rate measured in the same run (1 is linear); `cpu scaling` is the CPU
//   time per game on one process over that on J (1 when the processes do not
//   slow one another down, however busy the machine is).
// - what bounds the headless board speed: the same whole games (and the same
//   seeds capped at 120 s) played in this process, with Box2D's own step
//   timed apart; `box2d share` is that time over the wall time, `bound` the
//   speed the games would reach if everything but Box2D's step were free.
// - the board models: the same whole and capped games on every board model,
//   alternating, and each one's speed over today's ("ring", board version 1).
// Everything is wall-clock time of the real simulator (fork, pipes, the
// parent's collection, the summary) on whatever else the machine is running:
// the table starts with the load average, and a figure is only as clean as
// the machine was quiet.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/simulate.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_bench.h"
#include "engine/platform/settings.h"
#include "sim/board/board_model.h"

namespace {

constexpr double CAPPED_SECONDS = 120;  // a bot game runs some 8 minutes; capped for the scaling rows
constexpr int GAMES_PER_PROCESS = 8;
constexpr int WHOLE_GAMES = 3;

struct Rate {
  double wall = 0;
  double gamesPerSecond = 0;
  double simPerWall = 0;  // simulated seconds per wall-clock second, all processes together
  double cpuPerGame = 0;  // CPU seconds (user + system) of the worker processes per game
};

double ChildrenCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

Rate Measure(int jobs, int games, double maxSeconds) {
  app::SimulationOptions o;
  o.games = games;
  o.jobs = jobs;
  o.maxSeconds = maxSeconds;
  o.plots = false;
  o.progress = false;
  o.outDir = (std::filesystem::temp_directory_path() / ("drovik-bench-sim-" + std::to_string(::getpid()))).string();
  std::ostringstream out;
  const double cpu0 = ChildrenCpuSeconds();
  auto t0 = std::chrono::steady_clock::now();
  const int rc = app::RunSimulation(o, out);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = ChildrenCpuSeconds() - cpu0;
  Rate r;
  std::ifstream in(std::filesystem::path(o.outDir) / "summary.json");
  nlohmann::json summary = nlohmann::json::parse(in, nullptr, false);
  if (rc == 0 && wall > 0 && summary.is_object()) {
    r.wall = wall;
    r.gamesPerSecond = double(games) / wall;
    r.simPerWall = summary.value("simulatedSeconds", 0.0) / wall;
    r.cpuPerGame = cpu / double(games);
  }
  std::error_code ec;
  std::filesystem::remove_all(o.outDir, ec);
  return r;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  if (!(in >> one >> five >> fifteen)) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", one, five, fifteen);
  return text;
}

void BM_SimulateScaling(benchmark::State& state) {
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> jobs;
  for (int j : {1, 2, 4, 8, cores})
    if (j <= cores && std::find(jobs.begin(), jobs.end(), j) == jobs.end()) jobs.push_back(j);
  Rate whole;
  std::vector<Rate> rows;
  const std::string loadBefore = LoadAverage();
  for (auto _ : state) {
    whole = Measure(1, WHOLE_GAMES, 600);
    rows.clear();
    for (int j : jobs) rows.push_back(Measure(j, GAMES_PER_PROCESS * j, CAPPED_SECONDS));
    // The baseline of every ratio: the better of two one-process runs, so a
    // hiccup in a one-second run does not inflate the scaling of the others.
    if (Rate again = Measure(1, GAMES_PER_PROCESS, CAPPED_SECONDS); again.gamesPerSecond > rows.front().gamesPerSecond)
      rows.front() = again;
  }
  const double one = rows.front().gamesPerSecond;
  std::printf("\nsimulator on %d cores; load average before %s, after %s\n", cores, loadBefore.c_str(),
              LoadAverage().c_str());
  std::printf("headless board speed, %d whole games on one process: %.0f simulated s per wall s, %.3f games/s\n",
              WHOLE_GAMES, whole.simPerWall, whole.gamesPerSecond);
  std::printf("%5s %6s %8s %9s %14s %9s %13s %11s %12s\n", "jobs", "games", "wall s", "games/s", "games/s/proc",
              "scaling", "sim s/wall s", "cpu s/game", "cpu scaling");
  for (size_t k = 0; k < jobs.size(); ++k) {
    const Rate& r = rows[k];
    const double scaling = one > 0 ? r.gamesPerSecond / (jobs[k] * one) : 0;
    const double cpuScaling = r.cpuPerGame > 0 ? rows.front().cpuPerGame / r.cpuPerGame : 0;
    std::printf("%5d %6d %8.2f %9.2f %14.2f %9.2f %13.0f %11.3f %12.2f\n", jobs[k], GAMES_PER_PROCESS * jobs[k],
                r.wall, r.gamesPerSecond, r.gamesPerSecond / jobs[k], scaling, r.simPerWall, r.cpuPerGame, cpuScaling);
  }
  std::printf("(scaling rows: %d games of at most %.0f simulated s per process; cpu scaling: CPU time per game on\n"
              " one process over that on J, 1 when the processes do not slow one another, whatever else runs)\n\n",
              GAMES_PER_PROCESS, CAPPED_SECONDS);
  std::fflush(stdout);
  const Rate& all = rows.back();
  state.counters["sim_per_wall_1"] = whole.simPerWall;
  state.counters["games_per_s_1"] = one;
  state.counters["games_per_s_all"] = all.gamesPerSecond;
  state.counters["scaling_all"] = one > 0 ? all.gamesPerSecond / (jobs.back() * one) : 0;
}
BENCHMARK(BM_SimulateScaling)->Iterations(1)->Unit(benchmark::kSecond);

struct Bound {
  double simulated = 0, wall = 0, box2d = 0, cpu = 0;
  double simPerWall() const { return wall > 0 ? simulated / wall : 0; }
  double simPerCpu() const { return cpu > 0 ? simulated / cpu : 0; }
  void Add(const Bound& o) {
    simulated += o.simulated;
    wall += o.wall;
    box2d += o.box2d;
    cpu += o.cpu;
  }
  double share() const { return wall > 0 ? box2d / wall : 0; }
  double bound() const { return box2d > 0 ? simulated / box2d : 0; }
};

double SelfCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

Bound PlayTimed(double maxSeconds) {
  Bound b;
  engine::physics_bench::SetStepClock(&b.box2d);
  for (uint64_t seed = 1; seed <= WHOLE_GAMES; ++seed) {
    auto t0 = std::chrono::steady_clock::now();
    const double c0 = SelfCpuSeconds();
    b.simulated += app::PlayBoardGame(seed, maxSeconds).length;
    b.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    b.cpu += SelfCpuSeconds() - c0;
  }
  engine::physics_bench::SetStepClock(nullptr);
  engine::Engine::Reset();
  return b;
}

void BM_SimulateBound(benchmark::State& state) {
  Bound whole, capped;
  for (auto _ : state) {
    whole = PlayTimed(600);
    capped = PlayTimed(CAPPED_SECONDS);
  }
  std::printf("\nwhat bounds the headless board speed (seeds 1-%d in this process; load average %s)\n", WHOLE_GAMES,
              LoadAverage().c_str());
  std::printf("%-24s %13s %12s %14s\n", "games", "sim s/wall s", "box2d share", "bound s/wall s");
  std::printf("%-24s %13.0f %12.2f %14.0f\n", "whole", whole.simPerWall(), whole.share(), whole.bound());
  std::printf("%-24s %13.0f %12.2f %14.0f\n", "capped at 120 s", capped.simPerWall(), capped.share(),
              capped.bound());
  std::printf("(bound: the speed if everything but Box2D's own step took no time)\n\n");
  std::fflush(stdout);
  state.counters["sim_per_wall_whole"] = whole.simPerWall();
  state.counters["box2d_share_whole"] = whole.share();
  state.counters["bound_whole"] = whole.bound();
  state.counters["sim_per_wall_capped"] = capped.simPerWall();
  state.counters["box2d_share_capped"] = capped.share();
}
BENCHMARK(BM_SimulateBound)->Iterations(1)->Unit(benchmark::kSecond);

// Every board model against today's ("ring", version 1), in this process:
// the same seeds' whole and capped games on each, in alternating rounds, so
// that all see the same machine. Beside the wall-clock speed, the speed per
// CPU second of this process, which a busy machine disturbs far less.
void BM_SimulateModels(benchmark::State& state) {
  constexpr int ROUNDS = 2;
  const std::vector<const Quorbex::BoardModel*>& models = Quorbex::BoardModels();
  std::vector<Bound> whole(models.size()), capped(models.size());
  for (auto _ : state) {
    for (int round = 0; round < ROUNDS; ++round) {
      for (size_t m = 0; m < models.size(); ++m) {
        engine::Settings::Set("board.model", models[m]->name);
        Bound w = PlayTimed(600), c = PlayTimed(CAPPED_SECONDS);
        whole[m].Add(w);
        capped[m].Add(c);
      }
    }
    engine::Settings::Set("board.model", Quorbex::GameBoardModel().name);
  }
  std::printf("\nboard models, seeds 1-%d, %d alternating rounds in this process (load average %s)\n", WHOLE_GAMES,
              ROUNDS, LoadAverage().c_str());
  std::printf("%-8s %-16s %13s %13s %10s %14s %14s\n", "model", "games", "sim s/wall s", "sim s/CPU s", "box2d",
              "wall over ring", "CPU over ring");
  auto rows = [&](const char* name, const std::vector<Bound>& b) {
    for (size_t m = 0; m < models.size(); ++m) {
      const double wall = b[0].simPerWall() > 0 ? b[m].simPerWall() / b[0].simPerWall() : 0;
      const double cpu = b[0].simPerCpu() > 0 ? b[m].simPerCpu() / b[0].simPerCpu() : 0;
      std::printf("%-8s %-16s %13.0f %13.0f %10.2f %14.2f %14.2f\n", models[m]->name, name, b[m].simPerWall(),
                  b[m].simPerCpu(), b[m].share(), wall, cpu);
      state.counters[std::string(models[m]->name) + "_" + name + "_sim_per_wall"] = b[m].simPerWall();
      state.counters[std::string(models[m]->name) + "_" + name + "_cpu_over_ring"] = cpu;
    }
  };
  rows("whole", whole);
  rows("capped", capped);
  std::printf("(simulated seconds per wall-clock second and per CPU second of this process; box2d: the share of\n"
              " Box2D's own step in the wall time; capped: the same seeds stopped at %.0f s)\n\n", CAPPED_SECONDS);
  std::fflush(stdout);
}
BENCHMARK(BM_SimulateModels)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
