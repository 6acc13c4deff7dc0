/*
 * Works out the server time on demand: each call of Now asks the registered function for its
 * anchor and adds the game time elapsed since.
 */
#include "game/util/server_time.h"

#include <stdexcept>

#include "engine/core/debug.h"
#include "engine/core/time.h"

namespace {

std::function<ServerTimeAnchor()>& Source() {
  // A function-local static is built on first use, so registering during another file's static
  // initialisation works.
  static std::function<ServerTimeAnchor()> source;
  return source;
}

}  // namespace

DateTime ServerTime::Now() {
  const auto& source = Source();
  if (!source) return DateTime::Now();
  const ServerTimeAnchor anchor = source();
  const float elapsed = engine::Time::time() - anchor.startTime;
  try {
    return anchor.serverTime.AddSeconds(double(elapsed));
  } catch (const std::out_of_range&) {
    engine::Debug::LogWarning("UTIL: the server clock anchor is out of range; using the local time");
    return DateTime::Now();
  }
}

void ServerTime::SetAnchor(std::function<ServerTimeAnchor()> anchor) { Source() = std::move(anchor); }
