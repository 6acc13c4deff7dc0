// Effect: the behaviour of one merge-effect object; it shows for two
// seconds and then hands itself back to whoever showed it.
#pragma once
#include <functional>

#include "engine/core/component.h"

namespace Quorbex {

class Effect : public engine::Component {
  DROVIK_COMPONENT(Effect)

  static constexpr float SHOW_TIME = 2.0f;  // seconds of game time

  // Starts, on this object, the wait of SHOW_TIME, then calls
  // showAnimationEndAction with this effect. Deactivating the object stops it.
  void Show(std::function<void(Effect*)> showAnimationEndAction);

private:
  engine::Routine ShowRoutine(std::function<void(Effect*)> onEnd);
};

}  // namespace Quorbex
