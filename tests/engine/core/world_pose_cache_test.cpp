// World poses are cached and recomputed after any change up the chain: each
// read after a change must see the change, whatever was read in between.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

// Builds a three-level transform chain plus one unrelated root, changes something, and compares
// what the leaf reports with values worked out by hand. The fixture holds the four transforms, and
// the parameterized test runs one change per table row against a fresh chain whose caches it has
// filled. Two plain tests then look at the version number, which should move only with the pose,
// and at the watch hook. The order of reads and writes inside each test is part of what is tested,
// so an added read can hide a stale cache.
class WorldPoseCache : public testsupport::EngineTest {
protected:
  // root (1,0) > mid (0,1) rotated 90 > leaf (2,0)
  void SetUp() override {
    EngineTest::SetUp();
    root = GameObject::Create("root")->transform();
    mid = GameObject::Create("mid", root)->transform();
    leaf = GameObject::Create("leaf", mid)->transform();
    other = GameObject::Create("other")->transform();
    // The expected values below follow from these numbers: mid lands at (1,0) + (0,1) = (1,1), and
    // the leaf's offset (2,0) turned by 90 becomes (0,2), so the leaf starts at (1,3) with
    // rotation 90.
    root->SetLocalPosition({1, 0, 0});
    mid->SetLocalPosition({0, 1, 0});
    mid->SetLocalRotation(90);
    leaf->SetLocalPosition({2, 0, 0});
  }
  Transform *root, *mid, *leaf, *other;
};

struct ChangeCase {
  const char* name;
  // The transforms come in as arguments because the table is built when the tests are registered,
  // before any fixture object exists to capture.
  std::function<void(Transform* root, Transform* mid, Transform* leaf, Transform* other)> change;
  // Only x and y are compared; z is ignored.
  Vector3 leafAfter;
  float rotationAfter;
  float scaleAfter;
};

class PoseChange : public WorldPoseCache, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PoseChange, LeafSeesItAfterItWasRead) {
  const ChangeCase& c = GetParam();
  // Read everything first so that every cache is filled.
  Vector3 before = leaf->position();
  EXPECT_NEAR(before.x, 1, 1e-5f);
  EXPECT_NEAR(before.y, 3, 1e-5f);
  // Taken after the position read, so it belongs to the filled cache and not to one still waiting
  // to be computed.
  uint64_t version = leaf->worldVersion();
  (void)mid->position();
  c.change(root, mid, leaf, other);
  // Read the middle first (fills its cache from the new pose), then the leaf.
  (void)mid->rotation();
  Vector3 after = leaf->position();
  EXPECT_NEAR(after.x, c.leafAfter.x, 1e-4f);
  EXPECT_NEAR(after.y, c.leafAfter.y, 1e-4f);
  EXPECT_NEAR(leaf->rotation(), c.rotationAfter, 1e-4f);
  EXPECT_NEAR(leaf->lossyScale().x, c.scaleAfter, 1e-5f);
  // The leaf's own world position must map back to its local origin. This fails if the inverse is
  // still the one from before the change while the forward pose is already new.
  Vector3 back = leaf->InverseTransformPoint(after);
  EXPECT_NEAR(back.x, 0, 1e-4f);
  EXPECT_NEAR(back.y, 0, 1e-4f);
  // Tested for being different, not for being larger, so nothing here depends on how versions are
  // numbered.
  EXPECT_NE(leaf->worldVersion(), version);
}

