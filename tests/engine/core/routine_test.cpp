/*
 * Starts coroutines on components and checks in which frame their steps run. The small Routine
 * functions report through references to locals of the test, while Frames moves the engine forward
 * between checks. Together the tests pin down waiting, resume order, nesting, stopping, failure
 * and what an engine reset does to a routine. Locals handed to a routine by reference must stay
 * alive for as long as it can still be resumed.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

class Host : public Component {
  DROVIK_COMPONENT(Host)
};

class RoutineTest : public testsupport::EngineTest {
protected:
  Host* MakeHost() { return GameObject::Create("host")->AddComponent<Host>(); }
};

Routine Wait(double seconds, bool realtime, int& doneAtFrame) {
  if (realtime) co_await WaitForSecondsRealtime(seconds);
  else co_await WaitForSeconds(seconds);
  doneAtFrame = Time::frameCount();
}

TEST_F(RoutineTest, GameTimeWaitsFollowTimeScaleAndRealtimeWaitsDoNot) {
  struct Case {
    float timeScale;
    bool realtime;
    int expectedFrame;  // -1: not done after 120 frames
  };
  // One second takes 60 frames at scale 1. At 0.5 game time runs at half speed, so the same wait
  // ends at frame 120, and at 0 it never ends. The realtime rows stay at 60 whatever the scale.
  for (Case c : {Case{1, false, 60}, Case{0.5f, false, 120}, Case{0, false, -1}, Case{0, true, 60}, Case{2, true, 60}}) {
    // The expected frames are absolute, so the frame count has to start afresh for each case. The
    // reset also ends the routine that the scale 0 case leaves waiting.
    Engine::Reset();
    Host* h = MakeHost();
    Time::SetTimeScale(c.timeScale);
    int done = -1;
    h->StartCoroutine(Wait(1.0, c.realtime, done));
    Frames(120);
    EXPECT_EQ(done, c.expectedFrame) << "scale " << c.timeScale << " realtime " << c.realtime;
  }
}

// Counts before it suspends, so after n frames the count is n + 1. The loop has no end of its own;
// the routine must be stopped from outside.
Routine Counter(int& ticks) {
  while (true) {
    ++ticks;
    co_await NextFrame();
  }
}

TEST_F(RoutineTest, RunsAtOnceThenOncePerFrame) {
  Host* h = MakeHost();
  int ticks = 0;
  h->StartCoroutine(Counter(ticks));
  EXPECT_EQ(ticks, 1) << "the first step runs inside StartCoroutine";
  Frames(1);
  EXPECT_EQ(ticks, 2);
  Frames(3);
  EXPECT_EQ(ticks, 5);
}

TEST_F(RoutineTest, DeactivationStopsRoutineAndReactivationDoesNotResumeIt) {
  Host* h = MakeHost();
  int ticks = 0;
  Coroutine c = h->StartCoroutine(Counter(ticks));
  Frames(2);
  // The count is 3 here, and it has to stay 3 both while the object is inactive and after it is
  // active again.
  int before = ticks;
  h->gameObject()->SetActive(false);
  EXPECT_FALSE(c.IsRunning());
  Frames(2);
  h->gameObject()->SetActive(true);
  Frames(2);
  EXPECT_EQ(ticks, before);
}

TEST_F(RoutineTest, StopCoroutineAndStopAll) {
  Host* h = MakeHost();
  int a = 0, b = 0;
  Coroutine ca = h->StartCoroutine(Counter(a));
  h->StartCoroutine(Counter(b));
  h->StopCoroutine(ca);
  Frames(2);
  // The 1 comes from the step inside StartCoroutine, before the stop. The other routine has that
  // step and two frames, which makes 3.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  h->StopAllCoroutines();
  Frames(2);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(Routines::RunningCount(), 0u);
}

Routine Inner(std::vector<std::string>& log) {
  log.push_back("inner start");
  // Frame 1 gets past this wait and frame 2 past the next. The caller resumes in frame 2 as well,
  // without a further frame in between.
  co_await NextFrame();
  co_await NextFrame();
  log.push_back("inner end");
}

Routine Outer(std::vector<std::string>& log) {
  log.push_back("outer start");
  co_await Inner(log);
  log.push_back("outer resumed");
}

TEST_F(RoutineTest, NestedRoutineResumesItsCallerWhenItEnds) {
  Host* h = MakeHost();
  std::vector<std::string> log;
  h->StartCoroutine(Outer(log));
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"}));
  Frames(1);
  EXPECT_EQ(log.size(), 2u);
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer resumed"}));
}

Routine Append(std::vector<int>& order, int id) {
  while (true) {
    // Waits before it records, so the list shows the order of resumption in a frame and nothing
    // from the start calls.
    co_await NextFrame();
    order.push_back(id);
  }
}

TEST_F(RoutineTest, RoutinesResumeInStartOrder) {
  Host* h1 = MakeHost();
  Host* h2 = MakeHost();
  std::vector<int> order;
  // The starts alternate between the hosts, beginning with the one created later. Resuming host by
  // host in creation order would give 2, 1, 3.
  h2->StartCoroutine(Append(order, 1));
  h1->StartCoroutine(Append(order, 2));
  h2->StartCoroutine(Append(order, 3));
  Frames(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

Routine Throws() {
  // The wait puts the exception into a later frame, outside the StartCoroutine call.
  co_await NextFrame();
  throw std::runtime_error("routine failure");
}

TEST_F(RoutineTest, ExceptionInRoutineIsLoggedAndEndsOnlyThatRoutine) {
  testsupport::LogRecorder log;
  Host* h = MakeHost();
  int ticks = 0;
  h->StartCoroutine(Throws());
  h->StartCoroutine(Counter(ticks));
  Frames(3);
  EXPECT_TRUE(log.Contains("routine failure"));
  EXPECT_TRUE(log.Contains("(host)"));
  EXPECT_EQ(ticks, 4);
}

struct Starter : Component {
  DROVIK_COMPONENT(Starter)
  int ticks = 0;
  int startedAt = -1;
  void Update() override {
    // Guards against starting a second counter in the next update, which would spoil the count.
    if (startedAt < 0) {
      startedAt = Time::frameCount();
      StartCoroutine(Counter(ticks));
    }
  }
};

TEST_F(RoutineTest, RoutineStartedDuringAFrameFirstResumesInTheNextFrame) {
  Starter* s = GameObject::Create("s")->AddComponent<Starter>();
  Frames(1);
  // The first step ran inside Update. A resume later in that same frame would make this 2.
  EXPECT_EQ(s->ticks, 1);
  Frames(1);
  EXPECT_EQ(s->ticks, 2);
}

TEST_F(RoutineTest, WaitUntilAndAwaitingAStartedCoroutine) {
  Host* h = MakeHost();
  bool flag = false;
  int ticks = 0;
  // State comes in as parameters because a coroutine keeps its parameters in its own frame, while
  // captures stay in the lambda object.
  auto waiter = [](bool& f, int& t) -> Routine {
    co_await WaitUntil([&f] { return f; });
    t = 100;
  };
  h->StartCoroutine(waiter(flag, ticks));
  Frames(3);
  EXPECT_EQ(ticks, 0);
  flag = true;
  Frames(1);
  EXPECT_EQ(ticks, 100);

  int waited = 0;
  int count = 0;
  Coroutine target = h->StartCoroutine(Wait(0.1, false, waited));
  auto follower = [](Coroutine c, int& n) -> Routine {
    co_await c;
    n = Time::frameCount();
  };
  h->StartCoroutine(follower(target, count));
  Frames(10);
  EXPECT_GT(waited, 0);
  EXPECT_EQ(count, waited) << "the follower resumes in the frame its target ends";
}

}  // namespace

namespace {

// A reset makes the scheduler afresh; a handle kept from the earlier run must
// not name (or stop) a routine of the new one.
TEST_F(RoutineTest, AHandleFromBeforeAResetNamesNoRoutineOfTheNextRun) {
  int oldTicks = 0, newTicks = 0;
  Coroutine old = MakeHost()->StartCoroutine(Counter(oldTicks));
  ASSERT_TRUE(old.IsRunning());
  Engine::Reset();
  Host* h = MakeHost();
  Coroutine fresh = h->StartCoroutine(Counter(newTicks));
  // Asked after the new routine exists, so a handle number used again would show up as running.
  EXPECT_FALSE(old.IsRunning());
  h->StopCoroutine(old);
  Frames(2);
  EXPECT_TRUE(fresh.IsRunning());
  EXPECT_EQ(newTicks, 3);
  EXPECT_EQ(oldTicks, 1) << "the old run's routine ended with it";
}

}  // namespace
