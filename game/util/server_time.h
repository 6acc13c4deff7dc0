// ServerTime: the estimated server clock, shared by CFunc and Fun. An anchor
// (a server time and the game time at which it was taken) is registered by
// whoever learns the server's time; until then the local time is answered.
#pragma once
#include <functional>

#include "game/util/date_time.h"

struct ServerTimeAnchor {
  DateTime serverTime;
  float startTime = 0;  // seconds of game time at which serverTime was taken
};

class ServerTime {
public:
  // The anchor's server time plus the game time passed since its startTime;
  // the local time without an anchor (or, with one warning, when the sum is
  // outside the date-time range).
  static DateTime Now();
  // Where Now reads the anchor; an empty function unregisters.
  static void SetAnchor(std::function<ServerTimeAnchor()> anchor);
};
