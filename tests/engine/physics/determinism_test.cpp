// The same scene stepped the same way gives bit-identical results (the board
// replays seeded games and compares hashes of the outcome).
#include <gtest/gtest.h>

#include <cstring>

#include "engine/assets/prefab_loader.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"
#include "tests/engine/physics/physics_scene.h"
#include "tests/support/fixtures.h"

namespace {

using namespace physicstest;

uint64_t HashFloat(uint64_t h, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return (h ^ bits) * 1099511628211ull;
}

// A box with walls, soft pieces dropped one after another, balls poured in,
// some shrinking: the operations the board performs.
uint64_t RunScene() {
  engine::Engine::Reset();
  MakeFloor(0, 8);
  for (float x : {-4.f, 4.f}) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->SetPosition({x, 5});
    wall->AddComponent<engine::BoxCollider2D>()->SetSize({0.5f, 10});
  }
  GameObject* tpl = engine::PrefabLoader::BuildPrefab(SoftPieceJson(8), engine::World::TemplateScene(), "piece");
  std::vector<GameObject*> all;
  for (int frame = 0; frame < 360; ++frame) {
    if (frame % 30 == 0) all.push_back(engine::Instantiate(tpl, Vector3{-2.5f + 0.4f * float(frame / 30), 8, 0}, 0));
    if (frame % 7 == 0 && frame < 200) all.push_back(MakeBall({2.f - 0.3f * float(frame % 5), 9}, 0.3f));
    if (frame == 250) all[1]->transform()->SetLocalScale({0.5f, 0.5f, 1});
    engine::Engine::Step(1.f / 60.f);
  }
  uint64_t h = 1469598103934665603ull;
  for (GameObject* go : all)
    for (auto* rb : go->GetComponentsInChildren<engine::Rigidbody2D>()) {
      h = HashFloat(h, rb->position().x);
      h = HashFloat(h, rb->position().y);
      h = HashFloat(h, rb->rotation());
      h = HashFloat(h, rb->velocity().x);
    }
  engine::Engine::Reset();
  return h;
}

TEST(Determinism, ReplayingASceneGivesTheSameResult) {
  uint64_t first = RunScene();
  uint64_t second = RunScene();
  EXPECT_EQ(first, second);
}

}  // namespace
