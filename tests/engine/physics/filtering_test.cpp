// Collision filtering: a soft piece's own parts never collide with each
// other, yet every part collides with the rest of the world.
#include <gtest/gtest.h>

#include "engine/assets/prefab_loader.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"
#include "tests/engine/physics/physics_scene.h"
#include "tests/support/fixtures.h"

namespace {

using namespace physicstest;

// Checks which colliders may touch, first inside and between soft pieces, then by layer. Pieces
// are built from a prefab, marked in the JSON or by IgnoreCollisionsWithin, and stepped without
// gravity so that contacts come from where they are placed. The layer tests drop a ball on a floor
// and read the result from both the contact log and the ball's height. Tests on the plain
// Filtering suite call Engine::Reset themselves, because gravity and the layer matrix are global
// state.
enum class Marking { None, Helper, Flag };

// partsCollide is the expected outcome for the piece's own parts; contact with the stranger is
// expected in every case.
struct FilterCase {
  const char* name;
  Marking marking;
  bool partsCollide;
};

class PieceParts : public testsupport::EngineTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PieceParts, CollideWithEachOtherOnlyWhenNotMarked) {
  const FilterCase& c = GetParam();
  engine::Physics2D::SetGravity({0, 0});
  // The Flag case is marked in the prefab's JSON, so the instance carries it from the start; the
  // Helper case marks the finished instance below.
  GameObject* tpl = engine::PrefabLoader::BuildPrefab(SoftPieceJson(8, c.marking == Marking::Flag),
                                                      engine::World::TemplateScene(), "piece");
  ASSERT_TRUE(tpl);
  GameObject* piece = engine::Instantiate(tpl, Vector3{0, 0, 0}, 0);
  // Done before the first frame, so no step runs in which the unmarked parts could touch.
  if (c.marking == Marking::Helper) engine::Physics2D::IgnoreCollisionsWithin(piece);
  // A stranger overlapping one of the piece's parts.
  GameObject* stranger = MakeBall({0.45f, 0.45f}, 0.3f, "Stranger", engine::RigidbodyType2D::Static);
  auto* strangerLog = stranger->AddComponent<ContactLog>();
  Frames(2);

  int selfTouches = 0;
  std::vector<engine::Collider2D*> parts = piece->GetComponentsInChildren<engine::Collider2D>();
  // Fixes the number of colliders, since with an empty list the pair loop would find no touches
  // and the marked cases would pass without testing anything.
  ASSERT_EQ(parts.size(), 9u);
  // Starting j at i + 1 visits each unordered pair once: 36 pairs for nine parts.
  for (size_t i = 0; i < parts.size(); ++i)
    for (size_t j = i + 1; j < parts.size(); ++j) selfTouches += parts[i]->IsTouching(parts[j]);
  if (c.partsCollide)
    EXPECT_GT(selfTouches, 0);
  else
    EXPECT_EQ(selfTouches, 0);
  EXPECT_GE(strangerLog->entries.size(), 2u) << "the piece still touches other objects";
}

