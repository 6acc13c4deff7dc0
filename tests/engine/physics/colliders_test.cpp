// Colliders: enabling and disabling, world scale, concave outlines, edges,
// and which body a collider belongs to.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/prefab_loader.h"
#include "engine/core/world.h"
#include "engine/physics/edge_collider2d.h"
#include "engine/physics/physics2d.h"
#include "tests/engine/physics/physics_scene.h"
#include "tests/support/fixtures.h"

namespace {

using namespace physicstest;
using engine::RigidbodyType2D;

// Builds small scenes, lets the physics run, and compares where bodies end up, how many shapes a
// collider holds and which body it reports. Scenes come from the shared helpers: MakeFloor makes a
// box without a Rigidbody2D, MakeBall a circle with one, and ContactLog records touches by object
// name. Tests that need motion advance with Frames, while those about ownership or loaded settings
// call Physics2D::SyncTransforms before reading the result. Expected heights follow from the
// geometry, such as floor top plus radius.
class Colliders : public testsupport::EngineTest {};

TEST_F(Colliders, ADisabledStaticColliderIsPassedThroughThenEnabledAndDynamicItFallsAndLands) {
  MakeFloor(-5, 20, "Ground");
  // A hanging piece: static, collider off.
  GameObject* piece = GameObject::Create("Piece");
  piece->transform()->SetPosition({0, 0});
  auto* rb = piece->AddComponent<engine::Rigidbody2D>();
  rb->SetBodyType(RigidbodyType2D::Static);
  auto* poly = piece->AddComponent<engine::PolygonCollider2D>();
  poly->SetPoints(RegularOutline(12, 0.5f));
  poly->SetEnabled(false);
  auto* pieceLog = piece->AddComponent<ContactLog>();

  GameObject* ball = MakeBall({0, 2}, 0.3f);
  auto* ballLog = ball->AddComponent<ContactLog>();
  Frames(60);
  EXPECT_LT(ball->transform()->position().y, -1.5f) << "the ball should have fallen through the piece";
  // ContactLog matches on the other object's name, so these strings have to agree with the names
  // given to Create and MakeBall.
  EXPECT_EQ(ballLog->CountWith("Piece"), 0);
  EXPECT_EQ(pieceLog->entries.size(), 0u);
  // A disabled collider keeps its points but holds no shapes, which is why nothing could touch it.
  EXPECT_EQ(poly->shapeCount(), 0);

  // Drop it: dynamic with its collider on. It falls onto the ball, which now
  // lies on the ground, and both end up resting there.
  rb->SetBodyType(RigidbodyType2D::Dynamic);
  poly->SetEnabled(true);
  Frames(180);
  EXPECT_GT(poly->shapeCount(), 0);
  EXPECT_EQ(pieceLog->CountWith("Ball"), 1);
  EXPECT_EQ(ballLog->CountWith("Piece"), 1);
  EXPECT_GT(piece->transform()->position().y, -5.f + 0.3f);  // rests on something, not inside the ground
  // The ground's top is at -5. Centred on the ball, the piece would rest at -5 + 0.6 + 0.5 = -3.9,
  // and beside it at about -4.5, so both outcomes fit these bounds.
  EXPECT_LT(piece->transform()->position().y, -3.f);
}

// The circles' centres are 0.98 apart and each radius is 0.5, so they start with a slight overlap.
// Halving one leaves 0.25 + 0.5 = 0.75, too short to touch, while growing it by 1.2 gives 0.6 +
// 0.5 = 1.1, which still overlaps.
struct ScaleCase {
  const char* name;
  bool scaleParent;  // scale a parent object instead of the circle's own
  float factor;
  bool touching;
};

class ShrinkingCircle : public testsupport::EngineTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ShrinkingCircle, FollowsItsWorldScale) {
  const ScaleCase& c = GetParam();
  engine::Physics2D::SetGravity({0, 0});
  GameObject* holder = GameObject::Create("Holder");
  // The holder stands exactly where the left ball does, so scaling the holder resizes the ball
  // without shifting it sideways.
  holder->transform()->SetPosition({-0.49f, 0});
  GameObject* left = MakeBall({-0.49f, 0}, 0.5f, "Left");
  left->transform()->SetParent(holder->transform());
  GameObject* right = MakeBall({0.49f, 0}, 0.5f, "Right");
  Frames(2);
  auto* lc = left->GetComponent<engine::CircleCollider2D>();
  auto* rc = right->GetComponent<engine::CircleCollider2D>();
  ASSERT_TRUE(lc->IsTouching(rc));

