// BoardPointer: whether the screens hold the pointer. A press that began on a
// view (a HUD button, a popup, the newbie guide's shades) stays the view's
// until it is released, and the board leaves it alone. The board asks at most
// once a frame, and only while the pointer is busy.
//
// The engine's event system answers unless a source is set: a board game
// re-played without its screens (the proof verifier) answers from its log. An
// observer, when set, hears every answer the board was given: the replay
// recorder writes them down, so that the log carries what the screens did to
// the board as the board's own input.
#pragma once
#include <functional>

namespace Quorbex {

class BoardPointer {
public:
  using Source = std::function<bool()>;
  using Observer = std::function<void(bool held)>;

  static bool HeldByScreens();
  // Empty: the event system answers again.
  static void SetSource(Source source);
  static void SetObserver(Observer observer);
  static const Observer& observer();
};

}  // namespace Quorbex
