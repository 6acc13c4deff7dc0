/*
 * Answers whether the screens hold the pointer, from a replaceable source or else from the
 * engine's event system, and passes the answer to an observer. Both hooks are shared by the whole
 * process and stay set until replaced.
 */
#include "sim/board/board_pointer.h"

#include "engine/ui/event_system.h"

namespace Quorbex {

namespace {

struct State {
  BoardPointer::Source source;
  BoardPointer::Observer observer;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

bool BoardPointer::HeldByScreens() {
  bool held = false;
  if (S().source) {
    held = S().source();
  } else {
    engine::EventSystem* es = engine::EventSystem::current();
    // Without an event system the pointer counts as free.
    held = es && es->IsPointerCapturedByUI();
  }
  if (S().observer) S().observer(held);
  return held;
}

void BoardPointer::SetSource(Source source) { S().source = std::move(source); }
void BoardPointer::SetObserver(Observer observer) { S().observer = std::move(observer); }
const BoardPointer::Observer& BoardPointer::observer() { return S().observer; }

}  // namespace Quorbex
