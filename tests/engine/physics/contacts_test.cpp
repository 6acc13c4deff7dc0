// Contact-begin events: once per newly touching pair, on both objects, with
// world points on the touching surfaces, delivered after the step so that
// handlers may change the world.
#include <gtest/gtest.h>

#include "engine/physics/edge_collider2d.h"
#include "engine/physics/physics2d.h"
#include "tests/engine/physics/physics_scene.h"
#include "tests/support/fixtures.h"

namespace {

using namespace physicstest;
using engine::Collision2D;

class Contacts : public testsupport::EngineTest {};

TEST_F(Contacts, FireOncePerPairOnBothObjectsWithPointsOnTheSurfaces) {
  GameObject* floor = MakeFloor(0);
  auto* floorLog = floor->AddComponent<ContactLog>();
  GameObject* a = MakeBall({-2, 1.5f}, 0.5f, "A");
  GameObject* b = MakeBall({3, 3}, 0.25f, "B");
  auto* logA = a->AddComponent<ContactLog>();
  auto* logB = b->AddComponent<ContactLog>();
  Frames(180);  // both land and come to rest

  ASSERT_EQ(logA->entries.size(), 1u);
  ASSERT_EQ(logB->entries.size(), 1u);
  EXPECT_EQ(floorLog->CountWith("A"), 1);
  EXPECT_EQ(floorLog->CountWith("B"), 1);
  EXPECT_EQ(floorLog->entries.size(), 2u);

  const auto& ea = logA->entries[0];
  EXPECT_EQ(ea.other, "Floor");
  EXPECT_EQ(ea.ownCollider, "CircleCollider2D");
  EXPECT_FALSE(ea.otherHasBody);  // the floor has no Rigidbody2D
  ASSERT_GE(ea.contactCount, 1);
  EXPECT_NEAR(ea.points[0].point.x, -2, 0.05f);
  EXPECT_NEAR(ea.points[0].point.y, 0, 0.05f);  // on the floor's top face
  EXPECT_NEAR(ea.points[0].normal.y, 1, 1e-3f);  // from the floor towards the ball
  EXPECT_GT(ea.relativeVelocity.y, 1.f);         // the floor rises towards the falling ball

  const auto& eb = logB->entries[0];
  EXPECT_NEAR(eb.points[0].point.x, 3, 0.05f);
  EXPECT_NEAR(eb.points[0].point.y, 0, 0.05f);

  for (auto& e : floorLog->entries) {
    EXPECT_TRUE(e.otherHasBody);
    EXPECT_NEAR(e.points[0].normal.y, -1, 1e-3f);  // from the ball towards the floor
  }
}

TEST_F(Contacts, ABodyTouchingWithSeveralPartsGetsOneEvent) {
  // A U-shaped cup is split into several convex parts; both legs land on the
  // floor in the same step, yet the pair starts touching only once.
  MakeFloor(0);
  GameObject* cup = GameObject::Create("Cup");
  cup->transform()->SetPosition({0, 1});
  cup->AddComponent<engine::Rigidbody2D>();
  cup->AddComponent<engine::PolygonCollider2D>()->SetPoints(
      {{-1.5f, 0}, {-1, 0}, {-1, 1}, {1, 1}, {1, 0}, {1.5f, 0}, {1.5f, 2}, {-1.5f, 2}});
  auto* log = cup->AddComponent<ContactLog>();
  Frames(120);
  EXPECT_GT(cup->GetComponent<engine::PolygonCollider2D>()->shapeCount(), 1);
  EXPECT_EQ(log->CountWith("Floor"), 1);
}

TEST_F(Contacts, ASecondTouchAfterSeparatingIsANewEvent) {
  MakeFloor(0);
  GameObject* ball = MakeBall({0, 0.5f});
  ball->GetComponent<engine::CircleCollider2D>()->SetBounciness(0);
  auto* log = ball->AddComponent<ContactLog>();
  Frames(10);
  ASSERT_EQ(log->CountWith("Floor"), 1);
  ball->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 6});  // hop
  Frames(120);
  EXPECT_EQ(log->CountWith("Floor"), 2);
}

TEST_F(Contacts, RebuildingAShapeWhileTouchingIsNotANewTouch) {
  MakeFloor(0);
  GameObject* ball = MakeBall({0, 0.5f});
  auto* log = ball->AddComponent<ContactLog>();
  Frames(30);
  ASSERT_EQ(log->entries.size(), 1u);
  // A growing piece rebuilds its circle every frame while it lies on the floor.
  for (int i = 0; i < 30; ++i) {
    ball->transform()->SetLocalScale(Vector3::one() * (1 + 0.01f * float(i)));
    Frames(1);
  }
  // Frozen and released again within one frame.
  ball->GetComponent<engine::Rigidbody2D>()->SetBodyType(engine::RigidbodyType2D::Static);
  ball->GetComponent<engine::Rigidbody2D>()->SetBodyType(engine::RigidbodyType2D::Dynamic);
  Frames(30);
  EXPECT_EQ(log->entries.size(), 1u);
}

