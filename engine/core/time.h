// Frame time. Advanced once per frame by the frame loop (Engine::Step), so a
// test that steps frames by hand sees the same times on every run.
#pragma once

namespace engine {

class Time {
public:
  // Seconds of game time this frame (unscaled delta × timeScale).
  static float deltaTime() { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  static float unscaledDeltaTime() { return unscaledDeltaTime_; }
  // Game time since start, in seconds.
  static float time() { return float(time_); }
  static double timeAsDouble() { return time_; }
  // Unscaled time since start, in seconds (the sum of unscaled deltas).
  static float realtimeSinceStartup() { return float(realtime_); }
  static double realtimeSinceStartupAsDouble() { return realtime_; }
  static float unscaledTime() { return float(realtime_); }
  static float timeScale() { return timeScale_; }
  static void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  static int frameCount() { return frameCount_; }
  // Physics step, 1/60 s by default.
  static float fixedDeltaTime() { return fixedDeltaTime_; }
  static void SetFixedDeltaTime(float s) { if (s > 0) fixedDeltaTime_ = s; }
  // A frame never advances game time by more than this (default 1/3 s).
  static float maximumDeltaTime() { return maximumDeltaTime_; }
  static void SetMaximumDeltaTime(float s) { if (s > 0) maximumDeltaTime_ = s; }
  static bool inFixedTimeStep() { return inFixedStep_; }

  // Frame loop only.
  static void BeginFrame(float unscaledDt);
  static void SetInFixedStep(bool v) { inFixedStep_ = v; }
  static void Reset();
  // Sets the clock (game and unscaled time, frame count) as another run had
  // it: a board game re-played from where it started inside a session.
  static void SetClock(double time, double realtime, int frameCount) {
    time_ = time;
    realtime_ = realtime;
    frameCount_ = frameCount;
  }

private:
  static inline float deltaTime_ = 0;
  static inline float unscaledDeltaTime_ = 0;
  static inline double time_ = 0;
  static inline double realtime_ = 0;
  static inline float timeScale_ = 1;
  static inline int frameCount_ = 0;
  static inline float fixedDeltaTime_ = 1.f / 60.f;
  static inline float maximumDeltaTime_ = 1.f / 3.f;
  static inline bool inFixedStep_ = false;
};

}  // namespace engine
