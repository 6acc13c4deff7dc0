// The frame loop. One frame, in this order:
//   1. Time advances (Time::BeginFrame).
//   2. Input systems poll the pointer and the window.
//   3. Fixed steps: the accumulator of game time runs zero or more physics
//      steps of Time::fixedDeltaTime; each step is followed by its contact
//      events and by FixedUpdate of every component.
//   4. Start (for components that have not started) and Update.
//   5. Routines resume.
//   6. LateUpdate.
//   7. Post-update systems (tweens, network transfers, audio timers).
//   8. End of frame: queued destruction, compaction, pending scene load.
//   9. Render systems draw the frame.
// Modules plug in as systems of a phase; the core knows none of them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/module_state.h"

namespace engine {

enum class FramePhase { Input, FixedStep, PostUpdate, EndOfFrame, Render };

class Engine {
public:
  using System = std::function<void()>;

  // Advances one frame by `dt` unscaled seconds. Tests and tools call this
  // with a fixed delta; the application's real-time loop calls it per frame.
  static void Step(float dt);
  // Registers a system; lower `order` runs first within a phase.
  static int AddSystem(FramePhase phase, int order, const std::string& name, System fn);
  static void RemoveSystem(int id);
  static bool HasSystem(const std::string& name);

  // Starts the run over: destroys every scene object and routine (their
  // OnDisable and OnDestroy still reach every module), resets the clock, then
  // frees every module state in reverse order and makes each afresh in
  // installation order. Systems registered by modules stay. Asked for during
  // a frame (from an Update or a running routine, whose frame must not be
  // freed under it), the reset runs when that frame ends, after Render.
  static void Reset();
  // True between a reset asked for during a frame and the end of that frame.
  static bool ResetPending() { return resetPending_; }
  // Creates a module's state now and keeps it (engine/core/module_state.h);
  // `name` shows in StateNames (empty: the type's name).
  template <class T>
  static void InstallState(const std::string& name = "") {
    if (!CurrentState<T>()) detail::InstallStateEntry(detail::EntryFor<T>(name));
  }
  // Frees T's state and makes it afresh, as Reset does for every state, while
  // the rest of the run goes on (between frames; components holding handles
  // into the old state find nothing in the new one).
  template <class T>
  static void RemakeState() {
    RemakeStateOf(CurrentState<T>());
  }
  static void RemakeStateOf(ModuleState* state);
  // The core's own states, installed by InitEngine before any module's: the
  // world (running scenes) and the routines.
  static void InstallCoreStates();
  // Frees every state in reverse installation order (ShutdownEngine).
  static void ShutdownStates();
  // The installed states' names, in creation order.
  static std::vector<std::string> StateNames();
  // Told of every state made (`made` true) or freed, with its name.
  using StateObserver = std::function<void(const std::string& name, bool made)>;
  static void SetStateObserver(StateObserver fn);

  static void RequestQuit() { quit_ = true; }
  static bool QuitRequested() { return quit_; }
  static void ClearQuit() { quit_ = false; }

  // Game time not yet run as fixed steps (less than one step after a frame);
  // set it to re-play a run from a frame of another run.
  static double fixedStepRemainder();
  static void SetFixedStepRemainder(double seconds);

  // Number of fixed steps run by the last frame.
  static int lastFixedSteps() { return lastFixedSteps_; }

private:
  static void Frame(float dt);
  static inline bool quit_ = false;
  static inline int lastFixedSteps_ = 0;
  static inline int frameDepth_ = 0;  // frames running (Step inside Step counts twice)
  static inline bool resetPending_ = false;
};

}  // namespace engine
