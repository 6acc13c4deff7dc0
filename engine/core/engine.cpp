#include "engine/core/engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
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
  {
    struct Depth {
      int& d;
      ~Depth() { --d; }
    } depth{++frameDepth_};
    Frame(dt);
  }
  if (resetPending_ && frameDepth_ == 0) Reset();
}

void Engine::Frame(float dt) {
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
Engine::StateObserver& Observer() {
  static Engine::StateObserver fn;
  return fn;
}

// By index: a state freed or made may reach a module whose state is not
// installed yet, which installs it at the end of the list.
void DestroyStates(std::vector<detail::StateEntry>& states) {
  for (size_t i = states.size(); i-- > 0;) {
    if (!states[i].instance) continue;
    states[i].bind(nullptr);
    std::unique_ptr<ModuleState> gone = std::move(states[i].instance);
    gone.reset();
    if (Observer()) Observer()(states[i].name, false);
  }
}

void MakeState(std::vector<detail::StateEntry>& states, size_t i) {
  std::unique_ptr<ModuleState> made = states[i].make();
  states[i].instance = std::move(made);
  states[i].bind(states[i].instance.get());
  if (Observer()) Observer()(states[i].name, true);
}

// Installed module states, in installation order. ShutdownEngine frees
// them; a process that exits without it leaves them to the system: freeing
// them among the other statics at exit would run a state's destructor after
// something it reaches (the native runtime, the log) is already gone.
std::vector<detail::StateEntry>& States() {
  static auto* states = new std::vector<detail::StateEntry>();
  return *states;
}
}  // namespace

std::string detail::TypeName(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : type.name();
  std::free(readable);
  return name;
}

void detail::InstallStateEntry(StateEntry entry) {
  // Made before it joins the list: a state whose making installs another
  // comes after that one.
  std::unique_ptr<ModuleState> made = entry.make();
  entry.instance = std::move(made);
  entry.bind(entry.instance.get());
  const std::string name = entry.name;
  States().push_back(std::move(entry));
  if (Observer()) Observer()(name, true);
}

void Engine::InstallCoreStates() {
  World::InstallState();
  Routines::InstallState();
}

void Engine::ShutdownStates() {
  DestroyStates(States());
  States().clear();
}

std::vector<std::string> Engine::StateNames() {
  std::vector<std::string> names;
  for (auto& s : States()) names.push_back(s.name);
  return names;
}

void Engine::SetStateObserver(StateObserver fn) { Observer() = std::move(fn); }

void Engine::RemakeStateOf(ModuleState* state) {
  if (!state) return;
  std::vector<detail::StateEntry>& states = States();
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].instance.get() == state) {
      states[i].bind(nullptr);
      std::unique_ptr<ModuleState> gone = std::move(states[i].instance);
      gone.reset();
      if (Observer()) Observer()(states[i].name, false);
      MakeState(states, i);
      return;
    }
}

double Engine::fixedStepRemainder() { return L().accumulator; }
void Engine::SetFixedStepRemainder(double seconds) { L().accumulator = seconds >= 0 ? seconds : 0; }

void Engine::Reset() {
  if (frameDepth_ > 0) {
    if (!resetPending_) Debug::LogDebug("ENGINE: a reset asked for during a frame runs when the frame ends");
    resetPending_ = true;
    return;
  }
  resetPending_ = false;
  // The objects go first, while every module they reach in OnDisable and
  // OnDestroy still has its state; then the routines they left.
  World::DestroyAllObjects();
  Routines::Clear();
  Time::Reset();
  L().accumulator = 0;
  quit_ = false;
  // Module states are made afresh, in installation order, after the old ones
  // went in reverse order.
  DestroyStates(States());
  for (size_t i = 0; i < States().size(); ++i)
    if (!States()[i].instance) MakeState(States(), i);
}

}  // namespace engine
