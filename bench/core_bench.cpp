// Scene-graph cost: create, update and destroy objects with one component
// each. The per-object time is the baseline later engine work is held to.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace {

class Spinner : public engine::Component {
  DROVIK_COMPONENT(Spinner)
  float angle = 0;

protected:
  void Update() override { angle += 1.f; }
};

void BM_CreateUpdateDestroy(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    engine::Engine::Reset();
    std::vector<engine::GameObject*> objects;
    objects.reserve(n);
    for (int i = 0; i < n; ++i) {
      engine::GameObject* go = engine::GameObject::Create("o");
      go->AddComponent<Spinner>();
      objects.push_back(go);
    }
    engine::Engine::Step(1.f / 60.f);  // Start + Update
    engine::Engine::Step(1.f / 60.f);  // Update
    for (auto* go : objects) engine::Destroy(go);
    engine::Engine::Step(1.f / 60.f);  // destruction at the end of the frame
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["time_per_object"] = benchmark::Counter(
      double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateUpdateDestroy)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UpdateOnly(benchmark::State& state) {
  const int n = int(state.range(0));
  engine::Engine::Reset();
  for (int i = 0; i < n; ++i) engine::GameObject::Create("o")->AddComponent<Spinner>();
  engine::Engine::Step(1.f / 60.f);
  for (auto _ : state) engine::Engine::Step(1.f / 60.f);
  state.counters["time_per_object"] = benchmark::Counter(
      double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  engine::Engine::Reset();
}
BENCHMARK(BM_UpdateOnly)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
