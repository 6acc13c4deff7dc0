// How a landing piece feels on each board model, from a fixed drop:
//
//   build/bench/bench/drovik_bench --benchmark_filter=FeelDrop
//
// One piece of each kind is dropped onto the empty box floor from seventeen
// heights (the spawn point and up to 2 units below) at three places across,
// on every board model (or those DROVIK_FEEL_MODELS names, comma-separated).
// For each drop:
// - peak deformation: the farthest a ring body strays from its rest place
//   after the landing, as a share of the ring's radius (how far the picture
//   squashes; the picture bends with the ring bodies);
// - settle time: seconds from the landing (the first step on which the
//   piece falls at less than half its top speed) until the ring bodies stay
//   within 2% of the ring's radius of their places and the piece moves
//   slower than 0.1 units per second.
// The table gives the median of the 51 drops, their p10-p90 and mean. Not a
// timing: the figures are the same on any machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/platform/settings.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/fruit_series_type.h"
#include "sim/board/game_manager.h"
#include "sim/board/soft_object.h"
#include "sim/board/board_model.h"

namespace {

constexpr float DT = 1.f / 60.f;
constexpr int MAX_STEPS = 60 * 12;
// World units below the spawn point, and beside it.
// (The landing hardly depends on the place across, so most of the spread
// comes from the heights: seventeen of them, an eighth of a unit apart.)
constexpr float DROPS[] = {0.f,    0.125f, 0.25f, 0.375f, 0.5f,   0.625f, 0.75f, 0.875f, 1.f,
                           1.125f, 1.25f,  1.375f, 1.5f,  1.625f, 1.75f, 1.875f, 2.f};
constexpr float BESIDE[] = {-0.4f, 0.f, 0.4f};

struct DropFeel {
  double peak = 0;    // ring radii
  double settle = 0;  // seconds
};

double Deformation(Quorbex::SoftObject& soft) {
  double worst = 0;
  for (const auto& j : soft.joints()) {
    if (!j.Transform) continue;
    const double ring = engine::Vector2(j.StartLocalPosition).magnitude();
    if (ring <= 0) continue;
    worst = std::max(worst, double(engine::Vector2(j.Transform->localPosition() - j.StartLocalPosition).magnitude()) / ring);
  }
  return worst;
}

// DROVIK_FEEL_SHIFT (units, default 0) lowers every drop by that much: the
// same model's figures at heights in between show how much of a difference
// between models the choice of heights alone makes.
float DropShift() {
  const char* env = std::getenv("DROVIK_FEEL_SHIFT");
  return env ? float(std::atof(env)) : 0.f;
}

DropFeel Drop(const char* model, Quorbex::FruitSeriesType kind, float below, float beside) {
  engine::Settings::Set("board.model", model);
  engine::Engine::Reset();
  engine::Input::Reset();
  engine::Random::InitState(1);
  DropFeel feel;
  if (!engine::SceneManager::LoadScene("Game")) return std::fprintf(stderr, "FEEL: no board scene\n"), feel;
  engine::Engine::Step(DT);
  engine::Engine::Step(DT);
  Quorbex::GameManager* gm = Quorbex::GameManager::Instance();
  Quorbex::FruitManager* fm = gm->m_FruitManager.get();
  engine::Transform* anchor = gm->m_SpawnFruitPosTrans.get();
  if (!anchor || !fm) return std::fprintf(stderr, "FEEL: no board\n"), feel;
  // As in the game: the piece comes at the spawn point (lowered with the
  // anchor, so that nothing is teleported), hangs for a second, and is
  // dropped; it lands on the empty floor. Five heights: the landing speed
  // and the step on which it lands differ.
  engine::Vector3 at = anchor->position();
  at.y -= below + DropShift();
  at.x += beside;
  anchor->SetPosition(at);
  Quorbex::Fruit* f = fm->SpawnFruit(kind, at, anchor, false);
  if (!f) return std::fprintf(stderr, "FEEL: no piece\n"), feel;
  auto* soft = f->GetComponent<Quorbex::SoftObject>();
  engine::Rigidbody2D* body = f->m_Rigidbody2D();
  for (int step = 0; step < 60; ++step) engine::Engine::Step(DT);
  f->Fall();
  float topSpeed = 0;
  int landed = -1, lastMoving = -1;
  for (int step = 0; step < MAX_STEPS; ++step) {
    engine::Engine::Step(DT);
    const float fall = -body->velocity().y;
    topSpeed = std::max(topSpeed, fall);
    if (landed < 0) {
      if (topSpeed > 1.f && fall < 0.5f * topSpeed) landed = step;
      else continue;
    }
    const double d = soft ? Deformation(*soft) : 0;
    feel.peak = std::max(feel.peak, d);
    if (d > 0.02 || body->velocity().magnitude() > 0.1f) lastMoving = step;
  }
  feel.settle = landed < 0 ? 0 : double(std::max(lastMoving, landed) - landed + 1) * DT;
  return feel;
}

struct Spread {
  double median = 0, min = 0, max = 0, mean = 0;
};

// Median and p10-p90 (nearest rank).
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[size_t(q * double(v.size() - 1) + 0.5)]; };
  double sum = 0;
  for (double x : v) sum += x;
  return {at(0.5), at(0.1), at(0.9), sum / double(v.size())};
}

