#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "tests/engine/core/probe.h"
#include "tests/support/fixtures.h"

using namespace engine;
using testsupport::Journal;
using testsupport::Probe;

namespace {

class LifecycleTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Journal().clear();
  }
};

struct LifecycleCase {
  const char* name;
  std::function<void()> act;
  std::vector<std::string> expected;
};

// Adding a component to an active object wakes it at once, so the label is
// set while the object is inactive.
GameObject* MakeProbe(const std::string& label, Transform* parent = nullptr, bool active = true) {
  GameObject* go = GameObject::Create(label, parent);
  go->SetActive(false);
  go->AddComponent<Probe>()->label = label;
  go->SetActive(active);
  return go;
}

TEST_F(LifecycleTest, OrderOfCallsForEachTransition) {
  std::vector<LifecycleCase> cases = {
      {"creation then first frame",
       [] {
         MakeProbe("a");
         Frames(1);
       },
       {"a:Awake", "a:OnEnable", "a:Start"}},
      {"inactive object wakes on first activation",
       [] {
         GameObject* go = MakeProbe("a", nullptr, false);
         Frames(1);
         go->SetActive(true);
         Frames(1);
       },
       {"a:Awake", "a:OnEnable", "a:Start"}},
      {"deactivation and reactivation",
       [] {
         GameObject* go = MakeProbe("a");
         Frames(1);
         go->SetActive(false);
         go->SetActive(true);
       },
       {"a:Awake", "a:OnEnable", "a:Start", "a:OnDisable", "a:OnEnable"}},
      {"parent deactivation reaches the child",
       [] {
         GameObject* p = MakeProbe("p");
         MakeProbe("c", p->transform());
         p->SetActive(false);
       },
       {"p:Awake", "p:OnEnable", "c:Awake", "c:OnEnable", "p:OnDisable", "c:OnDisable"}},
      {"destruction of a tree",
       [] {
         GameObject* p = MakeProbe("p");
         MakeProbe("c", p->transform());
         Destroy(p);
         Frames(1);
       },
       {"p:Awake", "p:OnEnable", "c:Awake", "c:OnEnable", "p:Start", "c:Start", "p:OnDisable", "c:OnDisable",
        "p:OnDestroy", "c:OnDestroy"}},
      {"a never-woken object gets no OnDestroy",
       [] {
         GameObject* go = MakeProbe("a", nullptr, false);
         DestroyImmediate(go);
       },
       {}},
  };
  for (auto& c : cases) {
    Engine::Reset();
    Journal().clear();
    c.act();
    EXPECT_EQ(Journal(), c.expected) << c.name;
  }
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameAndImmediateAtOnce) {
  GameObject* a = MakeProbe("a");
  GameObject* b = MakeProbe("b");
  Ref<GameObject> ra(a), rb(b);
  Ref<Probe> probeA(a->GetComponent<Probe>());
  Destroy(a);
  EXPECT_TRUE(ra) << "still readable until the frame ends";
  EXPECT_TRUE(a->IsDestroyRequested());
  DestroyImmediate(b);
  EXPECT_FALSE(rb);
  Frames(1);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(probeA) << "a component reference empties with its object";
  EXPECT_EQ(GameObject::Find("a"), nullptr);
}

struct Killer : Component {
  DROVIK_COMPONENT(Killer)
  Ref<GameObject> victim;
  void Update() override {
    if (victim) DestroyImmediate(victim.get());
  }
};

TEST_F(LifecycleTest, DestroyedDuringUpdateIsSkippedSafely) {
  GameObject* k = GameObject::Create("killer");
  GameObject* v = MakeProbe("victim");
  k->AddComponent<Killer>()->victim = v;
  Frames(3);
  EXPECT_EQ(GameObject::Find("victim"), nullptr);
}

TEST_F(LifecycleTest, ExceptionInOneUpdateIsLoggedAndOthersKeepUpdating) {
  testsupport::LogRecorder log;
  GameObject* bad = MakeProbe("bad");
  bad->GetComponent<Probe>()->throwInUpdate = true;
  GameObject* good = MakeProbe("good");
  Frames(2);
  EXPECT_EQ(good->GetComponent<Probe>()->updates, 2);
  EXPECT_EQ(bad->GetComponent<Probe>()->updates, 2) << "the faulty component is called again next frame";
  EXPECT_EQ(log.Count(LogType::Exception), 2);
  EXPECT_TRUE(log.Contains("probe failure"));
  EXPECT_TRUE(log.Contains("(bad)")) << "the log names the object";
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdate) {
  GameObject* go = MakeProbe("a");
  Probe* p = go->GetComponent<Probe>();
  Frames(1);
  p->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(p->updates, 1);
  EXPECT_EQ(Journal().back(), "a:OnDisable");
}

}  // namespace

namespace {

// Components that override only some of the frame calls; the loop calls
// what each type overrides, also through a base class.
struct OnlyLate : Component {
  DROVIK_COMPONENT(OnlyLate)
  int fixed = 0, late = 0;

protected:
  void LateUpdate() override { ++late; }
};

struct UpdatesInBase : Component {
  DROVIK_COMPONENT(UpdatesInBase)
  int updates = 0;

protected:
  void Update() override { ++updates; }
};

struct InheritsUpdate : UpdatesInBase {
  DROVIK_COMPONENT(InheritsUpdate)
};

struct NoCalls : Component {
  DROVIK_COMPONENT(NoCalls)
};

TEST_F(LifecycleTest, EachTypeGetsTheFrameCallsItOverrides) {
  GameObject* a = GameObject::Create("a");
  auto* late = a->AddComponent<OnlyLate>();
  auto* inherited = GameObject::Create("b")->AddComponent<InheritsUpdate>();
  GameObject* quiet = GameObject::Create("quiet");
  quiet->AddComponent<NoCalls>();
  Frames(3);
  EXPECT_EQ(late->late, 3);
  EXPECT_EQ(inherited->updates, 3) << "an Update declared in a base class still runs";
  // An object that had nothing to call gains a component that has.
  auto* probe = quiet->AddComponent<Probe>();
  Frames(2);
  EXPECT_EQ(probe->updates, 2);
  // Disabled, re-enabled and re-activated components are picked up again.
  inherited->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(inherited->updates, 5) << "no update while disabled";
  inherited->SetEnabled(true);
  quiet->SetActive(false);
  Frames(1);
  EXPECT_EQ(inherited->updates, 6);
  EXPECT_EQ(probe->updates, 3) << "no update while inactive";
  quiet->SetActive(true);
  Frames(1);
  EXPECT_EQ(inherited->updates, 7);
  EXPECT_EQ(probe->updates, 4);
}

struct UpdateNote : Component {
  DROVIK_COMPONENT(UpdateNote)
  std::string label;

protected:
  void Update() override { Journal().push_back(label); }
};

TEST_F(LifecycleTest, ObjectsFreedAtTheEndOfAFrameLeaveTheOthersInOrder) {
  // Freed objects move the others in the scene's list; the next frame still
  // calls every remaining one, once, in creation order.
  std::vector<GameObject*> objs;
  for (int i = 0; i < 6; ++i) {
    GameObject* go = GameObject::Create("o" + std::to_string(i));
    go->AddComponent<UpdateNote>()->label = "o" + std::to_string(i);
    objs.push_back(go);
  }
  Frames(1);
  Destroy(objs[1]);
  Destroy(objs[4]);
  Frames(1);
  Journal().clear();
  Frames(1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"o0", "o2", "o3", "o5"}));
}

}  // namespace