// Handlers that change the world from inside OnCollisionEnter2D.
class DestroyOther : public engine::Component {
  DROVIK_COMPONENT(DestroyOther)
  bool immediate = false;
  int* calls = nullptr;  // outlives the handler, which may be destroyed
  void OnCollisionEnter2D(const Collision2D& col) override {
    ++*calls;
    if (GameObject* other = col.gameObject()) {
      if (immediate) engine::DestroyImmediate(other);
      else engine::Destroy(other);
    }
  }
};

class ChangeWorld : public engine::Component {
  DROVIK_COMPONENT(ChangeWorld)
  int calls = 0;
  void OnCollisionEnter2D(const Collision2D& col) override {
    ++calls;
    // Create a body, move this one, disable the other collider.
    MakeBall({5, 5}, 0.5f, "Spawned");
    transform()->SetPosition({-5, 3});
    if (auto* c = col.collider()) c->SetEnabled(false);
  }
};

class DestroyHandlers : public testsupport::EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DestroyHandlers, DestroyingBodiesInsideTheHandlerIsSafe) {
  const bool immediate = GetParam();
  MakeFloor(0);
  int calls = 0;
  // Several balls land in the same step on one "bomb" ball's neighbours.
  GameObject* bomb = MakeBall({0, 0.5f}, 0.5f, "Bomb");
  auto* h = bomb->AddComponent<DestroyOther>();
  h->immediate = immediate;
  h->calls = &calls;
  for (int i = 0; i < 3; ++i) {
    GameObject* falling = MakeBall({-0.9f + 0.9f * float(i), 1.6f}, 0.4f, "Falling" + std::to_string(i));
    auto* fh = falling->AddComponent<DestroyOther>();
    fh->immediate = immediate;
    fh->calls = &calls;
  }
  Frames(120);
  EXPECT_GE(calls, 2);
  EXPECT_FALSE(engine::GameObject::Find("Floor"));  // someone destroyed it
  // The world keeps stepping with whatever is left.
  for (int i = 0; i < 60; ++i) Frames(1);
  EXPECT_EQ(engine::Physics2D::bodyCount(), int(engine::FindObjectsOfType<engine::Rigidbody2D>().size()));
}

INSTANTIATE_TEST_SUITE_P(Contacts, DestroyHandlers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Immediate" : "EndOfFrame"; });

TEST_F(Contacts, HandlersMayCreateMoveAndDisableBodies) {
  MakeFloor(0);
  GameObject* ball = MakeBall({0, 1});
  auto* h = ball->AddComponent<ChangeWorld>();
  Frames(90);
  EXPECT_EQ(h->calls, 1);
  // The floor's collider was disabled: the moved ball and the new one fall through.
  EXPECT_LT(ball->transform()->position().y, -1);
  GameObject* spawned = engine::GameObject::Find("Spawned");
  ASSERT_TRUE(spawned);
  EXPECT_LT(spawned->transform()->position().y, 4);
  EXPECT_NEAR(ball->transform()->position().x, -5, 1e-3f);
}

class Thrower : public engine::Component {
  DROVIK_COMPONENT(Thrower)
  void OnCollisionEnter2D(const Collision2D&) override { throw std::runtime_error("boom"); }
};

TEST_F(Contacts, AHandlerThatThrowsIsLoggedAndOthersStillRun) {
  testsupport::LogRecorder logs;
  MakeFloor(0);
  GameObject* ball = MakeBall({0, 1});
  ball->AddComponent<Thrower>();
  auto* log = ball->AddComponent<ContactLog>();
  Frames(60);
  EXPECT_EQ(log->entries.size(), 1u);
  EXPECT_TRUE(logs.Contains("boom"));
}

TEST_F(Contacts, ACollisionWithAChildColliderReachesTheBodysObjectToo) {
  MakeFloor(0);
  GameObject* body = GameObject::Create("Body");
  body->transform()->SetPosition({0, 2});
  body->AddComponent<engine::Rigidbody2D>();
  auto* bodyLog = body->AddComponent<ContactLog>();
  GameObject* foot = GameObject::Create("Foot", body->transform());
  foot->transform()->SetLocalPosition({0, -1});
  foot->AddComponent<engine::CircleCollider2D>()->SetRadius(0.3f);
  auto* footLog = foot->AddComponent<ContactLog>();
  Frames(120);
  EXPECT_EQ(footLog->CountWith("Floor"), 1);
  EXPECT_EQ(bodyLog->CountWith("Floor"), 1);
}

}  // namespace
