/*
 * Creates the shared events on first use, whoever asks first.
 */
#include "sim/board/board_events.h"

BoardEvents& BoardEvents::Instance() {
  static BoardEvents events;
  return events;
}
