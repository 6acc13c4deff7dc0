/*
 * Runs suspended coroutines on behalf of components. Start wraps a coroutine in an entry, lists it
 * with the scheduler and resumes it at once; each wait then records on the entry what must come
 * true, and Step tests that with Ready before it resumes the innermost frame. Nested routines
 * share the entry of their outermost caller, whose leaf handle moves down the chain and back up.
 * Frames are destroyed only while suspended, so a stop from inside a running routine is just noted
 * and carried out when control returns to Resume.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace engine {

namespace detail {

// One started routine. `top` is the outermost frame and the one the entry owns; `leaf` is the
// frame to resume next, which differs from `top` while a nested routine is waiting.
struct RoutineEntry {
  uint64_t id = 0;
  Ref<Component> owner;
  Routine::Handle top;
  std::coroutine_handle<> leaf;
  WaitKind wait = WaitKind::None;
  double until = 0;
  std::function<bool()> pred;
  uint64_t awaited = 0;
  int startFrame = 0;
  bool running = false;
  bool done = false;
  bool stopRequested = false;
};

}  // namespace detail

namespace {
// A wait counts as over when its time is reached within this margin, so that
// sixty frames of 1/60 s make one second.
constexpr double kTimeEpsilon = 1e-6;

void DestroyEntryFrames(detail::RoutineEntry& e);

// Routine ids count across runs: a handle kept from an earlier run never
// names a routine of a later one.
uint64_t g_nextRoutineId = 1;

// The routines of one run, made by InitEngine and afresh by every reset.
// Engine::Reset never frees it while a routine runs: a reset asked for during
// a frame waits for the frame's end.
struct RoutineScheduler : ModuleState {
  // Held by pointer because promises keep the raw entry address, which must survive the list
  // growing when a running routine starts another.
  std::vector<std::unique_ptr<detail::RoutineEntry>> entries;
  bool stepping = false;
  ~RoutineScheduler() override {
    for (auto& e : entries)
      if (e && !e->running) DestroyEntryFrames(*e);
  }
};
// The scheduler for starting routines; the others read CurrentState and do
// nothing when there is none (a component freed after the engine shut down).
RoutineScheduler& S() { return EngineState<RoutineScheduler>(); }

// Finished entries count as absent even while they still sit in the list, so a handle stops
// reporting a running routine the moment it ends.
detail::RoutineEntry* FindEntry(uint64_t id) {
  RoutineScheduler* s = CurrentState<RoutineScheduler>();
  if (!s) return nullptr;
  for (auto& e : s->entries)
    if (e && e->id == id && !e->done) return e.get();
  return nullptr;
}

void DestroyEntryFrames(detail::RoutineEntry& e) {
  if (e.top) {
    // A nested routine awaited as a temporary lives in its caller's frame, so destroying the
    // outermost frame takes the chain below with it.
    e.top.destroy();
    e.top = {};
  }
  e.done = true;
}

void ReportException(detail::RoutineEntry& e) {
  if (e.top && e.top.promise().exception) {
    Component* c = e.owner.get();
    Debug::LogException(e.top.promise().exception, c ? static_cast<const Object*>(c->gameObject()) : nullptr);
    e.top.promise().exception = nullptr;
  }
}

// Resumes the innermost suspended frame of a routine and tidies up after it.
void Resume(detail::RoutineEntry& e) {
  // The old wait is cleared first, because the body sets the next one before resume() returns.
  e.wait = detail::WaitKind::None;
  e.pred = nullptr;
  e.running = true;
  // No leaf is set until the first wait, so a new routine begins at its outermost frame.
  std::coroutine_handle<> leaf = e.leaf ? e.leaf : std::coroutine_handle<>(e.top);
  leaf.resume();
  e.running = false;
  if (e.top && e.top.done()) {
    ReportException(e);
    DestroyEntryFrames(e);
  } else if (e.stopRequested) {
    // The routine is suspended at its next wait by now, so its frames can be destroyed.
    DestroyEntryFrames(e);
  }
}

bool Ready(const detail::RoutineEntry& e) {
  using detail::WaitKind;
  switch (e.wait) {
    case WaitKind::None:
    case WaitKind::NextFrame: return true;
    // Sixty additions of a rounded 1/60 may end just short of 1.0; the margin keeps a one-second
    // wait from slipping to frame 61.
    case WaitKind::GameTime: return Time::timeAsDouble() + kTimeEpsilon >= e.until;
    case WaitKind::RealTime: return Time::realtimeSinceStartupAsDouble() + kTimeEpsilon >= e.until;
    case WaitKind::Until: {
      bool ok = false;
      try {
        ok = !e.pred || e.pred();
      } catch (const std::exception& ex) {
        Component* c = e.owner.get();
        Debug::LogException(ex, c ? static_cast<const Object*>(c->gameObject()) : nullptr);
        // A predicate that throws ends the wait, so the error is logged once and not again every
        // frame.
        ok = true;
      }
      return ok;
    }
    case WaitKind::Routine: return FindEntry(e.awaited) == nullptr;
  }
  return true;
}
}  // namespace

namespace detail {
void SetWait(RoutineEntry* e, std::coroutine_handle<> leaf, WaitKind kind, double until,
             std::function<bool()> pred, uint64_t awaited) {
  if (!e) return;
  e->leaf = leaf;
  e->wait = kind;
  e->until = until;
  e->pred = std::move(pred);
  e->awaited = awaited;
}
}  // namespace detail

// When a nested routine ends, control passes straight to its caller within the same resume. The
// leaf is moved to the caller first, since the child frame may soon be gone. An outermost routine
// has no caller and falls back to Resume.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    if (p.entry) p.entry->leaf = p.continuation;
    return p.continuation;
  }
  return std::noop_coroutine();
}

// The child takes over the caller's entry, so waits made at any depth land on the one entry that
// Step checks.
std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
  detail::RoutineEntry* e = parent.promise().entry;
  child.promise().entry = e;
  child.promise().continuation = parent;
  if (e) {
    e->leaf = child;
    e->wait = detail::WaitKind::None;
  }
  return child;
}

// Throws the child's exception again inside the caller, which may catch it. Uncaught, it climbs
// level by level to the outermost promise, where Resume logs it.
void Routine::Awaiter::await_resume() {
  if (child && child.promise().exception) {
    auto ex = child.promise().exception;
    child.promise().exception = nullptr;
    std::rethrow_exception(ex);
  }
}

void WaitForSeconds::await_suspend(Routine::Handle h) {
  // The deadline is fixed when the wait begins: 0.5 s awaited at time 2.0 ends at 2.5.
  detail::SetWait(h.promise().entry, h, detail::WaitKind::GameTime, Time::timeAsDouble() + seconds, {}, 0);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) {
  detail::SetWait(h.promise().entry, h, detail::WaitKind::RealTime,
                  Time::realtimeSinceStartupAsDouble() + seconds, {}, 0);
}

bool Coroutine::IsRunning() const { return id_ != 0 && FindEntry(id_) != nullptr; }

Coroutine Routines::Start(Component* owner, Routine routine) {
  if (!routine.valid()) return {};
  if (!owner || !owner->isActiveAndEnabled()) {
    Debug::LogWarning("ROUTINE: a routine could not be started because its component is inactive",
                      owner ? owner->gameObject() : nullptr);
    return {};
  }
  auto entry = std::make_unique<detail::RoutineEntry>();
  detail::RoutineEntry* e = entry.get();
  e->id = g_nextRoutineId++;
  e->owner = owner;
  // From here the entry owns the frame; on the early returns above, the Routine argument destroys
  // it instead.
  e->top = routine.Release();
  e->top.promise().entry = e;
  e->startFrame = Time::frameCount();
  // Listed before it runs, so that StopAllFor called from the routine's own body can find it.
  S().entries.push_back(std::move(entry));
  uint64_t id = e->id;
  Resume(*e);  // runs at once up to its first wait
  return Coroutine(id);
}

void Routines::Stop(Coroutine c) {
  detail::RoutineEntry* e = FindEntry(c.id());
  if (!e) return;
  if (e->running) {
    e->stopRequested = true;
  } else {
    DestroyEntryFrames(*e);
  }
}

void Routines::StopAllFor(const Component* owner) {
  RoutineScheduler* s = CurrentState<RoutineScheduler>();
  if (!s) return;
  for (auto& e : s->entries) {
    if (!e || e->done) continue;
    Component* c = e->owner.get();
    // Routines whose owner no longer exists are stopped along with those of the given owner.
    if (c == owner || c == nullptr) {
      if (e->running) e->stopRequested = true;
      else DestroyEntryFrames(*e);
    }
  }
}

void Routines::Step() {
  RoutineScheduler* state = CurrentState<RoutineScheduler>();
  if (!state) return;
  RoutineScheduler& s = *state;
  s.stepping = true;
  // Entries added by routines during this pass lie beyond the count and are left for a later
  // frame.
  size_t count = s.entries.size();
  int frame = Time::frameCount();
  for (size_t i = 0; i < count; ++i) {
    detail::RoutineEntry* e = s.entries[i].get();
    if (!e || e->done || e->running) continue;
    // Start already ran this one during the current frame.
    if (e->startFrame == frame) continue;
    Component* owner = e->owner.get();
    if (!owner || !owner->isActiveAndEnabled()) {
      DestroyEntryFrames(*e);
      continue;
    }
    if (!Ready(*e)) continue;
    Resume(*e);
  }
  s.stepping = false;
  std::erase_if(s.entries, [](const auto& e) { return !e || e->done; });
}

// A routine that is running at this moment is skipped and stays listed.
void Routines::Clear() {
  RoutineScheduler* s = CurrentState<RoutineScheduler>();
  if (!s) return;
  for (auto& e : s->entries)
    if (e && !e->running) DestroyEntryFrames(*e);
  std::erase_if(s->entries, [](const auto& e) { return !e || e->done; });
}

void Routines::InstallState() { Engine::InstallState<RoutineScheduler>("routines"); }

size_t Routines::RunningCount() {
  RoutineScheduler* s = CurrentState<RoutineScheduler>();
  if (!s) return 0;
  size_t n = 0;
  for (auto& e : s->entries)
    if (e && !e->done) ++n;
  return n;
}

}  // namespace engine