// The models compared: DROVIK_FEEL_MODELS (names, comma-separated), else every board model.
std::vector<std::string> FeelModels() {
  std::vector<std::string> names;
  if (const char* env = std::getenv("DROVIK_FEEL_MODELS")) {
    std::string list = env;
    for (size_t at = 0; at <= list.size();) {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      if (comma > at) names.push_back(list.substr(at, comma - at));
      at = comma + 1;
    }
  }
  if (names.empty())
    for (const Quorbex::BoardModel* m : Quorbex::BoardModels()) names.emplace_back(m->name);
  return names;
}

void BM_FeelDrop(benchmark::State& state) {
  const std::vector<std::string> models = FeelModels();
  struct Row {
    std::vector<Spread> peak, settle;
  };
  std::vector<Row> rows(size_t(Quorbex::FruitSeriesType::SUM_COUNT));
  for (auto _ : state) {
    for (int k = 0; k < int(Quorbex::FruitSeriesType::SUM_COUNT); ++k) {
      for (const std::string& model : models) {
        std::vector<double> peaks, settles;
        for (float below : DROPS)
          for (float beside : BESIDE) {
            DropFeel f = Drop(model.c_str(), Quorbex::FruitSeriesType(k), below, beside);
            peaks.push_back(f.peak);
            settles.push_back(f.settle);
          }
        rows[size_t(k)].peak.push_back(SpreadOf(peaks));
        rows[size_t(k)].settle.push_back(SpreadOf(settles));
      }
    }
  }
  engine::Settings::Set("board.model", Quorbex::GameBoardModel().name);
  engine::Engine::Reset();
  std::printf("\na landing piece, dropped onto the floor from the spawn point and 0.125 to 2 units below it, and 0.4 units\n"
              "to either side (51 drops a kind; median [p10-p90] mean)\n");
  std::printf("%-12s", "kind");
  for (const std::string& m : models) std::printf(" %-26s", ("peak " + m).c_str());
  for (const std::string& m : models) std::printf(" %-26s", ("settle s " + m).c_str());
  std::printf("\n");
  auto cell = [](const Spread& s, const char* fmt) {
    char a[64];
    std::snprintf(a, sizeof a, fmt, s.median, s.min, s.max, s.mean);
    return std::string(a);
  };
  for (int k = 0; k < int(rows.size()); ++k) {
    const Row& r = rows[size_t(k)];
    std::printf("%-12s", Quorbex::FruitSeriesTypeName(Quorbex::FruitSeriesType(k)).c_str());
    for (const Spread& s : r.peak) std::printf(" %-26s", cell(s, "%.3f [%.3f-%.3f] %.3f").c_str());
    for (const Spread& s : r.settle) std::printf(" %-26s", cell(s, "%.2f [%.2f-%.2f] %.2f").c_str());
    std::printf("\n");
  }
  std::printf("(peak: how far a ring body strays, in ring radii; settle: seconds from the landing until the ring\n"
              " stays within 2%% of its radius and the piece moves slower than 0.1 units/s)\n\n");
  std::fflush(stdout);
}
BENCHMARK(BM_FeelDrop)->Iterations(1)->Unit(benchmark::kSecond);

