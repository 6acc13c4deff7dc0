// Physics step cost: N dynamic circles settled on a floor between two walls,
// stepped through our physics layer and, in the same run, the same world
// built directly on Box2D. The "ratio" counter is ours / raw per step
// (target: at most 1.10 at N = 200). "Settled" lets resting bodies sleep, as
// the game does; "Awake" keeps every body in the solver.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider2d.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/rigidbody2d.h"

namespace {

constexpr float RADIUS = 0.25f;
constexpr float DT = 1.f / 60.f;
constexpr int SETTLE_STEPS = 600;
constexpr int COLUMNS = 10;

engine::Vector2 SlotOf(int i) {
  int row = i / COLUMNS, col = i % COLUMNS;
  // Odd rows shifted by half a slot so the pile packs instead of stacking in columns.
  return {-2.5f + 0.55f * float(col) + (row % 2 ? 0.2f : 0.f), 0.3f + 0.55f * float(row)};
}

struct Box {
  float x, y, hx, hy;
};
constexpr Box BOXES[] = {{0, -0.5f, 4, 0.5f}, {-3.5f, 20, 0.5f, 20}, {3.5f, 20, 0.5f, 20}};

void BuildOurs(int n) {
  engine::Engine::Reset();
  for (const Box& b : BOXES) {
    engine::GameObject* go = engine::GameObject::Create("Wall");
    go->transform()->SetPosition({b.x, b.y});
    go->AddComponent<engine::BoxCollider2D>()->SetSize({2 * b.hx, 2 * b.hy});
  }
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Ball");
    go->transform()->SetPosition(SlotOf(i));
    go->AddComponent<engine::Rigidbody2D>();  // mass 1
    go->AddComponent<engine::CircleCollider2D>()->SetRadius(RADIUS);
  }
}

std::unique_ptr<b2World> BuildRaw(int n) {
  auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  for (const Box& b : BOXES) {
    b2BodyDef def;
    def.position.Set(b.x, b.y);
    b2PolygonShape shape;
    shape.SetAsBox(b.hx, b.hy);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.friction = 0.4f;
    world->CreateBody(&def)->CreateFixture(&fd);
  }
  for (int i = 0; i < n; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    engine::Vector2 p = SlotOf(i);
    def.position.Set(p.x, p.y);
    def.angularDamping = 0.05f;
    b2CircleShape shape;
    shape.m_radius = RADIUS;
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.friction = 0.4f;
    fd.density = 1.f / (engine::Mathf::PI * RADIUS * RADIUS);  // mass 1, as ours
    world->CreateBody(&def)->CreateFixture(&fd);
  }
  return world;
}

void StepComparison(benchmark::State& state, bool allowSleep) {
  const int n = int(state.range(0));
  BuildOurs(n);
  engine::Physics2D::SetSleepingAllowed(allowSleep);
  auto raw = BuildRaw(n);
  raw->SetAllowSleeping(allowSleep);
  for (int i = 0; i < SETTLE_STEPS; ++i) {
    engine::Physics2D::Simulate(DT);
    raw->Step(DT, 8, 3);
  }
  using Clock = std::chrono::steady_clock;
  double ours = 0, bare = 0;
  for (auto _ : state) {
    // Interleaved so that both see the same machine state.
    auto t0 = Clock::now();
    engine::Physics2D::Simulate(DT);
    auto t1 = Clock::now();
    raw->Step(DT, 8, 3);
    auto t2 = Clock::now();
    ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
    bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  double steps = double(state.iterations());
  state.counters["ours_us"] = ours / steps;
  state.counters["raw_us"] = bare / steps;
  state.counters["ratio"] = bare > 0 ? ours / bare : 0;
  engine::Engine::Reset();
}

void BM_PhysicsStepSettled(benchmark::State& state) { StepComparison(state, true); }
void BM_PhysicsStepAwake(benchmark::State& state) { StepComparison(state, false); }

BENCHMARK(BM_PhysicsStepSettled)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepAwake)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
