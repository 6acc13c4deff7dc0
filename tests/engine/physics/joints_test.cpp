// SpringJoint2D: springs keep their bodies near their rest distance, follow
// world scale, and go away safely with their bodies.
#include <gtest/gtest.h>

#include "engine/assets/prefab_loader.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"
#include "tests/engine/physics/physics_scene.h"
#include "tests/support/fixtures.h"

namespace {

using namespace physicstest;
using engine::RigidbodyType2D;

// Exercises SpringJoint2D from the building of the joint to its removal. Bodies are placed, a
// spring is added and connected, and a frame is stepped before its state is read, because the
// joint is built during stepping. Most tests use a static body or a fixed point as the anchor and
// compare lengths with the rest distance measured at the start. Physics2D::jointCount shows
// whether the joint really exists in the world, apart from the component that describes it.
struct SpringCase {
  const char* name;
  float frequency;
  float damping;
  float tolerance;  // after settling, fraction of the rest distance
};

class Spring : public testsupport::EngineTest, public ::testing::WithParamInterface<SpringCase> {};

TEST_P(Spring, KeepsTwoBodiesNearItsDistance) {
  const SpringCase& c = GetParam();
  // Without gravity the spring is the only thing pulling on the bob, so it settles at the rest
  // distance itself.
  engine::Physics2D::SetGravity({0, 0});
  GameObject* anchor = MakeBall({0, 0}, 0.2f, "Anchor", RigidbodyType2D::Static);
  GameObject* bob = MakeBall({2, 0}, 0.2f, "Bob");
  auto* spring = bob->AddComponent<engine::SpringJoint2D>();
  spring->SetConnectedBody(anchor->GetComponent<engine::Rigidbody2D>());
  spring->SetFrequency(c.frequency);
  spring->SetDampingRatio(c.damping);
  // One frame builds the joint and measures the distance between the bodies, 2 here. Kicking the
  // bob before that could change the measured length.
  Frames(1);
  ASSERT_TRUE(spring->isBuilt());
  EXPECT_NEAR(spring->distance(), 2, 1e-4f) << "measured when the spring was made";
  // Kick the bob away, then let the spring pull it back.
  bob->GetComponent<engine::Rigidbody2D>()->SetVelocity({3, 1});
  float maxStretch = 0;
  for (int i = 0; i < 240; ++i) {
    Frames(1);
    maxStretch = std::max(maxStretch, spring->currentLength());
  }
  // Frequency 0 selects a rigid rod, so the same kick must stretch the other cases and leave this
  // one within 0.02 of its length.
  if (c.frequency > 0) EXPECT_GT(maxStretch, 2.005f) << "the kick should stretch a soft spring";
  else EXPECT_LT(maxStretch, 2.02f) << "a rigid rod does not stretch";
  // The sideways part of the kick can carry the bob round the anchor, so the distance is checked
  // and not the coordinates. The tolerance is a fraction of the length 2: 0.05 allows 1.9 to 2.1.
  EXPECT_NEAR(Vector2::Distance(bob->transform()->position(), {0, 0}), 2, 2 * c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Joints, Spring,
                         ::testing::Values(SpringCase{"soft_damped", 2, 1, 0.05f},
                                           SpringCase{"stiff", 10, 0.7f, 0.02f},
                                           SpringCase{"rigid_rod", 0, 0, 0.01f}),
                         [](const auto& info) { return std::string(info.param.name); });

class Joints : public testsupport::EngineTest {};

// With no connected body the anchor (0, 0) is a point in the world. Gravity stays on, and the bob
// hangs straight below the point, so the rod carries it without any swing.
TEST_F(Joints, WithoutAConnectedBodyTheSpringHoldsAWorldPoint) {
  GameObject* bob = MakeBall({0, -1}, 0.2f, "Bob");
  auto* spring = bob->AddComponent<engine::SpringJoint2D>();
  spring->SetConnectedAnchor({0, 0});
  spring->SetFrequency(0);
  Frames(120);
  EXPECT_NEAR(bob->transform()->position().y, -1, 0.01f);
}

TEST_F(Joints, TheRestDistanceFollowsWorldScale) {
  engine::Physics2D::SetGravity({0, 0});
  GameObject* root = MakeBall({0, 0}, 0.2f, "Root", RigidbodyType2D::Static);
  GameObject* part = MakeBall({1, 0}, 0.1f, "Part");
  // Parented before the spring is added, so the root's later scaling applies to both the part's
  // position and the spring's length.
  part->transform()->SetParent(root->transform());
  auto* spring = part->AddComponent<engine::SpringJoint2D>();
  spring->SetConnectedBody(root->GetComponent<engine::Rigidbody2D>());
  spring->SetFrequency(0);
  Frames(2);
  ASSERT_NEAR(spring->currentLength(), 1, 1e-3f);
  // Halving the root moves the part from x = 1 to 0.5, and the rest length must become 1 * 0.5 =
  // 0.5 in the world. A rod still 1 long would push the part back out.
  root->transform()->SetLocalScale({0.5f, 0.5f, 1});
  Frames(30);
  EXPECT_NEAR(spring->currentLength(), 0.5f, 0.01f);
  EXPECT_NEAR(part->transform()->position().x, 0.5f, 0.01f);
  EXPECT_NEAR(spring->distance(), 1, 1e-4f) << "the distance is kept in the part's own units";
}

TEST_F(Joints, DestroyingEitherBodyRemovesTheSpringSafely) {
  GameObject* a = MakeBall({0, 0}, 0.2f, "A", RigidbodyType2D::Static);
  GameObject* b = MakeBall({1, 0}, 0.2f, "B");
  auto* spring = b->AddComponent<engine::SpringJoint2D>();
  spring->SetConnectedBody(a->GetComponent<engine::Rigidbody2D>());
  Frames(2);
  ASSERT_EQ(engine::Physics2D::jointCount(), 1);
  // The component on b outlives the body it was connected to: the joint must go while the spring
  // pointer remains usable.
  engine::DestroyImmediate(a);
  Frames(2);
  EXPECT_EQ(engine::Physics2D::jointCount(), 0);
  EXPECT_FALSE(spring->isBuilt());
  EXPECT_LT(b->transform()->position().y, 0) << "no longer held: it falls";
  // And the other way round: the spring's own body goes.
  GameObject* c = MakeBall({3, 0}, 0.2f, "C", RigidbodyType2D::Static);
  // The same component is connected again, which shows that losing its joint does not stop it from
  // building a new one.
  spring->SetConnectedBody(c->GetComponent<engine::Rigidbody2D>());
  Frames(1);
  ASSERT_EQ(engine::Physics2D::jointCount(), 1);
  // Disabling the Rigidbody2D is enough to remove the joint, even though the object and its spring
  // still exist.
  b->GetComponent<engine::Rigidbody2D>()->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(engine::Physics2D::jointCount(), 0);
}

TEST_F(Joints, AJointWithoutABodyOnItsObjectIsReported) {
  testsupport::LogRecorder logs;
  GameObject* go = GameObject::Create("Loose");
  go->AddComponent<engine::SpringJoint2D>();
  Frames(3);
  EXPECT_TRUE(logs.Contains("PHYSICS: SpringJoint2D on 'Loose' needs a Rigidbody2D"));
  EXPECT_EQ(engine::Physics2D::jointCount(), 0);
}

TEST_F(Joints, ASoftPieceFromAPrefabLandsInOnePiece) {
  MakeFloor(0);
  GameObject* tpl = engine::PrefabLoader::BuildPrefab(SoftPieceJson(8), engine::World::TemplateScene(), "piece");
  ASSERT_TRUE(tpl);
  GameObject* piece = engine::Instantiate(tpl, Vector3{0, 3, 0}, 0);
  Frames(240);
  // One joint for each of the 8 outer parts must survive the landing.
  EXPECT_EQ(engine::Physics2D::jointCount(), 8);
  float y = piece->transform()->position().y;
  // The piece's centre has to rest about one ring radius, 0.45, plus a part's own size above the
  // floor; a lower value would mean that the ring had collapsed.
  EXPECT_GT(y, 0.4f);
  EXPECT_LT(y, 0.8f);
  for (engine::Transform* joint : piece->transform()->children()) {
    // Local positions leave out where the piece landed and how it turned, so each part should
    // still be 0.35 to 0.55 from the centre.
    Vector3 local = joint->localPosition();
    EXPECT_NEAR(Vector2(local).magnitude(), 0.45f, 0.1f) << joint->gameObject()->name << " drifted away";
  }
}

}  // namespace
