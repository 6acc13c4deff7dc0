/*
 * Builds small object trees and checks lookup, world poses, sibling order, cloning, scene loading
 * and the per-scene change counters. Scene loads go through a builder set on SceneManager, so no
 * scene files are read. LoadScene just requests the load; a frame has to be stepped before the new
 * scene can be inspected. Tests that replace the builder put one that calls Resources::BuildScene
 * in place before they end.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/assets/resources.h"
#include "engine/core/scene.h"
#include "tests/engine/core/probe.h"
#include "tests/support/fixtures.h"

using namespace engine;
using testsupport::Probe;

namespace {

class SceneGraphTest : public testsupport::EngineTest {};

TEST_F(SceneGraphTest, FindByPathNameAndTag) {
  GameObject* world = GameObject::Create("World");
  GameObject* cam = GameObject::Create("Main Camera", world->transform());
  GameObject* ui = GameObject::Create("UI");
  GameObject* canvas = GameObject::Create("Canvas", ui->transform());
  GameObject* line = GameObject::Create("Warningline", canvas->transform());
  line->tag = "Line";
  GameObject* hidden = GameObject::Create("Hidden", canvas->transform());
  hidden->tag = "Line";
  // Hidden has the same tag as Warningline, so the tag lookups below return one object, not two.
  hidden->SetActive(false);

  // A bare name matches at any depth: the camera is a child of World.
  EXPECT_EQ(GameObject::Find("Main Camera"), cam);
  EXPECT_EQ(GameObject::Find("UI/Canvas/Warningline"), line);
  // The leading slash is accepted in a path that begins at a root object.
  EXPECT_EQ(GameObject::Find("/UI/Canvas"), canvas);
  EXPECT_EQ(GameObject::Find("UI/Nope"), nullptr);
  EXPECT_EQ(GameObject::Find("Hidden"), nullptr) << "inactive objects are not found by name";
  EXPECT_EQ(ui->transform()->Find("Canvas/Hidden"), hidden->transform()) << "a transform path finds inactive ones";
  // The path goes on below an object without children, which gives null and not the last object
  // that matched.
  EXPECT_EQ(ui->transform()->Find("Canvas/Warningline/x"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("Line"), line);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Line").size(), 1u);
}

TEST_F(SceneGraphTest, WorldPoseComposesThroughParents) {
  GameObject* p = GameObject::Create("p");
  p->transform()->SetLocalPosition({10, 0, 0});
  p->transform()->SetLocalRotation(90);
  p->transform()->SetLocalScale({2, 2, 1});
  GameObject* c = GameObject::Create("c", p->transform());
  c->transform()->SetLocalPosition({1, 0, 0});
  Vector3 w = c->transform()->position();
  // The child's (1, 0, 0) is scaled by 2 to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and moved
  // by the parent to (10, 2, 0).
  EXPECT_NEAR(w.x, 10, 1e-5);
  EXPECT_NEAR(w.y, 2, 1e-5);
  // Setting a world position has to undo the parent's pose. World zero is (-10, 0, 0) from the
  // parent, which turns back to (0, 10, 0) and divides by 2 to a local (0, 5, 0).
  c->transform()->SetPosition({0, 0, 0});
  EXPECT_NEAR(c->transform()->position().x, 0, 1e-5);
  EXPECT_NEAR(c->transform()->position().y, 0, 1e-5);
  EXPECT_FLOAT_EQ(c->transform()->lossyScale().x, 2);

  // Re-parenting with worldPositionStays keeps the world pose.
  c->transform()->SetPosition({3, 4, 0});
  c->transform()->SetParent(nullptr, true);
  // Without a parent, local and world positions are the same, so the world position set before can
  // be read here.
  EXPECT_NEAR(c->transform()->localPosition().x, 3, 1e-5);
  EXPECT_NEAR(c->transform()->localPosition().y, 4, 1e-5);
}

TEST_F(SceneGraphTest, SiblingOrder) {
  GameObject* p = GameObject::Create("p");
  GameObject* a = GameObject::Create("a", p->transform());
  GameObject* b = GameObject::Create("b", p->transform());
  GameObject* c = GameObject::Create("c", p->transform());
  // The order goes from a, b, c to b, c, a. Moving c to index 0 then gives c, b, a, which leaves a
  // at index 2.
  a->transform()->SetAsLastSibling();
  EXPECT_EQ(p->transform()->GetChild(0), b->transform());
  EXPECT_EQ(p->transform()->GetChild(2), a->transform());
  c->transform()->SetSiblingIndex(0);
  EXPECT_EQ(p->transform()->GetChild(0), c->transform());
  EXPECT_EQ(a->transform()->GetSiblingIndex(), 2);
}

TEST_F(SceneGraphTest, InstantiateCopiesTreeAndRemapsInternalReferences) {
  GameObject* outside = GameObject::Create("Outside");
  GameObject* root = GameObject::Create("Piece");
  GameObject* child = GameObject::Create("Joint", root->transform());
  child->transform()->SetLocalPosition({1, 2, 0});
  Probe* rp = root->AddComponent<Probe>();
  Probe* cp = child->AddComponent<Probe>();
  rp->label = "root";
  // The root's two references point inside the tree that is copied, one to an object and one to a
  // component. The child's target lies outside it, so both kinds of reference are covered.
  rp->target = child;
  rp->peer = cp;
  cp->target = outside;

  GameObject* copy = Instantiate(root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "Piece(Clone)");
  ASSERT_EQ(copy->transform()->childCount(), 1);
  GameObject* copyChild = copy->transform()->GetChild(0)->gameObject();
  // The "(Clone)" suffix goes to the root of the copy alone; children keep their names.
  EXPECT_EQ(copyChild->name, "Joint");
  EXPECT_EQ(copyChild->transform()->localPosition(), Vector3(1, 2, 0));
  Probe* crp = copy->GetComponent<Probe>();
  ASSERT_NE(crp, rp);
  EXPECT_EQ(crp->label, "root");
  EXPECT_EQ(crp->target.get(), copyChild) << "reference inside the tree points into the copy";
  EXPECT_EQ(crp->peer.get(), copyChild->GetComponent<Probe>());
  EXPECT_EQ(copyChild->GetComponent<Probe>()->target.get(), outside) << "reference outside the tree is kept";
}

TEST_F(SceneGraphTest, SceneLoadReplacesSceneAndKeepsPersistentObjects) {
  // A scene built by a custom builder, so the test needs no files.
  SceneManager::SetSceneBuilder([](Scene& s, const std::string& path) {
    GameObject* go = GameObject::Create("From" + path);
    (void)s;
    go->AddComponent<Probe>()->label = path;
    return true;
  });
  SceneManager::RegisterScene(7, "Seven", "Seven");
  GameObject* old = GameObject::Create("Old");
  GameObject* keep = GameObject::Create("Keep");
  DontDestroyOnLoad(keep);
  // A Ref turns false once its object is destroyed, which makes the end of Old visible. The raw
  // pointer old must not be followed after the load.
  Ref<GameObject> rOld(old), rKeep(keep);

  ASSERT_TRUE(SceneManager::LoadScene("Seven"));
  EXPECT_TRUE(rOld) << "the load happens at the end of the frame";
  Frames(1);
  EXPECT_FALSE(rOld);
  EXPECT_TRUE(rKeep);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Seven");
  EXPECT_NE(GameObject::Find("FromSeven"), nullptr);
  EXPECT_EQ(GameObject::Find("Keep"), keep);
  // No scene has index 99, so the load is refused with false.
  EXPECT_FALSE(SceneManager::LoadScene(99));
  // The builder belongs to SceneManager and not to a scene, so it would otherwise stay in use for
  // later loads.
  SceneManager::SetSceneBuilder([](Scene& s, const std::string& p) { return Resources::BuildScene(s, p); });
}

// Each scene notes its own structural changes; a cache of one scene is not
// disturbed by another, and a newly loaded scene never repeats an old value.
TEST_F(SceneGraphTest, ChangeJournalIsKeptPerScene) {
  GameObject* keep = GameObject::Create("Keep");
  DontDestroyOnLoad(keep);
  Scene& kept = SceneManager::DontDestroyOnLoadScene();
  // Held by value: these are the counters as they stand now, while kept is a reference and shows
  // later changes.
  const ChangeJournal keptBefore = kept.changes();
  const ChangeJournal activeBefore = SceneManager::GetActiveScene().changes();
  const uint64_t loadedBefore = SceneManager::LoadedChanges().hierarchy;

  GameObject* piece = GameObject::Create("Piece");
  GameObject::Create("Joint", piece->transform())->SetActive(false);
  piece->SetLayer(3);
  EXPECT_GT(SceneManager::GetActiveScene().changes().hierarchy, activeBefore.hierarchy);
  EXPECT_GT(SceneManager::GetActiveScene().changes().layers, activeBefore.layers);
  EXPECT_EQ(kept.changes().hierarchy, keptBefore.hierarchy) << "the kept scene did not change";
  EXPECT_EQ(kept.changes().layers, keptBefore.layers);
  EXPECT_GT(SceneManager::LoadedChanges().hierarchy, loadedBefore);

  // A child belongs to its parent's scene, so this creation counts for the kept scene and not for
  // the active one.
  GameObject::Create("Child", keep->transform());
  EXPECT_GT(kept.changes().hierarchy, keptBefore.hierarchy);

  const uint64_t oldActive = SceneManager::GetActiveScene().changes().hierarchy;
  const uint64_t loadedAtEnd = SceneManager::LoadedChanges().hierarchy;
  // The builder creates nothing and reports success, so the rise below comes from the load itself.
  SceneManager::SetSceneBuilder([](Scene&, const std::string&) { return true; });
  SceneManager::RegisterScene(8, "Eight", "Eight");
  ASSERT_TRUE(SceneManager::LoadScene("Eight"));
  Frames(1);
  // Code that remembers a counter value to notice changes would miss the new scene if its numbers
  // began again and reached the remembered one.
  EXPECT_GT(SceneManager::GetActiveScene().changes().hierarchy, oldActive) << "a new scene starts above the old one";
  EXPECT_GT(SceneManager::LoadedChanges().hierarchy, loadedAtEnd);
  SceneManager::SetSceneBuilder([](Scene& s, const std::string& p) { return Resources::BuildScene(s, p); });
}

}  // namespace
