// Transforms and bodies: moving a transform teleports its body, bodies write
// their pose back after each step, child bodies move on their own.
#include <gtest/gtest.h>

#include "engine/physics/physics2d.h"
#include "tests/engine/physics/physics_scene.h"
#include "tests/support/fixtures.h"

namespace {

using namespace physicstest;
using engine::RigidbodyType2D;

struct TeleportCase {
  const char* name;
  RigidbodyType2D type;
};

class Teleport : public testsupport::EngineTest, public ::testing::WithParamInterface<TeleportCase> {};

TEST_P(Teleport, SettingAPositionAndRotationMovesTheBody) {
  engine::Physics2D::SetGravity({0, 0});
  GameObject* go = MakeBall({0, 0}, 0.5f, "Body", GetParam().type);
  Frames(3);
  go->transform()->SetPositionAndRotation({5, -2, 3}, 30);
  Frames(1);
  auto* rb = go->GetComponent<engine::Rigidbody2D>();
  EXPECT_NEAR(rb->position().x, 5, 1e-4f);
  EXPECT_NEAR(rb->position().y, -2, 1e-4f);
  EXPECT_NEAR(rb->rotation(), 30, 1e-3f);
  EXPECT_NEAR(go->transform()->position().z, 3, 0) << "depth is kept";
  // Something falling on the body finds it at its new place.
  GameObject* probe = MakeBall({5, 2}, 0.5f, "Probe");
  probe->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, -4});
  auto* log = probe->AddComponent<ContactLog>();
  Frames(60);
  EXPECT_EQ(log->CountWith("Body"), 1);
}

INSTANTIATE_TEST_SUITE_P(Sync, Teleport,
                         ::testing::Values(TeleportCase{"dynamic", RigidbodyType2D::Dynamic},
                                           TeleportCase{"kinematic", RigidbodyType2D::Kinematic},
                                           TeleportCase{"static", RigidbodyType2D::Static}),
                         [](const auto& info) { return std::string(info.param.name); });

class Sync : public testsupport::EngineTest {};

TEST_F(Sync, ABodyWritesItsPoseBackAfterEachStep) {
  GameObject* go = MakeBall({0, 10});
  auto* rb = go->GetComponent<engine::Rigidbody2D>();
  rb->SetAngularVelocity(90);
  rb->SetAngularDrag(0);
  Frames(60);
  // Free fall for one second of 1/60 s steps (semi-implicit Euler).
  EXPECT_NEAR(go->transform()->position().y, 10 - 9.81f * (60 * 61 / 2.f) / 3600.f, 1e-3f);
  EXPECT_NEAR(go->transform()->rotation(), 90, 0.01f);
  EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
}

TEST_F(Sync, AChildBodyMovesOnItsOwnUnderAMovingParent) {
  engine::Physics2D::SetGravity({0, 0});
  GameObject* parent = MakeBall({0, 0}, 0.5f, "Parent", RigidbodyType2D::Kinematic);
  GameObject* child = MakeBall({0, 3}, 0.5f, "Child");
  child->transform()->SetParent(parent->transform());
  parent->GetComponent<engine::Rigidbody2D>()->SetVelocity({2, 0});
  parent->GetComponent<engine::Rigidbody2D>()->SetAngularVelocity(45);
  child->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 1});
  Frames(60);
  EXPECT_NEAR(parent->transform()->position().x, 2, 1e-3f);
  // The child kept to its own path in the world, not its parent's.
  EXPECT_NEAR(child->transform()->position().x, 0, 1e-3f);
  EXPECT_NEAR(child->transform()->position().y, 4, 1e-3f);
  EXPECT_NEAR(child->transform()->rotation(), 0, 1e-2f);
}