  (c.scaleParent ? holder : left)->transform()->SetLocalScale({c.factor, c.factor, 1});
  // Clears any speed the overlap gave the two bodies, so that the new size rather than leftover
  // drift decides whether they touch.
  left->GetComponent<engine::Rigidbody2D>()->SetVelocity({});
  right->GetComponent<engine::Rigidbody2D>()->SetVelocity({});
  Frames(2);
  EXPECT_EQ(lc->IsTouching(rc), c.touching);
  // A negative factor mirrors the circle but its size stays positive: -0.5 gives an extent of
  // 0.25, hence the fabs.
  EXPECT_NEAR(lc->bounds().extents.x, 0.5f * std::fabs(c.factor), 1e-3f);
  EXPECT_FLOAT_EQ(lc->radius(), 0.5f) << "the collider keeps its own radius";
}

// The last argument turns the case name into the test's name, and gtest needs those to be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(Colliders, ShrinkingCircle,
                         ::testing::Values(ScaleCase{"own_half", false, 0.5f, false},
                                           ScaleCase{"own_grow", false, 1.2f, true},
                                           ScaleCase{"parent_half", true, 0.5f, false},
                                           ScaleCase{"flipped_half", false, -0.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Colliders, AConcaveCupHoldsABallInsideIt) {
  // Were the cup's outline replaced by its hull, the ball would rest on top.
  GameObject* cup = GameObject::Create("Cup");
  cup->AddComponent<engine::PolygonCollider2D>()->SetPoints(
      {{-1.5f, 0}, {1.5f, 0}, {1.5f, 2}, {1.2f, 2}, {1.2f, 0.3f}, {-1.2f, 0.3f}, {-1.2f, 2}, {-1.5f, 2}});
  // Starts between the cup's inner walls at x = -1.2 and 1.2 and below its rim at y = 2, so it
  // only has to drop onto the inner floor.
  GameObject* ball = MakeBall({0, 1.5f}, 0.3f);
  Frames(120);
  // The inner floor is at y = 0.3 and the ball's radius is 0.3, which puts the centre at 0.6.
  EXPECT_NEAR(ball->transform()->position().y, 0.6f, 0.02f);
}

TEST_F(Colliders, AnOutlineWithManyPointsIsSplitAndKeepsItsPoints) {
  MakeFloor(0);
  GameObject* piece = GameObject::Create("Piece");
  piece->transform()->SetPosition({0, 2});
  piece->AddComponent<engine::Rigidbody2D>();
  auto* poly = piece->AddComponent<engine::PolygonCollider2D>();
  std::vector<Vector2> outline = RegularOutline(40, 1);
  poly->SetPoints(outline);
  Frames(120);
  // This outline is already convex, so needing more than one shape comes from its number of points
  // and not from its form.
  EXPECT_GT(poly->shapeCount(), 1);
  EXPECT_EQ(poly->points(), outline);
  EXPECT_NEAR(piece->transform()->position().y, 1, 0.02f);  // resting on its round side
}

TEST_F(Colliders, EdgesAreSolidFromBothSides) {
  engine::Physics2D::SetGravity({0, 0});
  GameObject* wall = GameObject::Create("Wall");
  wall->AddComponent<engine::EdgeCollider2D>()->SetPoints({{-3, 0}, {0, 0}, {3, 0}});
  GameObject* above = MakeBall({-1, 1}, 0.25f, "Above");
  // The balls use different x positions so that they meet the wall and not each other.
  GameObject* below = MakeBall({1, -1}, 0.25f, "Below");
  above->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, -5});
  below->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 5});
  Frames(60);
  // At speed 5 a ball covers the 0.75 to the wall in 0.15 seconds. Were one side open, it would be
  // far beyond the line after these 60 frames; a stopped ball stays about its radius, 0.25, away.
  EXPECT_GT(above->transform()->position().y, 0.2f);
  EXPECT_LT(below->transform()->position().y, -0.2f);
}

