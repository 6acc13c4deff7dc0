// The HUD's side of the largest-candy merge: the big candy image flies from
// where the piece stood to the middle of its parent (scale 0.2 to 1), squeezes
// to 0.8 and back, sets off the board's burst, waits one second of real time
// (a paused game still gets its candy) and lands on the candy icon, where it
// is put away. Started by the HUD for every BoardEvents::bigCandyFlight.
#pragma once
#include <functional>

#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"

class BigCandyFlight {
public:
  static constexpr float moveDuration = 1.0f;     // seconds of game time to the middle
  static constexpr float scaleDuration = 0.5f;    // seconds of the squeeze, and of the landing
  static constexpr float enlargeDuration = 0.5f;  // seconds of the release

  // `image` is the inactive big candy image, `icon` where the flight ends
  // (without it the image is put away after the burst, with a warning);
  // `from` is where the piece stood, a local point of the image's parent
  // (the view manager's fixed layer), and `burst` the board's burst.
  static engine::Routine Fly(engine::Ref<engine::Transform> image, engine::Ref<engine::Transform> icon,
                             engine::Vector2 from, std::function<void()> burst);
};