TEST_F(Sync, ASleepingChildStaysPutWhileItsParentMoves) {
  MakeFloor(0);
  GameObject* parent = MakeBall({-3, 5}, 0.5f, "Parent", RigidbodyType2D::Kinematic);
  GameObject* child = MakeBall({2, 0.5f}, 0.5f, "Child");
  child->transform()->SetParent(parent->transform());
  Frames(120);  // the child rests on the floor and falls asleep
  ASSERT_TRUE(child->GetComponent<engine::Rigidbody2D>()->IsSleeping());
  parent->GetComponent<engine::Rigidbody2D>()->SetVelocity({1, 0});
  Frames(60);
  EXPECT_NEAR(child->transform()->position().x, 2, 1e-3f);
  EXPECT_NEAR(child->transform()->position().y, 0.5f, 0.01f);
}

TEST_F(Sync, AStaticChildFollowsItsMovingParent) {
  engine::Physics2D::SetGravity({0, 0});
  GameObject* parent = MakeBall({0, 0}, 0.5f, "Parent", RigidbodyType2D::Kinematic);
  GameObject* child = MakeBall({0, 2}, 0.5f, "Child", RigidbodyType2D::Static);
  child->transform()->SetParent(parent->transform());
  parent->GetComponent<engine::Rigidbody2D>()->SetVelocity({1, 0});
  Frames(61);
  EXPECT_NEAR(child->GetComponent<engine::Rigidbody2D>()->position().x, 1, 0.02f);
}

TEST_F(Sync, BodyTypeSwitchesAtRunTime) {
  GameObject* go = MakeBall({0, 5});
  auto* rb = go->GetComponent<engine::Rigidbody2D>();
  rb->SetBodyType(RigidbodyType2D::Static);
  Frames(30);
  EXPECT_FLOAT_EQ(go->transform()->position().y, 5);
  rb->SetBodyType(RigidbodyType2D::Dynamic);
  Frames(30);
  EXPECT_LT(go->transform()->position().y, 4);
  EXPECT_NEAR(rb->mass(), 1, 1e-5f) << "a body made dynamic keeps its set mass";
  rb->SetBodyType(RigidbodyType2D::Kinematic);
  float y = go->transform()->position().y;
  rb->SetVelocity({0, 1});
  Frames(60);
  EXPECT_NEAR(go->transform()->position().y, y + 1, 1e-3f);
}

TEST_F(Sync, MassIsSetOrComesFromTheColliders) {
  GameObject* fixed = MakeBall({0, 0}, 1.f, "Fixed");
  GameObject* automatic = MakeBall({5, 0}, 1.f, "Auto");
  auto* a = automatic->GetComponent<engine::Rigidbody2D>();
  a->SetUseAutoMass(true);
  automatic->GetComponent<engine::CircleCollider2D>()->SetDensity(2);
  fixed->GetComponent<engine::Rigidbody2D>()->SetMass(3);
  engine::Physics2D::SyncTransforms();
  EXPECT_NEAR(fixed->GetComponent<engine::Rigidbody2D>()->mass(), 3, 1e-5f);
  EXPECT_NEAR(a->mass(), 2 * engine::Mathf::PI, 1e-3f);
  automatic->transform()->SetLocalScale({2, 2, 1});
  engine::Physics2D::SyncTransforms();
  EXPECT_NEAR(a->mass(), 8 * engine::Mathf::PI, 1e-2f);
}

TEST_F(Sync, ForcesAndImpulsesChangeVelocity) {
  engine::Physics2D::SetGravity({0, 0});
  GameObject* go = MakeBall({0, 0});
  auto* rb = go->GetComponent<engine::Rigidbody2D>();
  rb->AddForce({2, 0}, engine::ForceMode2D::Impulse);
  EXPECT_NEAR(rb->velocity().x, 2, 1e-5f);
  for (int i = 0; i < 60; ++i) {
    rb->AddForce({0, 1});
    Frames(1);
  }
  EXPECT_NEAR(rb->velocity().y, 1, 1e-3f);
}

}  // namespace

