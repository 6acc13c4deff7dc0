// Board frame cost: the real game scene with 25, 50 or 100 soft pieces
// settled in the box, one full Engine::Step (physics, contacts, the board's
// managers, soft-sprite meshes, routines, UI, null renderer) against a bare
// Box2D world holding a copy of the same bodies, shapes and springs, stepped
// in the same run. "ratio" is ours / raw (target: at most 1.30 at 100).
// Merges are held off so the piece count stays fixed. rest:0 keeps every
// soft body simulated (the heavy case: a pile that never lies still);
// rest:1 lets still pieces rest their joints as in the game, and the bare
// copy then holds the same resting bodies, disabled. model:M is the board
// model of that place in Quorbex::BoardModels() (0 "ring", board version 1,
// 1 "light", 2 "swept"); the bare copy steps with the same solver passes and
// continuous collision.
//
// Autoplay speed: the bot plays whole games headless; "sim_per_wall" is
// simulated seconds per wall-clock second (target: at least 200).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics_bench.h"
#include "engine/platform/settings.h"
#include "engine/render/screen.h"
#include "sim/bot/autoplay_bot.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_manager.h"
#include "sim/board/soft_object.h"
#include "sim/board/board_model.h"

namespace {

constexpr float DT = 1.f / 60.f;
constexpr int GAME_SCENE = 1;
constexpr int SETTLE_FRAMES = 360;

void LoadBoard(uint32_t seed = 1) {
  engine::Engine::Reset();
  engine::Input::Reset();
  engine::Screen::SetResolution(450, 800);
  engine::Random::InitState(seed);
  engine::SceneManager::LoadScene(GAME_SCENE);
  for (int i = 0; i < 2; ++i) engine::Engine::Step(DT);
}

// n small pieces (kinds 0..3) placed in rows; one frame builds their bodies.
void FillBoard(int n, bool rest) {
  LoadBoard();
  if (!rest) engine::Physics2D::SetSleepingAllowed(false);
  Quorbex::FruitManager* fm = Quorbex::GameManager::Instance()->m_FruitManager.get();
  for (int i = 0; i < n; ++i) {
    int row = i / 9, col = i % 9;
    engine::Vector3 pos{-3.6f + 0.9f * float(col) + (row % 2 ? 0.3f : 0.f), -5.5f + 0.95f * float(row), 0};
    Quorbex::Fruit* f =
        fm->SpawnFruit(Quorbex::FruitSeriesType((i * 7 + row) % 4), pos, fm->m_SpawnFruitPosTrans.get(), false);
    if (!f) continue;
    f->isCollider = false;  // no merging: the count stays n
    if (!rest) f->GetComponent<Quorbex::SoftObject>()->restTime = 0;
    f->EnableFruit();
  }
  engine::Engine::Step(DT);
}

void BM_BoardFrame(benchmark::State& state) {
  const int n = int(state.range(0));
  engine::Settings::Set("board.model", Quorbex::BoardModels().at(size_t(state.range(2)))->name);
  FillBoard(n, state.range(1) != 0);
  for (int i = 0; i < SETTLE_FRAMES; ++i) engine::Engine::Step(DT);
  auto raw = engine::physics_bench::CopyToBareWorld();
  const int vel = engine::Physics2D::velocityIterations(), pos = engine::Physics2D::positionIterations();
  using Clock = std::chrono::steady_clock;
  double ours = 0, bare = 0;
  for (auto _ : state) {
    // Interleaved so that both see the same machine state.
    auto t0 = Clock::now();
    engine::Engine::Step(DT);
    auto t1 = Clock::now();
    raw->Step(DT, vel, pos);
    auto t2 = Clock::now();
    ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
    bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  double steps = double(state.iterations());
  state.counters["bodies"] = raw->GetBodyCount();
  state.counters["joints"] = raw->GetJointCount();
  state.counters["ours_us"] = ours / steps;
  state.counters["raw_us"] = bare / steps;
  state.counters["ratio"] = bare > 0 ? ours / bare : 0;
  engine::Engine::Reset();
  engine::Settings::Set("board.model", Quorbex::GameBoardModel().name);
}
BENCHMARK(BM_BoardFrame)
    ->ArgNames({"pieces", "rest", "model"})
    ->ArgsProduct({{25, 50, 100}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// Whole games (or 90 simulated seconds) played by the bot, one for each of
// GAME_SEEDS: one game alone says more about its own pile than about speed.
void BM_AutoplaySpeed(benchmark::State& state) {
  constexpr int MAX_FRAMES = 90 * 60;
  constexpr uint32_t GAME_SEEDS[] = {1, 2, 3, 4, 5, 6};
  double simulated = 0, wall = 0;
  int64_t frames = 0, games = 0;
  for (auto _ : state) {
    for (uint32_t seed : GAME_SEEDS) {
      LoadBoard(seed);
      app::AutoplayBot bot;
      Quorbex::GameManager* gm = Quorbex::GameManager::Instance();
      const double start = engine::Time::timeAsDouble();
      auto t0 = std::chrono::steady_clock::now();
      int i = 0;
      for (; i < MAX_FRAMES && !gm->m_IsGameOVer; ++i) {
        bot.BeforeFrame();
        engine::Engine::Step(DT);
      }
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      simulated += engine::Time::timeAsDouble() - start;
      frames += i;
      ++games;
    }
  }
  state.counters["frames_per_game"] = games ? double(frames) / double(games) : 0;
  state.counters["sim_per_wall"] = wall > 0 ? simulated / wall : 0;
  engine::Engine::Reset();
}
BENCHMARK(BM_AutoplaySpeed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
