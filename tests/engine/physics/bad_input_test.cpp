// Bad input never reaches Box2D: each case gets one clear warning naming the
// object, the collider is skipped or the value refused, and the world steps on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/assets/prefab_loader.h"
#include "engine/core/world.h"
#include "engine/physics/edge_collider2d.h"
#include "engine/physics/physics2d.h"
#include "tests/engine/physics/physics_scene.h"
#include "tests/support/fixtures.h"

namespace {

using namespace physicstest;
using nlohmann::json;

const float NaN = std::nanf("");

// The add function builds the bad collider and returns it, so the test can ask that same component
// for its shape count.
struct BadColliderCase {
  const char* name;
  std::function<engine::Collider2D*(GameObject*)> add;
  const char* message;  // part of the warning
};

class BadCollider : public testsupport::EngineTest, public ::testing::WithParamInterface<BadColliderCase> {};

// Runs once for each case. The component stays on the object but gets no shape, and the body must
// go on being simulated without it.
TEST_P(BadCollider, IsSkippedWithAWarningNamingTheObject) {
  // Created before the collider is added, so a warning is caught whether it comes from the setter
  // or from a later step.
  testsupport::LogRecorder logs;
  MakeFloor(-2);
  // The name is looked for in quotes in the log, so it must differ from the names of other objects
  // in the scene.
  GameObject* go = GameObject::Create("Broken");
  go->AddComponent<engine::Rigidbody2D>();
  engine::Collider2D* c = GetParam().add(go);
  Frames(60);
  EXPECT_EQ(c->shapeCount(), 0);
  EXPECT_TRUE(logs.Contains("PHYSICS:")) << "no physics warning";
  EXPECT_TRUE(logs.Contains("'Broken'")) << "the warning does not name the object";
  EXPECT_TRUE(logs.Contains(GetParam().message));
  EXPECT_LT(go->transform()->position().y, -2.f) << "without a shape the body falls through the floor";
}

// Passes the points on unchecked and returns the base type that the case table expects.
engine::Collider2D* Polygon(GameObject* go, std::vector<Vector2> pts) {
  auto* p = go->AddComponent<engine::PolygonCollider2D>();
  p->SetPoints(std::move(pts));
  return p;
}

// The degenerate outline has enough points, but (0,0), (1,0) and (2,0) lie on one line and enclose
// no area, so it gets past the count check. The case names become test names, which is why they
// use only letters and underscores.
INSTANTIATE_TEST_SUITE_P(
    BadInput, BadCollider,
    ::testing::Values(
        BadColliderCase{"two_point_polygon", [](GameObject* g) { return Polygon(g, {{0, 0}, {1, 0}}); },
                        "fewer than 3"},
        BadColliderCase{"degenerate_polygon", [](GameObject* g) { return Polygon(g, {{0, 0}, {1, 0}, {2, 0}}); },
                        "degenerate"},
        BadColliderCase{"nan_polygon", [](GameObject* g) { return Polygon(g, {{0, 0}, {1, 0}, {NaN, 1}}); },
                        "not finite"},
        BadColliderCase{"empty_polygon", [](GameObject* g) { return Polygon(g, {}); }, "fewer than 3"},
        BadColliderCase{"one_point_edge",
                        [](GameObject* g) {
                          // An edge needs two points for a single segment; one point gives nothing
                          // to collide with.
                          auto* e = g->AddComponent<engine::EdgeCollider2D>();
                          e->SetPoints({{0, 0}});
                          return e;
                        },
                        "fewer than 2"},
        BadColliderCase{"zero_scale",
                        [](GameObject* g) {
                          // The circle's own radius is valid here; it is the scale that brings its
                          // world size down to zero.
                          g->transform()->SetLocalScale({0, 0, 1});
                          return g->AddComponent<engine::CircleCollider2D>();
                        },
                        "world scale"},
        BadColliderCase{"microscopic_polygon",
                        [](GameObject* g) {
                          // No points are set, so the collider's starting outline is what shrinks.
                          // The scale is not zero, so this reaches the size check and not the one
                          // for world scale.
                          g->transform()->SetLocalScale({1e-4f, 1e-4f, 1});
                          return g->AddComponent<engine::PolygonCollider2D>();
                        },
                        "too small"}),
    [](const auto& info) { return std::string(info.param.name); });

// A prefab node with one bad value, and the part of the warning it must cause. The messages name
// the clone, because the template is built from the same values without being simulated.
struct BadPrefabCase {
  const char* name;
  json node;
  const char* message;
};

class BadPrefabValue : public testsupport::EngineTest, public ::testing::WithParamInterface<BadPrefabCase> {};

TEST_P(BadPrefabValue, IsReportedAndTheWorldStepsOn) {
  testsupport::LogRecorder logs;
  MakeFloor(-2);
  // Loading must succeed: a bad number is dealt with later, in physics, unlike the unknown body
  // type below, which makes the load return null.
  GameObject* tpl = engine::PrefabLoader::BuildPrefab(GetParam().node, engine::World::TemplateScene(), "bad");
  ASSERT_TRUE(tpl);
  engine::Instantiate(tpl);
  Frames(30);
  EXPECT_TRUE(logs.Contains(GetParam().message)) << "expected a warning containing: " << GetParam().message;
  // Instantiating adds "(Clone)" to the name of the node, which Node() sets to "Bad" for every
  // case.
  EXPECT_TRUE(logs.Contains("'Bad(Clone)'"));
  // Whatever was reported, no body may be left at an infinite or NaN position.
  for (auto* rb : engine::FindObjectsOfType<engine::Rigidbody2D>()) {
    EXPECT_TRUE(std::isfinite(rb->position().x) && std::isfinite(rb->position().y));
  }
}

// Callers without a transform pass json::object(), since an empty brace list would make a null
// value and not an empty object.
json Node(json transform, json components) {
  return {{"name", "Bad"}, {"transform", transform}, {"components", components}};
}

// 1e39 is a valid double in the JSON but lies beyond the largest float, about 3.4e38, so it turns
// into infinity when narrowed. The values of -1 are finite and are refused for their range.
INSTANTIATE_TEST_SUITE_P(
    BadInput, BadPrefabValue,
    ::testing::Values(
        BadPrefabCase{"infinite_position",
                      Node({{"position", {1e39, 0, 0}}}, {{{"type", "Rigidbody2D"}}, {{"type", "CircleCollider2D"}}}),
                      "PHYSICS: Rigidbody2D on 'Bad(Clone)' has a position or rotation that is not finite"},
        BadPrefabCase{"infinite_scale",
                      Node({{"scale", {1e39, 1, 1}}}, {{{"type", "Rigidbody2D"}}, {{"type", "CircleCollider2D"}}}),
                      "PHYSICS: CircleCollider2D on 'Bad(Clone)' has a world scale"},
        BadPrefabCase{"negative_mass", Node(json::object(), {{{"type", "Rigidbody2D"}, {"mass", -1}}}),
                      "PHYSICS: Rigidbody2D on 'Bad(Clone)' has an invalid mass"},
        BadPrefabCase{"negative_radius", Node(json::object(), {{{"type", "CircleCollider2D"}, {"radius", -1}}}),
                      "PHYSICS: CircleCollider2D on 'Bad(Clone)' has a radius"},
        BadPrefabCase{"empty_points", Node(json::object(), {{{"type", "PolygonCollider2D"}, {"points", json::array()}}}),
                      "PHYSICS: PolygonCollider2D on 'Bad(Clone)': outline 0 has fewer than 3"},
        BadPrefabCase{"negative_friction",
                      Node(json::object(), {{{"type", "BoxCollider2D"}, {"friction", -1}}}),
                      "PHYSICS: BoxCollider2D on 'Bad(Clone)' has an invalid friction"},
        BadPrefabCase{"huge_spring_frequency",
                      Node(json::object(), {{{"type", "Rigidbody2D"}}, {{"type", "SpringJoint2D"}, {"frequency", 1e39}}}),
                      "PHYSICS: SpringJoint2D on 'Bad(Clone)' has an anchor, distance, frequency"}),
    [](const auto& info) { return std::string(info.param.name); });

class BadInput : public testsupport::EngineTest {};

// Seven bad calls must give exactly seven warnings and leave the earlier values in place. The
// steps in between show that a refused value does not cause further warnings later.
TEST_F(BadInput, NonFiniteValuesAreRefusedByTheSetters) {
  testsupport::LogRecorder logs;
  GameObject* go = MakeBall({0, 0}, 0.5f, "Ball");
  auto* rb = go->GetComponent<engine::Rigidbody2D>();
  auto* circle = go->GetComponent<engine::CircleCollider2D>();
  rb->SetVelocity({NaN, 0});
  rb->SetAngularVelocity(INFINITY);
  // Zero is finite, but it is refused as a mass all the same.
  rb->SetMass(0);
  rb->AddForce({0, NaN});
  circle->SetRadius(NaN);
  circle->SetOffset({INFINITY, 0});
  // Gravity belongs to the whole world and not to one object.
  engine::Physics2D::SetGravity({NaN, 0});
  Frames(5);
  EXPECT_EQ(logs.Count(engine::LogType::Warning), 7);
  EXPECT_TRUE(std::isfinite(rb->velocity().x));
  EXPECT_FLOAT_EQ(circle->radius(), 0.5f);
  EXPECT_EQ(circle->shapeCount(), 1);
  // The vector is refused as a whole. Had only the NaN part been dropped, y would now be the 0
  // that was passed.
  EXPECT_FLOAT_EQ(engine::Physics2D::gravity().y, -9.81f);
}

TEST_F(BadInput, AnUnknownBodyTypeNameFailsTheLoad) {
  testsupport::LogRecorder logs;
  // A misspelt name has no value to fall back on, so unlike a bad number it stops the load, and
  // the warning repeats the word that was not recognised.
  json node = {{"name", "Bad"}, {"components", {{{"type", "Rigidbody2D"}, {"bodyType", "Floaty"}}}}};
  EXPECT_EQ(engine::PrefabLoader::BuildPrefab(node, engine::World::TemplateScene(), "bad"), nullptr);
  EXPECT_TRUE(logs.Contains("unknown body type 'Floaty'"));
}

}  // namespace
