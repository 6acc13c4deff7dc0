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

  // Destroys every scene object and routine and resets the clock; systems
  // registered by modules stay. Used between tests.
  static void Reset();
  // Called by Reset after the scenes are cleared (modules drop their state).
  static int AddResetHook(std::function<void()> fn);
  // Creates a module's state now and keeps it (engine/core/module_state.h):
  // Reset makes it afresh, ShutdownStates frees every state in reverse order.
  template <class T>
  static void InstallState() {
    (void)EngineState<T>();
  }
  static void ShutdownStates();

  static void RequestQuit() { quit_ = true; }
  static bool QuitRequested() { return quit_; }
  static void ClearQuit() { quit_ = false; }

  // Number of fixed steps run by the last frame.
  static int lastFixedSteps() { return lastFixedSteps_; }

private:
  static inline bool quit_ = false;
  static inline int lastFixedSteps_ = 0;
};

}  // namespace engine
