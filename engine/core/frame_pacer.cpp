#include "engine/core/frame_pacer.h"

#include <cmath>
#include <thread>

namespace engine {

FramePacer::FramePacer(Hooks hooks) : hooks_(std::move(hooks)) { SetRate(60); }

void FramePacer::SetRate(double fps) {
  if (!std::isfinite(fps) || fps < 1) fps = 1;
  rate_ = fps;
  // Takes effect from the next deadline on.
  period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
}

FramePacer::Clock::time_point FramePacer::Now() const { return hooks_.now ? hooks_.now() : Clock::now(); }

void FramePacer::Wait() {
  ++frames_;
  const Clock::time_point now = Now();
  if (!started_) {
    started_ = true;
    next_ = now;
  }
  next_ += period_;
  if (next_ <= now) {
    // Behind: this frame's work took longer than its share. Give the next
    // frame a whole period from now only if we are a full frame late;
    // otherwise go on at once and let the schedule absorb the slip.
    if (now - next_ >= period_) {
      next_ = now;
      ++restarts_;
    }
    return;
  }
  secondsWaited_ += std::chrono::duration<double>(next_ - now).count();
  if (hooks_.sleepUntil) hooks_.sleepUntil(next_);
  else std::this_thread::sleep_until(next_);
}

}  // namespace engine