// The same drop sequence on each model, drawn at the same frames: with
// DROVIK_FEEL_PICTURES=DIR it writes DIR/<model>-<frame>.png (six digits),
// which tools/side_by_side.py puts side by side. Twenty pieces of fixed
// kinds dropped at fixed places, one every 70 frames, so the sequence is the
// same whatever the pieces then do (the board's own random piece is taken
// away as it comes).
void BM_FeelPictures(benchmark::State& state) {
  const char* dir = std::getenv("DROVIK_FEEL_PICTURES");
  constexpr int KINDS[] = {0, 1, 2, 0, 3, 1, 0, 2, 4, 1, 0, 3, 2, 1, 0, 4, 2, 3, 1, 0};
  constexpr float XS[] = {0, -0.5f, 0.4f, 0.1f, -0.2f, 0.6f, -0.7f, 0.3f, 0, -0.4f,
                          0.5f, -0.1f, 0.2f, -0.6f, 0.7f, 0, -0.3f, 0.4f, -0.5f, 0.1f};
  constexpr int EVERY = 70;
  constexpr int SHOTS[] = {300, 700, 1100, 1600};
  for (auto _ : state) {
    if (!dir) {
      state.SkipWithError("set DROVIK_FEEL_PICTURES=DIR to draw the pictures");
      break;
    }
    for (const std::string& name : FeelModels()) {
      const char* model = name.c_str();
      engine::Settings::Set("board.model", model);
      engine::Engine::Reset();
      engine::Input::Reset();
      engine::Random::InitState(1);
      if (!engine::SceneManager::LoadScene("Game")) break;
      engine::Engine::Step(DT);
      engine::Engine::Step(DT);
      Quorbex::GameManager* gm = Quorbex::GameManager::Instance();
      Quorbex::FruitManager* fm = gm->m_FruitManager.get();
      engine::Transform* anchor = gm->m_SpawnFruitPosTrans.get();
      if (!fm || !anchor) break;
      const engine::Vector3 spawn = anchor->position();
      const float half = 0.5f * (fm->m_FruitXRightLimitValue - fm->m_FruitXLeftLimitValue);
      for (int frame = 1; frame <= SHOTS[std::size(SHOTS) - 1]; ++frame) {
        if (Quorbex::Fruit* hanging = fm->CurFruit()) hanging->gameObject()->SetActive(false);
        const int drop = frame / EVERY - 1;
        if (frame % EVERY == 0 && drop >= 0 && drop < int(std::size(KINDS))) {
          engine::Vector3 at = spawn;
          at.x += XS[drop] * half * 0.8f;
          if (Quorbex::Fruit* f = fm->SpawnFruit(Quorbex::FruitSeriesType(KINDS[drop]), at, anchor, false)) f->Fall();
        }
        const bool shot = std::find(std::begin(SHOTS), std::end(SHOTS), frame) != std::end(SHOTS);
        if (shot) engine::Graphics::EnableOffscreen(engine::Screen::width(), engine::Screen::height());
        engine::Engine::Step(DT);
        if (shot) {
          char name[64];
          std::snprintf(name, sizeof name, "/%s-%06d.png", model, frame);
          engine::Graphics::SavePNG(dir + std::string(name));
          engine::Graphics::DisableOffscreen();
        }
      }
    }
  }
  engine::Settings::Set("board.model", Quorbex::GameBoardModel().name);
  engine::Engine::Reset();
}
BENCHMARK(BM_FeelPictures)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
