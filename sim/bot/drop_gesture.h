// DropGesture: one piece dropped the way a finger does it, for the bots. It
// waits for a new piece hanging at the top of the board, lets it hang a few
// frames, presses on it in the board's middle band, drags for a few frames to
// the x the caller aims at and lets go, all through the simulated pointer.
// Pieces are told apart by instance id, never by address.
#pragma once
#include <functional>

#include "engine/core/math.h"

namespace Quorbex {
class Fruit;
class FruitManager;
}  // namespace Quorbex

namespace app {

class DropGesture {
public:
  static constexpr int DRAG_FRAMES = 6;    // frames between press and release
  static constexpr int SETTLE_FRAMES = 2;  // frames a new piece hangs before the press
  static constexpr float PRESS_HEIGHT = 0.45f;  // the board's middle band, share of the screen's height

  // Call once before each frame with the board (null while there is none or
  // the game is over: the gesture starts again). `aim` gives the x, in screen
  // pixels, to drop the piece at; it is asked once per piece, at the press.
  // True on the frame the piece is let go.
  bool BeforeFrame(Quorbex::FruitManager* board, const std::function<float(Quorbex::Fruit*)>& aim);
  // The pointer is down (between the press and the release).
  bool pressing() const { return phase_ == Phase::Drag; }

private:
  enum class Phase { WaitPiece, Hang, Drag };
  Phase phase_ = Phase::WaitPiece;
  int phaseFrames_ = 0;
  int pieceId_ = 0;  // the instance id of the piece last handled; 0: none yet (ids start at 1)
  engine::Vector2 from_, to_;  // screen pixels
};

}  // namespace app
