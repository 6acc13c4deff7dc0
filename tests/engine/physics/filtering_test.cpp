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

enum class Marking { None, Helper, Flag };

struct FilterCase {
  const char* name;
  Marking marking;
  bool partsCollide;
};

class PieceParts : public testsupport::EngineTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PieceParts, CollideWithEachOtherOnlyWhenNotMarked) {
  const FilterCase& c = GetParam();
  engine::Physics2D::SetGravity({0, 0});
  GameObject* tpl = engine::PrefabLoader::BuildPrefab(SoftPieceJson(8, c.marking == Marking::Flag),
                                                      engine::World::TemplateScene(), "piece");
  ASSERT_TRUE(tpl);
  GameObject* piece = engine::Instantiate(tpl, Vector3{0, 0, 0}, 0);
  if (c.marking == Marking::Helper) engine::Physics2D::IgnoreCollisionsWithin(piece);
  // A stranger overlapping one of the piece's parts.
  GameObject* stranger = MakeBall({0.45f, 0.45f}, 0.3f, "Stranger", engine::RigidbodyType2D::Static);
  auto* strangerLog = stranger->AddComponent<ContactLog>();
  Frames(2);

  int selfTouches = 0;
  std::vector<engine::Collider2D*> parts = piece->GetComponentsInChildren<engine::Collider2D>();
  ASSERT_EQ(parts.size(), 9u);
  for (size_t i = 0; i < parts.size(); ++i)
    for (size_t j = i + 1; j < parts.size(); ++j) selfTouches += parts[i]->IsTouching(parts[j]);
  if (c.partsCollide) EXPECT_GT(selfTouches, 0);
  else EXPECT_EQ(selfTouches, 0);
  EXPECT_GE(strangerLog->entries.size(), 2u) << "the piece still touches other objects";
}

INSTANTIATE_TEST_SUITE_P(Filtering, PieceParts,
                         ::testing::Values(FilterCase{"unmarked", Marking::None, true},
                                           FilterCase{"helper", Marking::Helper, false},
                                           FilterCase{"body_flag", Marking::Flag, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Filtering, TwoMarkedPiecesStillCollideWithEachOther) {
  engine::Engine::Reset();
  engine::Physics2D::SetGravity({0, 0});
  GameObject* tpl =
      engine::PrefabLoader::BuildPrefab(SoftPieceJson(8, true), engine::World::TemplateScene(), "piece");
  GameObject* a = engine::Instantiate(tpl, Vector3{0, 0, 0}, 0);
  GameObject* b = engine::Instantiate(tpl, Vector3{1.1f, 0, 0}, 0);
  auto* log = a->AddComponent<ContactLog>();
  for (int i = 0; i < 2; ++i) engine::Engine::Step(1.f / 60.f);
  EXPECT_GE(log->CountWith(b->name), 1);
  engine::Engine::Reset();
}

}  // namespace
