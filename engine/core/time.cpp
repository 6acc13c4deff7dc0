/*
 * Advances the game and real clocks by one frame, or returns them to their defaults.
 */
#include "engine/core/time.h"

#include <algorithm>

namespace engine {

void Time::BeginFrame(float unscaledDt) {
  if (!(unscaledDt >= 0)) unscaledDt = 0;  // also refuses NaN
  ++frameCount_;
  unscaledDeltaTime_ = unscaledDt;
  realtime_ += unscaledDt;
  // The cap comes before the scale: 0.5 s at scale 2 gives about 0.67 s.
  deltaTime_ = std::min(unscaledDt, maximumDeltaTime_) * timeScale_;
  time_ += deltaTime_;
}

void Time::Reset() {
  deltaTime_ = unscaledDeltaTime_ = 0;
  time_ = realtime_ = 0;
  timeScale_ = 1;
  frameCount_ = 0;
  fixedDeltaTime_ = 1.f / 60.f;
  maximumDeltaTime_ = 1.f / 3.f;
  inFixedStep_ = false;
}

}  // namespace engine
