// The frame pacer on a fake clock: it sleeps until each frame is due (never
// spins), keeps the rate on average whatever each frame's work takes, and
// starts its schedule again after falling a whole frame behind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/frame_pacer.h"

using engine::FramePacer;
using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

namespace {

struct FakeClock {
  Clock::time_point now{};
  std::vector<Clock::time_point> sleeps;  // the deadlines slept until
  FramePacer::Hooks Hooks() {
    return {[this] { return now; },
            [this](Clock::time_point until) {
              sleeps.push_back(until);
              if (until > now) now = until;
            }};
  }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST(FramePacerTest, SleepsUntilEachFrameIsDueWhateverTheWorkTook) {
  FakeClock clock;
  FramePacer pacer(clock.Hooks());
  pacer.SetRate(50);  // 20 ms a frame
  const Clock::time_point start = clock.now;
  pacer.Wait();  // the schedule starts here: the first frame is due at 20 ms
  const int workMs[] = {2, 15, 19, 0, 7};
  for (int w : workMs) {
    clock.now += milliseconds(w);
    pacer.Wait();
  }
  ASSERT_EQ(clock.sleeps.size(), 6u);
  for (size_t i = 0; i < clock.sleeps.size(); ++i)
    EXPECT_DOUBLE_EQ(Ms(clock.sleeps[i] - start), 20.0 * double(i + 1)) << "frame " << i;
  EXPECT_NEAR(pacer.secondsWaited(), (120 - 43) / 1000.0, 1e-9) << "all time not worked was slept";
}

TEST(FramePacerTest, ASlowFrameIsAbsorbedAndAFrameBehindRestartsTheSchedule) {
  FakeClock clock;
  FramePacer pacer(clock.Hooks());
  pacer.SetRate(50);
  const Clock::time_point start = clock.now;
  pacer.Wait();                     // due at 20
  clock.now += milliseconds(30);    // work until 50: 10 ms late for the frame due at 40
  pacer.Wait();
  EXPECT_EQ(clock.sleeps.size(), 1u) << "late: the next frame starts at once";
  clock.now += milliseconds(5);     // 55: the frame due at 60 is on time again
  pacer.Wait();
  ASSERT_EQ(clock.sleeps.size(), 2u);
  EXPECT_DOUBLE_EQ(Ms(clock.sleeps.back() - start), 60);
  EXPECT_EQ(pacer.restarts(), 0);

  clock.now += milliseconds(70);    // 130: more than a whole frame past the one due at 80
  pacer.Wait();
  EXPECT_EQ(pacer.restarts(), 1);
  clock.now += milliseconds(1);
  pacer.Wait();
  EXPECT_DOUBLE_EQ(Ms(clock.sleeps.back() - start), 150) << "a period after the restart, no burst of frames";
}

TEST(FramePacerTest, ARateChangeTakesEffectAtTheNextDeadlineAndBadRatesAreOne) {
  FakeClock clock;
  FramePacer pacer(clock.Hooks());
  pacer.SetRate(100);
  const Clock::time_point start = clock.now;
  pacer.Wait();  // 10
  pacer.SetRate(10);
  pacer.Wait();  // 110
  EXPECT_DOUBLE_EQ(Ms(clock.sleeps.back() - start), 110);
  for (double bad : {0.0, -5.0, std::nan("")}) {
    pacer.SetRate(bad);
    EXPECT_EQ(pacer.rate(), 1) << bad;
  }
}

}  // namespace