INSTANTIATE_TEST_SUITE_P(Transform, PoseChange,
                         ::testing::Values(ChangeCase{"root_moves",
                                                      [](Transform* r, Transform*, Transform*, Transform*) {
                                                        // Mid moves to (5,6), and the turned offset (0,2)
                                                        // puts the leaf at (5,8).
                                                        r->SetLocalPosition({5, 5, 0});
                                                      },
                                                      {5, 8, 0},
                                                      90,
                                                      1},
                                           ChangeCase{"root_moves_twice_unread",
                                                      [](Transform* r, Transform*, Transform*, Transform*) {
                                                        // The second write arrives while the poses below are
                                                        // already out of date. Only the last one may count:
                                                        // (6,0) + (0,1) + (0,2) = (6,3).
                                                        r->SetLocalPosition({4, 0, 0});
                                                        r->SetLocalPosition({6, 0, 0});
                                                      },
                                                      {6, 3, 0},
                                                      90,
                                                      1},
                                           ChangeCase{"mid_turns",
                                                      [](Transform*, Transform* m, Transform*, Transform*) {
                                                        // Without the turn the leaf's offset stays (2,0), so
                                                        // (1,1) becomes (3,1).
                                                        m->SetLocalRotation(0);
                                                      },
                                                      {3, 1, 0},
                                                      0,
                                                      1},
                                           ChangeCase{"root_scales",
                                                      [](Transform* r, Transform*, Transform*, Transform*) {
                                                        // Scale reaches every offset below the root: mid
                                                        // goes to (1,0) + (0,2) = (1,2), and the leaf's
                                                        // (0,2) grows to (0,4), giving (1,6).
                                                        r->SetLocalScale({2, 2, 1});
                                                      },
                                                      {1, 6, 0},
                                                      90,
                                                      2},
                                           ChangeCase{"leaf_reparented_keeping_world_pose",
                                                      [](Transform*, Transform*, Transform* l, Transform* o) {
                                                        o->SetLocalPosition({-3, 0, 0});
                                                        // The world pose stays at (1,3) and 90, so the local
                                                        // position has to become (4,3) under a parent at
                                                        // (-3,0). The version must still differ, although
                                                        // the pose looks the same.
                                                        l->SetParent(o, true);
                                                      },
                                                      {1, 3, 0},
                                                      90,
                                                      1},
                                           ChangeCase{"leaf_reparented_keeping_local_pose",
                                                      [](Transform*, Transform*, Transform* l, Transform* o) {
                                                        o->SetLocalPosition({-3, 0, 0});
                                                        // The local offset (2,0) is kept and now counts from
                                                        // (-3,0), giving (-1,0). Mid's 90 degrees no longer
                                                        // apply, so the rotation drops to 0.
                                                        l->SetParent(o, false);
                                                      },
                                                      {-1, 0, 0},
                                                      0,
                                                      1},
                                           ChangeCase{"world_position_set_on_mid",
                                                      [](Transform*, Transform* m, Transform*, Transform*) {
                                                        // This sets mid's world pose, so the root's (1,0)
                                                        // must not be added again. Turned by 180, the leaf's
                                                        // (2,0) becomes (-2,0).
                                                        m->SetPositionAndRotation({0, 0, 0}, 180);
                                                      },
                                                      {-2, 0, 0},
                                                      180,
                                                      1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldPoseCache, VersionStaysWhileNothingUpTheChainChanges) {
  uint64_t v = leaf->worldVersion();
  other->SetLocalPosition({9, 9, 0});
  // A new child of mid is a sibling of the leaf: it hangs on the same chain but does not alter any
  // pose above the leaf.
  GameObject::Create("sibling", mid)->transform()->SetLocalPosition({1, 1, 0});
  leaf->SetLocalPosition(leaf->localPosition());  // no change at all
  EXPECT_EQ(leaf->worldVersion(), v);
  mid->SetLocalPosition({0, 2, 0});
  EXPECT_NE(leaf->worldVersion(), v);
}

TEST_F(WorldPoseCache, WatchHookHearsOnlyWatchedChains) {
  static int calls;
  static uint32_t lastTag;
  // Statics outlive the test body, so a repeated run in the same process would otherwise start
  // from the old count.
  calls = 0;
  Transform::WatchHook previous = Transform::SetWatchHook([](Transform&, uint32_t tag) {
    ++calls;
    lastTag = tag;
  });
  // The tag comes back through the hook. The read that follows fills the leaf's cache, so the
  // first root move meets a fresh pose.
  leaf->SetWatch(7);
  (void)leaf->worldVersion();
  other->SetLocalPosition({2, 2, 0});
  EXPECT_EQ(calls, 0) << "an unrelated transform";
  root->SetLocalPosition({7, 0, 0});
  EXPECT_EQ(calls, 1) << "an ancestor of a watched transform";
  EXPECT_EQ(lastTag, 7u);
  // Two moves, yet the total may rise only from 1 to 2: the leaf is already stale when the root
  // moves again, and its own move is the one that must be heard.
  root->SetLocalPosition({8, 0, 0});  // the leaf was not read in between
  leaf->SetLocalPosition({3, 0, 0});
  EXPECT_EQ(calls, 2) << "the watched transform itself, while stale";
  // The hook is set for the whole class, not for one transform, so leaving it in place would let
  // later tests call into this one's counters.
  Transform::SetWatchHook(previous);
}

}  // namespace
