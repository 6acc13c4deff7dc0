/*
 * Registers the system that passes both frame times to DOTween::Update, and installs the tween
 * list's state.
 */
#include "engine/tween/tween_module.h"

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/tween/tween.h"

namespace engine {

void InstallTweenState();  // tween.cpp

void InstallTweenModule(const EngineOptions&) {
  // Keeps a repeated install from advancing tweens twice a frame.
  if (Engine::HasSystem("tweens")) return;
  Engine::AddSystem(FramePhase::PostUpdate, 0, "tweens",
                    [] { DOTween::Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
  InstallTweenState();
}

}  // namespace engine