namespace {

// A body switched off while its parent carries it starts again where the
// transform is, not where Box2D last had it.
TEST_F(Sync, ABodySimulatedAgainStartsWhereItsTransformIs) {
  engine::Physics2D::SetGravity({0, 0});
  GameObject* parent = MakeBall({0, 0}, 0.5f, "Parent", RigidbodyType2D::Kinematic);
  GameObject* child = MakeBall({0, 2}, 0.3f, "Child");
  child->transform()->SetParent(parent->transform());
  auto* rb = child->GetComponent<engine::Rigidbody2D>();
  Frames(2);
  rb->SetSimulated(false);
  parent->GetComponent<engine::Rigidbody2D>()->SetVelocity({3, 0});
  Frames(60);
  EXPECT_NEAR(child->transform()->position().x, 3, 0.06f) << "carried along by its parent";
  rb->SetSimulated(true);
  EXPECT_NEAR(rb->position().x, child->transform()->position().x, 1e-3f);
  Frames(1);
  // Its own (zero) velocity from here: it stays near where it was switched on.
  EXPECT_NEAR(child->transform()->position().x, 3, 0.1f);
  EXPECT_NEAR(child->transform()->position().y, 2, 1e-3f);
}

// Write-back moves a body's children with it every step; a move by game code
// afterwards still reaches each of them: a child body moving on its own is
// teleported with its parent, a switched-off one is carried and starts there
// when switched on, and a shape below a plain child is placed anew when that
// child moves.
TEST_F(Sync, AMoveByTheGameReachesWhatIsBelowAWrittenBody) {
  engine::Physics2D::SetGravity({0, 0});
  GameObject* parent = MakeBall({0, 0}, 0.5f, "Parent", RigidbodyType2D::Kinematic);
  GameObject* own = MakeBall({0, 2}, 0.3f, "Own");
  GameObject* off = MakeBall({0, -2}, 0.3f, "Off");
  GameObject* holder = GameObject::Create("Holder");
  GameObject* shape = GameObject::Create("Shape");
  own->transform()->SetParent(parent->transform());
  off->transform()->SetParent(parent->transform());
  holder->transform()->SetParent(parent->transform());
  shape->transform()->SetParent(holder->transform());
  shape->AddComponent<engine::CircleCollider2D>()->SetRadius(0.2f);
  auto* ownRb = own->GetComponent<engine::Rigidbody2D>();
  auto* offRb = off->GetComponent<engine::Rigidbody2D>();
  Frames(2);
  offRb->SetSimulated(false);
  parent->GetComponent<engine::Rigidbody2D>()->SetVelocity({3, 0});
  Frames(30);
  const float parentX = parent->transform()->position().x;
  ASSERT_NEAR(parentX, 1.5f, 0.06f);
  EXPECT_NEAR(own->transform()->position().x, 0, 1e-4f) << "moves on its own";
  EXPECT_NEAR(off->transform()->position().x, parentX, 1e-4f) << "carried";
  const int before = engine::Physics2D::pendingCount();
  holder->transform()->SetLocalPosition({0, 1, 0});
  EXPECT_EQ(engine::Physics2D::pendingCount(), before + 1) << "the shape below waits for the step";
  parent->transform()->SetPosition({10, 0, 0});
  Frames(1);
  const float shift = 10 - parentX;
  EXPECT_NEAR(ownRb->position().x, shift, 1e-3f) << "teleported with its parent";
  EXPECT_NEAR(own->transform()->position().x, shift, 1e-3f);
  EXPECT_NEAR(off->transform()->position().x, parent->transform()->position().x, 1e-4f);
  offRb->SetSimulated(true);
  EXPECT_NEAR(offRb->position().x, parent->transform()->position().x, 1e-3f);
  EXPECT_NEAR(offRb->position().y, -2, 1e-3f);
}

// Physics looks again only when a transform it keeps a body or shape for
// (or one of their parents) moved; a move of another object must not hide
// a move of one of its own made in the same frame.
TEST_F(Sync, MovesOfPlainObjectsNeverHideATeleport) {
  engine::Physics2D::SetGravity({0, 0});
  GameObject* plain = GameObject::Create("Plain");
  GameObject* body = MakeBall({0, 0}, 0.5f, "Body", RigidbodyType2D::Kinematic);
  GameObject* holder = GameObject::Create("Holder");
  GameObject* held = MakeBall({0, 5}, 0.5f, "Held", RigidbodyType2D::Static);
  held->transform()->SetParent(holder->transform());
  for (int i = 1; i <= 5; ++i) {
    plain->transform()->SetPosition({float(i), 0, 0});
    Frames(1);
    int before = engine::Physics2D::pendingCount();
    plain->transform()->SetPosition({float(i) + 0.5f, 0, 0});
    EXPECT_EQ(engine::Physics2D::pendingCount(), before) << "a plain object is not watched";
    body->transform()->SetPosition({float(i), 1, 0});
    EXPECT_EQ(engine::Physics2D::pendingCount(), before + 2) << "the body and its shape wait for the step";
    holder->transform()->SetPosition({0, float(-i), 0});  // moves the held body through its parent
    Frames(1);
    EXPECT_NEAR(body->GetComponent<engine::Rigidbody2D>()->position().x, float(i), 1e-4f) << i;
    EXPECT_NEAR(held->GetComponent<engine::Rigidbody2D>()->position().y, 5.f - float(i), 1e-4f) << i;
  }
}

}  // namespace

