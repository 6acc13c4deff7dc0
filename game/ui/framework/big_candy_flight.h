// The HUD's side of the largest-candy merge: the big candy image flies from
// where the piece stood to the middle of its parent (scale 0.2 to 1), squeezes
// to 0.8 and back (the board sets off its burst then), waits one second of real time
// (a paused game still gets its candy) and lands on the candy icon, where it
// is put away. Started by the HUD for every BoardEvents::bigCandyFlight.
#pragma once
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "sim/board/board_events.h"

class BigCandyFlight {
public:
  // Seconds of game time to the middle, of the squeeze (and of the landing), of the release:
  // the board's, which sets off its burst when they are over.
  static constexpr float moveDuration = BoardFlight::moveDuration;
  static constexpr float scaleDuration = BoardFlight::scaleDuration;
  static constexpr float enlargeDuration = BoardFlight::enlargeDuration;

  // `image` is the inactive big candy image, `icon` where the flight ends
  // (without it the image is put away after the burst, with a warning);
  // `from` is where the piece stood, a local point of the image's parent
  // (the view manager's fixed layer).
  static engine::Routine Fly(engine::Ref<engine::Transform> image, engine::Ref<engine::Transform> icon,
                             engine::Vector2 from);
};
