#include "engine/core/engine.h"

#include <algorithm>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/routine.h"

namespace engine {

namespace {
struct SystemEntry {
  int id;
  FramePhase phase;
  int order;
  std::string name;
  Engine::System fn;
};
struct LoopState {
  std::vector<SystemEntry> systems;
  int nextId = 1;
  uint64_t version = 1;  // bumped by every change of the system list
  struct PhaseCache {
    uint64_t version = 0;
    std::vector<SystemEntry> systems;
  };
  PhaseCache phaseCache[int(FramePhase::Render) + 1];
  double accumulator = 0;
  std::vector<std::function<void()>> resetHooks;
};
LoopState& L() {
  static LoopState l;
  return l;
}

void RunPhase(FramePhase phase) {
  // Each phase walks its own copy of its systems, made again only when the
  // list changed: a system may add or remove systems without disturbing the
  // walk, and a frame allocates nothing here.
  LoopState& l = L();
  auto& cache = l.phaseCache[int(phase)];
  if (cache.version != l.version) {
    cache.systems.clear();
    for (auto& s : l.systems)
      if (s.phase == phase) cache.systems.push_back(s);
    cache.version = l.version;
  }
  for (auto& s : cache.systems) SafeCall(nullptr, s.fn);
}

// Up to this many fixed steps per frame; the rest of a long frame is dropped.
constexpr int kMaxFixedSteps = 8;
}  // namespace

void Engine::Step(float dt) {
  Time::BeginFrame(dt);
  RunPhase(FramePhase::Input);

  LoopState& l = L();
  l.accumulator += Time::deltaTime();
  const double fixed = Time::fixedDeltaTime();
  int steps = 0;
  while (l.accumulator + 1e-7 >= fixed && steps < kMaxFixedSteps) {
    Time::SetInFixedStep(true);
    RunPhase(FramePhase::FixedStep);
    World::FixedUpdatePass();
    Time::SetInFixedStep(false);
    l.accumulator -= fixed;
    ++steps;
  }
  if (steps == kMaxFixedSteps && l.accumulator > fixed) l.accumulator = 0;
  if (l.accumulator < 0) l.accumulator = 0;
  lastFixedSteps_ = steps;

  World::StartAndUpdatePass();
  Routines::Step();
  World::LateUpdatePass();
  RunPhase(FramePhase::PostUpdate);
  World::EndOfFrame();
  RunPhase(FramePhase::EndOfFrame);
  RunPhase(FramePhase::Render);
}

int Engine::AddSystem(FramePhase phase, int order, const std::string& name, System fn) {
  LoopState& l = L();
  int id = l.nextId++;
  l.systems.push_back({id, phase, order, name, std::move(fn)});
  ++l.version;
  std::stable_sort(l.systems.begin(), l.systems.end(),
                   [](const SystemEntry& a, const SystemEntry& b) { return a.order < b.order; });
  return id;
}

void Engine::RemoveSystem(int id) {
  std::erase_if(L().systems, [&](const SystemEntry& s) { return s.id == id; });
  ++L().version;
}

bool Engine::HasSystem(const std::string& name) {
  for (auto& s : L().systems)
    if (s.name == name) return true;
  return false;
}

namespace {
void DestroyStates(std::vector<detail::StateEntry>& states) {
  for (auto it = states.rbegin(); it != states.rend(); ++it) {
    it->bind(nullptr);
    it->instance.reset();
  }
}

// Installed module states, in installation order. At process exit without
// ShutdownEngine they go in reverse order too, and their slots read as empty
// for anything freed later.
struct StateList {
  std::vector<detail::StateEntry> entries;
  ~StateList() { DestroyStates(entries); }
};
std::vector<detail::StateEntry>& States() {
  static StateList states;
  return states.entries;
}
}  // namespace

void detail::InstallStateEntry(StateEntry entry) {
  entry.instance = entry.make();
  entry.bind(entry.instance.get());
  States().push_back(std::move(entry));
}

void Engine::ShutdownStates() {
  DestroyStates(States());
  States().clear();
}

void Engine::Reset() {
  World::Reset();
  Routines::Clear();
  Time::Reset();
  L().accumulator = 0;
  quit_ = false;
  // Module states are made afresh, in installation order, after the old ones
  // went in reverse order.
  DestroyStates(States());
  for (auto& s : States()) {
    s.instance = s.make();
    s.bind(s.instance.get());
  }
  for (auto& h : L().resetHooks) SafeCall(nullptr, h);
}

int Engine::AddResetHook(std::function<void()> fn) {
  L().resetHooks.push_back(std::move(fn));
  return int(L().resetHooks.size());
}

}  // namespace engine
