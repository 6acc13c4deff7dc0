/*
 * Writes prefab and scene files into a scratch assets folder, loads them through Resources or
 * SceneManager, and checks the objects that come out. A good prefab becomes a cached, sleeping
 * template that Instantiate copies; a bad one must give null, a single error naming file and JSON
 * path, and no leftover objects in the template scene. The fixture points the global resource root
 * at the scratch folder, so files have to be written after its SetUp and before the load that
 * reads them. Probe components record their wake-ups in a shared journal, which the tests read to
 * see what was woken.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "tests/engine/core/probe.h"
#include "tests/support/fixtures.h"

using namespace engine;
using testsupport::Probe;
namespace fs = std::filesystem;

namespace {

class PrefabTest : public testsupport::EngineTest {
protected:
  // The base fixture comes up first. Probe has to be registered before a file can name it as a
  // component type, and the process id in the folder name keeps test processes running side by
  // side apart.
  void SetUp() override {
    EngineTest::SetUp();
    ComponentRegistry::Register<Probe>();
    oldRoot_ = Resources::Root();
    dir_ = fs::temp_directory_path() / ("drovik-prefab-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "Prefabs");
    Resources::SetRoot(dir_.string());
  }
  // Undoes SetUp in reverse: the root leaves the scratch folder before that folder is deleted, and
  // the base fixture goes down last.
  void TearDown() override {
    Resources::SetRoot(oldRoot_);
    fs::remove_all(dir_);
    EngineTest::TearDown();
  }
  // Creates missing parent folders, so a test can write to Scenes/ although SetUp only makes
  // Prefabs/. The file is closed when the statement ends, ready to be loaded.
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel) << text;
  }
  fs::path dir_;
  std::string oldRoot_;
};

// The two references use the same path syntax for different kinds of field: target resolves to a
// GameObject, peer to the Probe component on the object found. Both paths start from the object
// that holds the component.
TEST_F(PrefabTest, LoadsTreeWithFieldsAndResolvesReferences) {
  Write("Prefabs/Piece.prefab.json", R"({
    "name": "Piece", "tag": "Fruit",
    "transform": {"position": [1, 2, 0], "scale": [2, 2, 1]},
    "components": [{"type": "Probe", "label": "root", "target": "Joint/Tip", "peer": "Joint"}],
    "children": [{"name": "Joint", "components": [{"type": "Probe", "label": "joint"}],
                  "children": [{"name": "Tip", "active": false}]}]
  })");
  GameObject* tmpl = Resources::LoadPrefab("Prefabs/Piece");
  ASSERT_NE(tmpl, nullptr);
  EXPECT_EQ(Resources::LoadPrefab("Prefabs/Piece"), tmpl) << "templates are cached";
  EXPECT_TRUE(testsupport::Journal().empty() || testsupport::Journal().back().find("root") == std::string::npos)
      << "templates are never woken";
  GameObject* copy = Instantiate(tmpl);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->tag, "Fruit");
  EXPECT_EQ(copy->transform()->localScale(), Vector3(2, 2, 1));
  Probe* p = copy->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->label, "root");
  Transform* joint = copy->transform()->Find("Joint");
  ASSERT_NE(joint, nullptr);
  // Compared with the copy's own child, not the template's: instantiating must redirect references
  // inside the tree to the new objects.
  EXPECT_EQ(p->target.get(), copy->transform()->Find("Joint/Tip")->gameObject());
  EXPECT_EQ(p->peer.get(), joint->GetComponent<Probe>());
  EXPECT_FALSE(p->target->activeSelf());
}

// Objects nested `levels` deep below the root.
std::string DeepNest(int levels) {
  // Opens all levels first and closes them afterwards: DeepNest(1) gives {"name": "x", "children":
  // [{"name": "c"}]}.
  std::string text = "{\"name\": \"x\"";
  for (int i = 0; i < levels; ++i) text += ", \"children\": [{\"name\": \"c\"";
  for (int i = 0; i < levels; ++i) text += "}]";
  return text + "}";
}

TEST_F(PrefabTest, BadFilesGiveOneErrorNamingFileAndPathAndBuildNothing) {
  // Case keeps a raw pointer into this string through c_str(), so it must outlive the table.
  const std::string deep = DeepNest(129);
  struct Case {
    const char* name;
    const char* json;
    const char* expectPath;  // JSON path named in the error
  };
  std::vector<Case> cases = {
      {"Malformed", R"({"name": "x", )", "$"},
      {"UnknownType", R"({"name": "x", "children": [{"name": "c", "components": [{"type": "NoSuchThing"}]}]})",
       "$.children[0].components[0].type"},
      {"Dangling", R"({"name": "x", "components": [{"type": "Probe", "target": "Missing/Child"}]})",
       "$.components[0].target"},
      {"BadField", R"({"name": "x", "components": [{"type": "Probe", "label": 42}]})", "$.components[0].label"},
      // A value of the wrong kind in any field, and numbers the field cannot hold.
      {"NumberForName", R"({"name": 5})", "$.name"},
      {"ObjectForTag", R"({"name": "x", "tag": {"a": 1}})", "$.tag"},
      {"NumberForChildName", R"({"name": "x", "children": [{"name": 3}]})", "$.children[0].name"},
      {"NumberForTransformType", R"({"name": "x", "transform": {"type": 7}})", "$.transform.type"},
      {"ObjectForNumber", R"({"name": "x", "transform": {"position": [{"x": 1}, 2, 0]}})", "$.transform.position"},
      {"TextForNumber", R"({"name": "x", "components": [{"type": "Rigidbody2D", "mass": "heavy"}]})",
       "$.components[0].mass"},
      {"CountPastInt", R"({"name": "x", "components": [{"type": "ParticleSystem", "maxParticles": 4294967296}]})",
       "$.components[0].maxParticles"},
      {"FractionalCount", R"({"name": "x", "components": [{"type": "ParticleSystem", "burstCount": 2.5}]})",
       "$.components[0].burstCount"},
      {"NumberForFlag", R"({"name": "x", "components": [{"type": "Probe", "enabled": 1}]})", "$.components[0].enabled"},
      {"LayerPastInt", R"({"name": "x", "layer": 4294967296})", "$.layer"},
      {"LayerPastMasks", R"({"name": "x", "layer": 32})", "$.layer"},
      {"LayerFloat", R"({"name": "x", "layer": 1e300})", "$.layer"},
      {"TooDeep", deep.c_str(), "deeper than"},
      // Templates that include themselves, directly or through another.
      {"Self", R"({"name": "x", "children": [{"prefab": "Prefabs/Self"}]})", "$.children[0].prefab"},
      {"LoopA", R"({"name": "a", "children": [{"prefab": "Prefabs/LoopB"}]})", "$.children[0].prefab"},
  };
  // LoopB holds its reference one level deeper, at $.children[0].children[0].prefab. That text
  // does not contain the path expected for LoopA, so the error has to name the reference in the
  // file that was asked for.
  Write("Prefabs/LoopB.prefab.json", R"({"name": "b", "children": [{"name": "c", "children": [{"prefab": "Prefabs/LoopA"}]}]})");
  for (auto& c : cases) {
    Write(std::string("Prefabs/") + c.name + ".prefab.json", c.json);
    size_t before = World::TemplateScene().objectCount();
    testsupport::LogRecorder log;
    EXPECT_EQ(Resources::LoadPrefab(std::string("Prefabs/") + c.name), nullptr) << c.name;
    // Fatal, because the next line indexes the log. Reading lines[0] also requires the error to be
    // the first line recorded, ahead of any other message.
    ASSERT_EQ(log.Count(LogType::Error), 1) << c.name;
    const std::string& line = log.lines[0].second;
    EXPECT_NE(line.find(std::string(c.name) + ".prefab.json"), std::string::npos) << line;
    EXPECT_NE(line.find(c.expectPath), std::string::npos) << line;
    // A frame passes before counting, so that objects whose destruction waits for the end of a
    // frame are not taken for leftovers.
    Frames(1);
    EXPECT_EQ(World::TemplateScene().objectCount(), before) << c.name << ": nothing half-built stays";
  }
}

TEST_F(PrefabTest, AnIncludeLoopIsNamedWithItsChain) {
  Write("Prefabs/LoopA.prefab.json", R"({"name": "a", "children": [{"prefab": "Prefabs/LoopB"}]})");
  Write("Prefabs/LoopB.prefab.json", R"({"name": "b", "children": [{"prefab": "Prefabs/LoopA"}]})");
  testsupport::LogRecorder log;
  EXPECT_EQ(Resources::LoadPrefab("Prefabs/LoopB"), nullptr);
  ASSERT_EQ(log.Count(LogType::Error), 1);
  // The chain starts at the prefab asked for and ends where it comes round again, so loading LoopB
  // lists LoopB first.
  EXPECT_TRUE(log.Contains("includes itself (Prefabs/LoopB -> Prefabs/LoopA -> Prefabs/LoopB)")) << log.lines[0].second;
  // A template that only uses another (no loop) still loads, and the loop left nothing cached.
  Write("Prefabs/Leaf.prefab.json", R"({"name": "leaf"})");
  // Leaf appears twice side by side. Only a template that is still being expanded further up makes
  // a loop, so repeats among siblings must load.
  Write("Prefabs/User.prefab.json", R"({"name": "user", "children": [{"prefab": "Prefabs/Leaf"}, {"prefab": "Prefabs/Leaf"}]})");
  GameObject* user = Resources::LoadPrefab("Prefabs/User");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->transform()->childCount(), 2);
}

TEST_F(PrefabTest, SceneFileBuildsAndWakesObjects) {
  Write("Scenes/Mini.scene.json", R"({"name": "Mini", "objects": [
    {"name": "World", "children": [{"name": "Main Camera"}]},
    {"name": "UI", "components": [{"type": "Probe", "label": "ui", "target": "World/Main Camera"}]}
  ]})");
  SceneManager::RegisterScene(5, "Mini", "Scenes/Mini");
  // Drops entries from earlier work, so that front() below is the first event of this scene.
  testsupport::Journal().clear();
  ASSERT_TRUE(SceneManager::LoadScene(5));
  Frames(1);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Mini");
  GameObject* ui = GameObject::Find("UI");
  ASSERT_NE(ui, nullptr);
  // The target lies under a different root object than UI, so scene references are looked up from
  // the top of the scene and not only below their owner.
  EXPECT_EQ(ui->GetComponent<Probe>()->target.get(), GameObject::Find("World/Main Camera"));
  EXPECT_EQ(testsupport::Journal().front(), "ui:Awake");
}

// Covers both ways out of the folder, climbing with .. and an absolute path. Each refusal logs its
// own error, hence two.
TEST_F(PrefabTest, PathsOutsideTheAssetsFolderAreRefused) {
  testsupport::LogRecorder log;
  EXPECT_EQ(Resources::LoadPrefab("../etc/passwd"), nullptr);
  EXPECT_EQ(Resources::LoadText("/etc/hostname"), nullptr);
  EXPECT_EQ(log.Count(LogType::Error), 2);
}

}  // namespace
