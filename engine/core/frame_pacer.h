// FramePacer: keeps a real-time frame loop at a target rate by sleeping until
// each frame's deadline, never by spinning. Deadlines follow one another at
// 1/rate, so the rate holds on average however long each frame's work takes;
// a loop that fell behind by more than a frame starts its schedule again
// from now instead of rushing frames to catch up.
//
//   FramePacer pacer;
//   while (running) { pacer.SetRate(visible ? 60 : 10); Step(); pacer.Wait(); }
//
// The clock and the sleep can be replaced (tests step a fake clock).
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

namespace engine {

class FramePacer {
public:
  using Clock = std::chrono::steady_clock;
  struct Hooks {
    std::function<Clock::time_point()> now;                 // empty: Clock::now
    std::function<void(Clock::time_point)> sleepUntil;      // empty: std::this_thread::sleep_until
  };

  explicit FramePacer(Hooks hooks = {});

  // Frames a second; values of 1 and below, or not finite, are taken as 1.
  void SetRate(double framesPerSecond);
  double rate() const { return rate_; }

  // After a frame's work: sleeps until the next frame is due.
  void Wait();

  int64_t frames() const { return frames_; }                // Wait calls
  double secondsWaited() const { return secondsWaited_; }   // time given back to the system
  int64_t restarts() const { return restarts_; }            // schedules started again after falling behind

private:
  Clock::time_point Now() const;
  Hooks hooks_;
  double rate_ = 60;
  Clock::duration period_;
  Clock::time_point next_{};
  bool started_ = false;
  int64_t frames_ = 0;
  double secondsWaited_ = 0;
  int64_t restarts_ = 0;
};

}  // namespace engine
