// The world's own state and its private access to objects and components,
// shared by the files of the world: world.cpp (objects, scenes, activation
// and destruction), world_passes.cpp (the frame passes), instantiate.cpp
// (copies of trees) and scene_manager.cpp. Nothing outside engine/core
// includes this.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/module_state.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/core/routine.h"

namespace engine {

namespace world_internal {

struct SceneEntry {
  int index;
  std::string name;
  std::string path;
};

inline std::unique_ptr<Scene> MakeScene(const std::string& name) {
  auto s = std::make_unique<Scene>();
  s->name = name;
  return s;
}

// One run of the world, made by InitEngine and afresh by every reset: the
// running scenes and what the frame has queued for them. By the time a reset
// frees it, Engine::Reset has destroyed every object with its callbacks.
struct WorldRun : ModuleState {
  std::unique_ptr<Scene> active = MakeScene("Untitled");
  std::unique_ptr<Scene> persistent = MakeScene("DontDestroyOnLoad");
  std::vector<Ref<GameObject>> destroyObjects;
  std::vector<Ref<Component>> destroyComponents;
  std::vector<Ref<GameObject>> dirtyComponentLists;
  std::optional<SceneEntry> pending;
  int building = 0;  // nesting of World::SetBuilding(true)
};

// What the game sets up once and every run uses: the scene list, the scene
// builder, the scene-loaded listeners (their owners remove them) and the
// templates scene, whose trees belong to the loaded prefabs and outlive a
// reset with them (Resources::UnloadUnusedAssets frees them).
struct WorldSetup {
  std::unique_ptr<Scene> templates = MakeScene("Templates");  // never runs: see World::TemplateScene
  std::vector<SceneEntry> registry;
  SceneManager::SceneBuilder builder;
  std::map<int, std::function<void(Scene&)>> loadedListeners;
  std::map<int, std::function<void(Scene&)>> buildingListeners;
  int nextListener = 1;
};

inline WorldRun& W() { return EngineState<WorldRun>(); }

inline WorldSetup& Setup() {
  static WorldSetup s;
  return s;
}

// Whether an object's lifecycle runs now: in a running scene, not while a file is being built.
inline bool Runs(const GameObject* go) { return W().building == 0 && go->scene() && go->scene()->runsLifecycle(); }

// `go` and everything below it, parents first.
inline void CollectTree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* c : go->transform()->children()) CollectTree(c->gameObject(), out);
}

}  // namespace world_internal

struct WorldAccess {
  static void Awake(Component* c) {
    if (c->awoken_) return;
    c->awoken_ = true;
    SafeCall(c->gameObject_, [&] { c->Awake(); });
  }
  static void Enable(Component* c) {
    if (!c->enabled_ || c->enabledCalled_) return;
    c->enabledCalled_ = true;
    if (!c->started_ && c->gameObject_) c->gameObject_->needsStart_ = true;
    SafeCall(c->gameObject_, [&] { c->OnEnable(); });
  }
  static void Disable(Component* c) {
    if (!c->enabledCalled_) return;
    c->enabledCalled_ = false;
    Routines::StopAllFor(c);
    SafeCall(c->gameObject_, [&] { c->OnDisable(); });
  }
  static void Destroyed(Component* c) {
    if (!c->awoken_) return;
    c->awoken_ = false;
    SafeCall(c->gameObject_, [&] { c->OnDestroy(); });
  }
  static void WakeObject(GameObject* go) {
    Ref<GameObject> keep(go);
    for (size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      if (!c) continue;
      Ref<Component> rc(c);
      Awake(c);
      if (!keep || !go->activeInHierarchy_) return;
      if (rc) Enable(c);
      if (!keep || !go->activeInHierarchy_) return;
    }
  }
  static void SleepObject(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i)
      if (Component* c = go->components_[i].get()) Disable(c);
  }
  // Notes a change of structure in a scene's change journal (null: none yet).
  static void NoteHierarchy(Scene* scene) {
    if (scene) ++scene->journal_.hierarchy;
  }
  enum class Pass { Fixed, Start, Update, Late };
  static void RefreshActive(GameObject* go, std::vector<GameObject*>& changed);
  static void ApplyActivationChange(const std::vector<GameObject*>& changed);
  static void AddToScene(Scene& s, std::unique_ptr<GameObject> go);
  static void MoveObjects(GameObject* root, Scene& to);
  static void DestroyTrees(const std::vector<GameObject*>& roots);
  static void CompactScene(Scene& s);
  static void RunPass(Scene& s, Pass pass);
  static uint8_t FrameCallsOf(GameObject* go);
  static GameObject* CloneTree(const GameObject* src, Scene& scene, std::map<const Object*, Object*>& map,
                               std::vector<std::pair<Component*, Component*>>& pairs);
};

}  // namespace engine