namespace {

// What write-back carries along (shapes on plain objects below a moving
// body, a body switched off below it) must still be taken over when game
// code changes it afterwards through a plain object in between: the body
// writes its pose every step, and the change comes right after.
struct CarriedCase {
  const char* name;
  bool switchedOff;  // the shape has a body of its own, switched off
  void (*change)(engine::Transform* arm);
  Vector2 tipOffset;  // expected tip position relative to the mover
  float radius;       // expected world radius
};

class Carried : public testsupport::EngineTest, public ::testing::WithParamInterface<CarriedCase> {};

TEST_P(Carried, ChangesBelowAMovingBodyAreTakenOver) {
  const CarriedCase& c = GetParam();
  engine::Physics2D::SetGravity({0, 0});
  GameObject* mover = MakeBall({0, 0}, 0.5f, "Mover", RigidbodyType2D::Kinematic);
  mover->GetComponent<engine::Rigidbody2D>()->SetVelocity({1, 0});
  GameObject* arm = GameObject::Create("Arm", mover->transform());
  arm->transform()->SetLocalPosition({0, 2, 0});
  GameObject* tip = GameObject::Create("Tip", arm->transform());
  tip->transform()->SetLocalPosition({1, 0, 0});
  auto* circle = tip->AddComponent<engine::CircleCollider2D>();
  circle->SetRadius(0.25f);
  if (c.switchedOff) tip->AddComponent<engine::Rigidbody2D>()->SetSimulated(false);
  Frames(5);
  c.change(arm->transform());
  Frames(1);
  Vector3 m = mover->transform()->position();
  engine::Bounds b = circle->bounds();
  if (c.switchedOff) {
    // A body switched off stays where Box2D had it: compare its shape's size.
    EXPECT_NEAR(b.extents.x, c.radius, 1e-4f);
    tip->GetComponent<engine::Rigidbody2D>()->SetSimulated(true);
    b = circle->bounds();
  }
  EXPECT_NEAR(b.center.x - m.x, c.tipOffset.x, 1e-3f);
  EXPECT_NEAR(b.center.y - m.y, c.tipOffset.y, 1e-3f);
  EXPECT_NEAR(b.extents.x, c.radius, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Sync, Carried,
    ::testing::Values(
        CarriedCase{"arm_scaled", false, [](engine::Transform* a) { a->SetLocalScale({2, 2, 1}); }, {2, 2}, 0.5f},
        CarriedCase{"arm_moved", false, [](engine::Transform* a) { a->SetLocalPosition({0, 3, 0}); }, {1, 3}, 0.25f},
        CarriedCase{"arm_turned", false, [](engine::Transform* a) { a->SetLocalRotation(90); }, {0, 3}, 0.25f},
        CarriedCase{"arm_reparented_in_place", false,
                    [](engine::Transform* a) { a->SetParent(nullptr, false); }, {1 - 5 / 60.f - 1 / 60.f, 2}, 0.25f},
        CarriedCase{"switched_off_body_scaled", true, [](engine::Transform* a) { a->SetLocalScale({2, 2, 1}); },
                    {2, 2}, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