TEST_F(Colliders, BelongToTheNearestBodyUpTheChainOrToAStaticBodyOfTheirOwn) {
  GameObject* root = GameObject::Create("Root");
  auto* rootBody = root->AddComponent<engine::Rigidbody2D>();
  rootBody->SetGravityScale(0);
  GameObject* mid = GameObject::Create("Mid", root->transform());
  GameObject* leaf = GameObject::Create("Leaf", mid->transform());
  leaf->transform()->SetLocalPosition({2, 0});
  auto* leafCollider = leaf->AddComponent<engine::CircleCollider2D>();
  GameObject* lone = GameObject::Create("Lone");
  auto* loneCollider = lone->AddComponent<engine::BoxCollider2D>();
  // No frame has run yet, so this call alone has to attach the colliders and build their shapes.
  engine::Physics2D::SyncTransforms();
  EXPECT_EQ(leafCollider->attachedRigidbody(), rootBody);
  EXPECT_EQ(loneCollider->attachedRigidbody(), nullptr);
  EXPECT_EQ(loneCollider->shapeCount(), 1);

  // The leaf's circle moves and turns with the root's body.
  rootBody->SetVelocity({1, 0});
  Frames(60);
  Vector3 c = leafCollider->bounds().center;
  // Sixty frames are one second, so the root has moved to x = 1 and the leaf's offset of 2 puts
  // the circle at 3.
  EXPECT_NEAR(c.x, 3, 0.02f);
  EXPECT_NEAR(c.y, 0, 0.02f);
  rootBody->SetVelocity({});
  root->transform()->SetRotation(90);
  engine::Physics2D::SyncTransforms();
  c = leafCollider->bounds().center;
  // The root stays at (1, 0), and a quarter turn counter-clockwise takes the offset (2, 0) to (0,
  // 2), giving (1, 2).
  EXPECT_NEAR(c.x, 1, 0.02f);
  EXPECT_NEAR(c.y, 2, 0.02f);

  // A body added on the way takes the collider over.
  auto* midBody = mid->AddComponent<engine::Rigidbody2D>();
  engine::Physics2D::SyncTransforms();
  EXPECT_EQ(leafCollider->attachedRigidbody(), midBody);
  // Disabling the nearer body hands the collider back to the next enabled one up the chain,
  // without removing any component.
  midBody->SetEnabled(false);
  engine::Physics2D::SyncTransforms();
  EXPECT_EQ(leafCollider->attachedRigidbody(), rootBody);
}

TEST_F(Colliders, SettingsFromAPrefabFile) {
  nlohmann::json node = {
      {"name", "Wall"},
      {"components",
       {{{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}, {"gravityScale", 0.5}, {"drag", 2}},
        {{"type", "BoxCollider2D"}, {"size", {2, 4}}, {"friction", 0.1}, {"bounciness", 0.3}},
        {{"type", "EdgeCollider2D"}, {"points", {{0, 0}, {1, 0}, {1, 1}}}}}}};
  GameObject* tpl = engine::PrefabLoader::BuildPrefab(node, engine::World::TemplateScene(), "test");
  ASSERT_TRUE(tpl);
  GameObject* go = engine::Instantiate(tpl);
  engine::Physics2D::SyncTransforms();
  auto* rb = go->GetComponent<engine::Rigidbody2D>();
  EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Kinematic);
  EXPECT_FLOAT_EQ(rb->gravityScale(), 0.5f);
  EXPECT_FLOAT_EQ(rb->drag(), 2);
  auto* box = go->GetComponent<engine::BoxCollider2D>();
  EXPECT_FLOAT_EQ(box->friction(), 0.1f);
  // Extents are half sizes, so a height of 4 reads as 2.
  EXPECT_NEAR(box->bounds().extents.y, 2, 0.02f);
  // Three points make two segments, with one shape for each.
  EXPECT_EQ(go->GetComponent<engine::EdgeCollider2D>()->shapeCount(), 2);
  EXPECT_EQ(tpl->GetComponent<engine::BoxCollider2D>()->shapeCount(), 0) << "templates are never simulated";
}