INSTANTIATE_TEST_SUITE_P(Filtering, PieceParts,
                         ::testing::Values(FilterCase{"unmarked", Marking::None, true},
                                           FilterCase{"helper", Marking::Helper, false},
                                           FilterCase{"body_flag", Marking::Flag, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both pieces come from the same template and carry the same flag, so a filter that went by either
// alone would wrongly silence contacts between them.
TEST(Filtering, TwoMarkedPiecesStillCollideWithEachOther) {
  engine::Engine::Reset();
  engine::Physics2D::SetGravity({0, 0});
  GameObject* tpl = engine::PrefabLoader::BuildPrefab(SoftPieceJson(8, true), engine::World::TemplateScene(), "piece");
  GameObject* a = engine::Instantiate(tpl, Vector3{0, 0, 0}, 0);
  GameObject* b = engine::Instantiate(tpl, Vector3{1.1f, 0, 0}, 0);
  auto* log = a->AddComponent<ContactLog>();
  for (int i = 0; i < 2; ++i) engine::Engine::Step(1.f / 60.f);
  EXPECT_GE(log->CountWith(b->name), 1);
  engine::Engine::Reset();
}

}  // namespace

namespace {

// ignored lists the layer pairs switched off before the bodies are made, and touch says whether
// the ball should then land on the floor.
struct LayerCase {
  const char* name;
  int layerA, layerB;
  std::vector<std::pair<int, int>> ignored;
  bool touch;
};

class LayerMatrix : public testsupport::EngineTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerMatrix, DecidesWhichLayersTouch) {
  const LayerCase& c = GetParam();
  for (auto [a, b] : c.ignored) engine::Physics2D::IgnoreLayerCollision(a, b);
  GameObject* floor = MakeFloor(0);
  floor->SetLayer(c.layerA);
  GameObject* ball = MakeBall({0, 1}, 0.5f);
  ball->SetLayer(c.layerB);
  auto* log = ball->AddComponent<ContactLog>();
  Frames(60);
  EXPECT_EQ(log->CountWith("Floor") > 0, c.touch);
  // A ball of radius 0.5 resting on the floor has its centre near 0.5, and one that falls through
  // ends below 0, so the sign of y tells them apart.
  EXPECT_EQ(ball->transform()->position().y > 0, c.touch) << "a ball that does not touch falls through";
}

// ignored_pair names the layers in the opposite order to the bodies, so order must not matter.
// other_pair_ignored switches off pairs containing 3 or 9 but never 3 with 9, which must keep
// touching. Layer 20 is treated as 0, and 0 still meets 0 when only 0 with 9 is ignored.
INSTANTIATE_TEST_SUITE_P(Filtering, LayerMatrix,
                         ::testing::Values(LayerCase{"same_layer_by_default", 0, 0, {}, true},
                                           LayerCase{"two_layers_by_default", 3, 9, {}, true},
                                           LayerCase{"ignored_pair", 3, 9, {{9, 3}}, false},
                                           LayerCase{"ignored_within_a_layer", 4, 4, {{4, 4}}, false},
                                           LayerCase{"other_pair_ignored", 3, 9, {{9, 9}, {3, 3}, {9, 5}}, true},
                                           LayerCase{"out_of_range_layer_collides_as_0", 0, 20, {{0, 9}}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Filtering, LayerChangesTakeEffectAndResetRestoresTheMatrix) {
  engine::Engine::Reset();
  engine::Physics2D::IgnoreLayerCollision(2, 5);
  EXPECT_TRUE(engine::Physics2D::GetIgnoreLayerCollision(5, 2)) << "the matrix is symmetric";
  MakeFloor(0);
  GameObject* ball = MakeBall({0, 0.6f}, 0.5f);
  for (int i = 0; i < 90; ++i) engine::Engine::Step(1.f / 60.f);
  EXPECT_GT(ball->transform()->position().y, 0.4f) << "layer 0 meets the floor";
  // The ball has to be asleep here, or the later layer change would not show that a sleeping body
  // is woken by it.
  ASSERT_TRUE(ball->GetComponent<engine::Rigidbody2D>()->IsSleeping());
  // Only half of the ignored pair is in place: the floor is still on layer 0, so the ball must
  // stay up.
  ball->SetLayer(5);
  for (int i = 0; i < 30; ++i) engine::Engine::Step(1.f / 60.f);
  EXPECT_GT(ball->transform()->position().y, 0.4f) << "layers 5 and 0 still meet";
  GameObject::Find("Floor")->SetLayer(2);  // only the floor changes: the resting ball must notice
  for (int i = 0; i < 60; ++i) engine::Engine::Step(1.f / 60.f);
  EXPECT_LT(ball->transform()->position().y, -0.5f) << "after the change the ball passes through";
  engine::Physics2D::IgnoreLayerCollision(2, 5, false);
  EXPECT_FALSE(engine::Physics2D::GetIgnoreLayerCollision(2, 5));
  engine::Engine::Reset();
  EXPECT_FALSE(engine::Physics2D::GetIgnoreLayerCollision(2, 5));
  // The pair was already cleared by hand before the previous Reset, so it is ignored once more to
  // show that Reset itself restores the matrix.
  engine::Physics2D::IgnoreLayerCollision(2, 5);
  engine::Engine::Reset();
  EXPECT_FALSE(engine::Physics2D::GetIgnoreLayerCollision(2, 5)) << "Reset restores the matrix";
}

TEST(Filtering, LayersOutsideTheMatrixAreRefusedWithAWarning) {
  engine::Engine::Reset();
  testsupport::LogRecorder logs;
  // 16 and -1 lie just outside the two ends of the valid range; the other layer in each call is
  // valid, so one bad layer is enough for a refusal.
  engine::Physics2D::IgnoreLayerCollision(16, 0);
  engine::Physics2D::IgnoreLayerCollision(-1, 3);
  EXPECT_TRUE(logs.Contains("PHYSICS: IgnoreLayerCollision takes layers 0 to 15"));
  EXPECT_FALSE(engine::Physics2D::GetIgnoreLayerCollision(16, 0));
  engine::Engine::Reset();
}

}  // namespace
