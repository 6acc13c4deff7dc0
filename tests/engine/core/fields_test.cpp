// The one field list: what Instantiate copies and remaps, and what a file may
// set, both come from a component's Fields.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/field_loader.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

enum class Mood { Calm = 0, Loud = 1 };
DROVIK_ENUM_NAMES(Mood, {Mood::Calm, "Calm"}, {Mood::Loud, "Loud"})

struct Link {
  Ref<GameObject> to;
  float weight = 0;
  template <class V>
  void Fields(V& v) {
    v("to", to);
    v("weight", weight);
  }
};

class Wiring : public Component {
  DROVIK_COMPONENT(Wiring)
  std::vector<Link> links;
  std::map<std::string, Ref<Transform>> named;
  Mood mood = Mood::Calm;
  std::function<int()> callback;  // copied, never read from a file
  int runtimeOnly = 0;            // not a field: a copy starts without it

  template <class V>
  void Fields(V& v) {
    v("links", links);
    v("named", named);
    v("mood", mood);
    v("callback", callback);
  }
};

class FieldsTest : public testsupport::EngineTest {};

TEST_F(FieldsTest, CopyTakesEveryFieldAndRemapsReferencesInsideTheTree) {
  GameObject* outside = GameObject::Create("Outside");
  GameObject* root = GameObject::Create("Root");
  GameObject* arm = GameObject::Create("Arm", root->transform());
  Wiring* w = root->AddComponent<Wiring>();
  w->links = {{arm, 0.5f}, {outside, 2.f}};
  w->named["arm"] = arm->transform();
  w->named["out"] = outside->transform();
  w->mood = Mood::Loud;
  w->callback = [] { return 7; };
  w->runtimeOnly = 42;
  w->SetEnabled(false);

  GameObject* copy = Instantiate(root);
  ASSERT_NE(copy, nullptr);
  GameObject* copyArm = copy->transform()->GetChild(0)->gameObject();
  Wiring* c = copy->GetComponent<Wiring>();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->links.size(), 2u);
  EXPECT_EQ(c->links[0].to.get(), copyArm) << "inside the tree: the copy's object";
  EXPECT_EQ(c->links[0].weight, 0.5f);
  EXPECT_EQ(c->links[1].to.get(), outside) << "outside the tree: kept";
  EXPECT_EQ(c->named["arm"].get(), copyArm->transform());
  EXPECT_EQ(c->named["out"].get(), outside->transform());
  EXPECT_EQ(c->mood, Mood::Loud);
  ASSERT_TRUE(c->callback);
  EXPECT_EQ(c->callback(), 7);
  EXPECT_EQ(c->runtimeOnly, 0);
  EXPECT_FALSE(c->enabled());
  EXPECT_EQ(w->links[0].to.get(), arm) << "the original is untouched";
}

TEST_F(FieldsTest, FileValuesAreReadThroughTheSameList) {
  struct Case {
    const char* json;
    size_t errors;
    const char* mentions;
  };
  for (Case k : {Case{R"({"mood": "Loud", "links": [{"weight": 3}]})", 0, ""},
                 Case{R"({"mood": 1})", 0, ""},
                 Case{R"({"mood": "Sleepy"})", 1, "$.mood"},
                 Case{R"({"links": {"weight": 3}})", 1, "$.links"},
                 Case{R"({"callback": "x"})", 1, "cannot be read from a file"}}) {
    SCOPED_TRACE(k.json);
    GameObject* go = GameObject::Create("Target");
    Wiring* w = go->AddComponent<Wiring>();
    LoadContext ctx;
    auto j = nlohmann::json::parse(k.json);
    FieldLoader loader(j, ctx, "$");
    w->VisitFields(loader);
    ASSERT_EQ(ctx.errors.size(), k.errors);
    if (k.errors) EXPECT_NE(ctx.errors[0].find(k.mentions), std::string::npos) << ctx.errors[0];
    else EXPECT_EQ(w->mood, Mood::Loud);
  }
}

}  // namespace