TEST_F(Colliders, AStandInShapeTakesTheOutlinesPlaceInThePhysicsAlone) {
  // A 12-point oval (two convex parts as drawn): its area, for the circle's radius.
  std::vector<Vector2> oval;
  for (int i = 0; i < 12; ++i) {
    const float a = 2 * engine::Mathf::PI * float(i) / 12.f;
    oval.push_back({0.6f * std::cos(a), 0.55f * std::sin(a)});
  }
  // The shoelace sum gives twice the enclosed area, which is why it is halved wherever it is used.
  // Here the area is 0.99, so the circle of equal area has a radius of about 0.561.
  double area2 = 0;
  for (size_t i = 0; i < oval.size(); ++i)
    area2 += oval[i].x * oval[(i + 1) % 12].y - oval[(i + 1) % 12].x * oval[i].y;
  const float circle = float(std::sqrt(area2 / 2 / engine::Mathf::PI));
  struct Case {
    const char* name;
    engine::PolygonStandIn standIn;
    float scale;
    int shapes;
    float restY, tolerance;  // height of the centre when it lies on the floor
    // True where the physics shape covers the same area as the outline. Auto mass then gives 0.99,
    // whereas the circle scaled by 1.05 has 1.05 squared times that, about 1.09.
    bool sameMass;
  } cases[] = {
      {"outline", engine::PolygonStandIn::Outline, 1, 2, 0.55f, 0.03f, true},
      {"one convex part", engine::PolygonStandIn::ConvexPart, 1, 1, 0.55f, 0.06f, false},
      {"circle", engine::PolygonStandIn::Circle, 1, 1, circle, 0.01f, true},
      {"larger circle", engine::PolygonStandIn::Circle, 1.05f, 1, circle * 1.05f, 0.01f, false},
  };
  MakeFloor(0);
  // Raised by 3 before each use, so the pieces land at x = -3, 0, 3 and 6: clear of one another,
  // though earlier ones stay in the scene, and well within the 20 wide floor.
  float x = -6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* piece = GameObject::Create(c.name);
    piece->transform()->SetPosition({x += 3, 2});
    auto* rb = piece->AddComponent<engine::Rigidbody2D>();
    rb->SetUseAutoMass(true);
    // Damps rolling, so that a round piece comes to rest before its height is measured.
    rb->SetAngularDrag(5);
    auto* poly = piece->AddComponent<engine::PolygonCollider2D>();
    poly->SetPoints(oval);
    poly->SetStandIn(c.standIn, c.scale);
    Frames(180);
    EXPECT_EQ(poly->shapeCount(), c.shapes);
    EXPECT_EQ(poly->points(), oval) << "the outline itself stays as drawn";
    EXPECT_NEAR(piece->transform()->position().y, c.restY, c.tolerance);
    if (c.sameMass) EXPECT_NEAR(rb->mass(), area2 / 2, 1e-3);
    else EXPECT_GT(std::fabs(rb->mass() - area2 / 2), 1e-3);
  }
  // A stand-in circle of no size is refused; the one before stays.
  auto* poly = GameObject::Find("circle")->GetComponent<engine::PolygonCollider2D>();
  poly->SetStandIn(engine::PolygonStandIn::Circle, 0);
  // The piece was left with scale 1 by its own case, so 1 is the value that has to survive.
  EXPECT_EQ(poly->standInCircleScale(), 1.f);
}

}  // namespace
