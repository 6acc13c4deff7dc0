#include "sim/board/effect.h"

#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"

namespace Quorbex {

void Effect::Show(std::function<void(Effect*)> showAnimationEndAction) {
  // A reused effect plays its burst again; a fresh one plays on its own at wake-up if so set.
  for (auto* ps : gameObject()->GetComponentsInChildren<engine::ParticleSystem>()) ps->Play();
  StartCoroutine(ShowRoutine(std::move(showAnimationEndAction)));
}

engine::Routine Effect::ShowRoutine(std::function<void(Effect*)> onEnd) {
  co_await engine::WaitForSeconds(SHOW_TIME);
  if (onEnd) onEnd(this);
}

}  // namespace Quorbex
