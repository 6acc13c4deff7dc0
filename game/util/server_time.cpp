/*
 * Estimates the server's time from two borrowed fields, read afresh at each call, so their owner
 * can update them in place but must call Unregister before they go.
 */
#include "game/util/server_time.h"

#include <stdexcept>

#include "engine/core/debug.h"
#include "engine/core/time.h"

namespace {

// The lent fields (not owned); one pair per process like the clock they stand for.
struct LentAnchor {
  const DateTime* serverTime = nullptr;
  const float* startTime = nullptr;
};
LentAnchor& Source() {
  static LentAnchor source;
  return source;
}

}  // namespace

DateTime ServerTime::Now() {
  const LentAnchor& source = Source();
  if (!source.serverTime || !source.startTime) return DateTime::Now();
  const ServerTimeAnchor anchor{*source.serverTime, *source.startTime};
  // Game time, not the wall clock, so changing the device clock does not move the estimate while
  // an anchor is lent.
  const float elapsed = engine::Time::time() - anchor.startTime;
  try {
    return anchor.serverTime.AddSeconds(double(elapsed));
  } catch (const std::out_of_range&) {
    engine::Debug::LogWarning("UTIL: the server clock anchor is out of range; using the local time");
    return DateTime::Now();
  }
}

void ServerTime::SetSource(const DateTime* serverTime, const float* startTime) {
  Source() = LentAnchor{serverTime, startTime};
}

void ServerTime::Unregister(const DateTime* serverTime) {
  // Compares first, so an old owner leaving late does not clear a newer source.
  if (Source().serverTime == serverTime) Source() = LentAnchor{};
}
