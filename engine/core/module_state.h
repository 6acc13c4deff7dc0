// Module state owned by the engine. A module whose state lives for one run
// of the world (the scenes, the routines, the physics world, running tweens,
// requests in flight) declares it as a class and installs it with
// Engine::InstallState<T>("name") when InitEngine installs the module. The
// engine creates the states in installation order and destroys them in
// reverse order at ShutdownEngine; Engine::Reset destroys and creates them
// again, so a reset is a fresh state rather than a list of things to clear.
// What must outlive a reset (a window, the audio device, the curl library)
// is a device part beside the state, made by the module's Install and freed
// by its Shutdown.
//
//   struct TweenList : ModuleState { ... };
//   Engine::InstallState<TweenList>("tweens");   // in the module's Install
//   TweenList& l = EngineState<TweenList>();
#pragma once
#include <memory>
#include <string>
#include <typeinfo>

namespace engine {

class ModuleState {
public:
  virtual ~ModuleState() = default;
};

namespace detail {
// The live instance of each installed state type, set by the engine.
template <class T>
struct StateSlot {
  static inline T* current = nullptr;
};

struct StateEntry {
  std::string name;
  std::unique_ptr<ModuleState> (*make)();
  void (*bind)(ModuleState*);  // sets or clears the type's slot
  std::unique_ptr<ModuleState> instance;
};
void InstallStateEntry(StateEntry entry);
// The readable name of a type, for a state installed without one.
std::string TypeName(const std::type_info& type);

template <class T>
StateEntry EntryFor(std::string name) {
  return {name.empty() ? TypeName(typeid(T)) : std::move(name),
          []() -> std::unique_ptr<ModuleState> { return std::make_unique<T>(); },
          [](ModuleState* s) { StateSlot<T>::current = static_cast<T*>(s); }, nullptr};
}
}  // namespace detail

// The engine's instance of T, or null before it is installed or after the
// engine shut down.
template <class T>
T* CurrentState() {
  return detail::StateSlot<T>::current;
}

// The engine's instance of T; installs T if nothing did yet (a program that
// uses one module without InitEngine).
template <class T>
T& EngineState() {
  if (T* t = detail::StateSlot<T>::current) return *t;
  detail::InstallStateEntry(detail::EntryFor<T>(""));
  return *detail::StateSlot<T>::current;
}

}  // namespace engine
