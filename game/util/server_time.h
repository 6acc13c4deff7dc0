// ServerTime: the estimated server clock, shared by CFunc and Fun. Whoever
// learns the server's time (the asset loader) lends the two fields that
// anchor it: a server time and the game time at which it was taken, read at
// every reading, so the clock follows them as they change. Until then (and
// after the owner has taken them back) the local time is answered.
#pragma once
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
  // Reads the anchor from these two fields (not owned) from now on; nulls: none.
  static void SetSource(const DateTime* serverTime, const float* startTime);
  // Takes the fields back if they are the ones in use (their owner, before it goes; a later
  // owner's stay).
  static void Unregister(const DateTime* serverTime);
};
