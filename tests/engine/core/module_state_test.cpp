// The engine's module states: made in installation order (the core's first),
// freed in reverse order by a reset and by shutdown, and made afresh; a reset
// asked for during a frame waits for the frame's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/setup/engine_setup.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

class ModuleStateTest : public testsupport::EngineTest {};

struct StateEvents {
  std::vector<std::string> made, freed;
  StateEvents() {
    Engine::SetStateObserver([this](const std::string& name, bool made_) { (made_ ? made : freed).push_back(name); });
  }
  ~StateEvents() { Engine::SetStateObserver(nullptr); }
};

// The states InitEngine installs, in the order it installs them (the other
// modules' states sit between them).
const std::vector<std::string> kOwnedInOrder = {"world", "routines", "net", "platform.urls", "platform.messages",
                                                "render"};

std::vector<std::string> Reversed(std::vector<std::string> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

TEST_F(ModuleStateTest, InitEngineInstallsTheCoreFirstAndEachModuleInItsOrder) {
  std::vector<std::string> names = Engine::StateNames();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "world");
  EXPECT_EQ(names[1], "routines");
  size_t last = 0;
  for (const std::string& n : kOwnedInOrder) {
    auto at = std::find(names.begin(), names.end(), n);
    ASSERT_NE(at, names.end()) << n << " is not installed";
    size_t index = size_t(at - names.begin());
    EXPECT_GE(index, last) << n << " is installed out of order";
    last = index;
  }
  EXPECT_EQ(std::count(names.begin(), names.end(), "world"), 1) << "each state is installed once";
}

TEST_F(ModuleStateTest, AResetFreesEveryStateInReverseAndMakesEachAfreshInOrder) {
  GameObject* kept = GameObject::Create("kept");
  DontDestroyOnLoad(kept);
  Ref<GameObject> ra(GameObject::Create("a")), rk(kept);
  const std::vector<std::string> names = Engine::StateNames();
  StateEvents events;
  Engine::Reset();
  EXPECT_EQ(events.freed, Reversed(names));
  EXPECT_EQ(events.made, names);
  EXPECT_FALSE(ra) << "the run's objects went with it";
  EXPECT_FALSE(rk) << "objects kept across scene loads go with the run too";
  EXPECT_EQ(SceneManager::GetActiveScene().objectCount(), 0u);
  EXPECT_EQ(Engine::StateNames(), names);
}

TEST_F(ModuleStateTest, ShutdownEndsTheRunAndFreesEveryStateInReverseOrder) {
  const std::vector<std::string> names = Engine::StateNames();
  std::vector<std::string> expectedFreed = Reversed(names);  // the closing reset's
  for (const std::string& n : Reversed(names)) expectedFreed.push_back(n);  // the shutdown's
  // In a child process: shutting down ends the engine this process's tests run on.
  EXPECT_EXIT(
      {
        StateEvents events;
        ShutdownEngine();
        bool ok = events.freed == expectedFreed && events.made == names && Engine::StateNames().empty();
        if (!ok)
          for (auto& n : events.freed) fprintf(stderr, "freed %s\n", n.c_str());
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// What a host saw when it asked for a reset inside a frame; kept outside the
// host, which the reset destroys.
struct Asked {
  bool pending = false;
  bool hostAlive = false;
  bool routineRanOn = false;
  int lateUpdates = 0;
};

// Asks for a reset from inside a frame, in an Update or in a running routine.
class Resetter : public Component {
  DROVIK_COMPONENT(Resetter)
  Asked* asked = nullptr;
  bool inUpdate = false;

protected:
  void Update() override {
    if (!inUpdate) return;
    inUpdate = false;
    Ref<Resetter> self(this);
    Engine::Reset();
    asked->pending = Engine::ResetPending();
    asked->hostAlive = bool(self);
  }
  void LateUpdate() override {
    if (asked) ++asked->lateUpdates;
  }
};

Routine ResetFromRoutine(Resetter* host, Asked* asked) {
  Ref<Resetter> self(host);
  co_await NextFrame();
  Engine::Reset();
  asked->pending = Engine::ResetPending();
  asked->hostAlive = bool(self);
  asked->routineRanOn = true;  // its own frame is still there
  co_await NextFrame();
  asked->routineRanOn = false;  // never: the reset at the frame's end ends it
}

TEST_F(ModuleStateTest, AResetAskedForDuringAFrameRunsWhenTheFrameEnds) {
  struct Case {
    const char* from;
    bool fromRoutine;
  };
  const LogType filter = Debug::GetFilterLogType();
  Debug::SetFilterLogType(LogType::Debug);
  for (Case c : {Case{"an Update", false}, Case{"a running routine", true}}) {
    Engine::Reset();
    Asked asked;
    Resetter* host = GameObject::Create("host")->AddComponent<Resetter>();
    host->asked = &asked;
    Frames(3);
    Ref<Resetter> ref(host);
    if (c.fromRoutine) host->StartCoroutine(ResetFromRoutine(host, &asked));
    else host->inUpdate = true;
    const int lateBefore = asked.lateUpdates;
    testsupport::LogRecorder log;
    Frames(1);
    EXPECT_TRUE(asked.pending) << c.from;
    EXPECT_TRUE(asked.hostAlive) << c.from << ": nothing is freed under the frame";
    EXPECT_EQ(asked.lateUpdates, lateBefore + 1) << c.from << ": the frame ran to its end";
    EXPECT_EQ(asked.routineRanOn, c.fromRoutine) << c.from;
    EXPECT_FALSE(ref) << c.from << ": the reset ran when the frame ended";
    EXPECT_FALSE(Engine::ResetPending()) << c.from;
    EXPECT_EQ(Routines::RunningCount(), 0u) << c.from;
    EXPECT_EQ(Time::frameCount(), 0) << c.from << ": the clock starts over";
    EXPECT_TRUE(log.Contains("ENGINE: a reset asked for during a frame runs when the frame ends")) << c.from;
    Frames(2);
    EXPECT_EQ(asked.routineRanOn, c.fromRoutine) << c.from << ": the routine is not resumed after the reset";
  }
  Debug::SetFilterLogType(filter);
}

}  // namespace
