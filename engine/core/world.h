// World: the engine-internal owner of scenes and the lifecycle driver.
// Game code uses GameObject, Component, SceneManager and Engine instead.
//
// Changes made while the world is being walked (an Update that creates or
// destroys objects) are safe: walks go by index over what existed when they
// started, destroyed slots are skipped, and the slots are compacted at the
// end of the frame (the flush point).
#pragma once
#include <functional>
#include <string>

namespace engine {

class Component;
class GameObject;
class Scene;

class World {
public:
  static Scene& ActiveScene();
  static Scene& PersistentScene();
  static Scene& TemplateScene();

  // Object and component lifetime.
  static GameObject* NewObject(const std::string& name, Scene& scene, GameObject* parent);
  static void Attach(GameObject* go, Component* c);
  static void Reparent(GameObject* go, GameObject* newParent);
  static void SetActive(GameObject* go, bool active);
  static void SetEnabled(Component* c, bool enabled);
  static void MoveToScene(GameObject* root, Scene& scene);
  // Wakes a freshly built tree (Awake, OnEnable) if its scene runs.
  static void WakeTree(GameObject* root);
  // While building (loading a prefab or scene) nothing is woken; the loader
  // wakes the finished tree.
  static void SetBuilding(bool building);
  static bool IsBuilding();
  static void QueueDestroy(GameObject* go);
  static void QueueDestroy(Component* c);
  static void DestroyNow(GameObject* go);
  static void DestroyNow(Component* c);
  static int RootIndex(const GameObject* go);
  static void SetRootIndex(GameObject* go, int index);

  // Frame passes, called by Engine::Step in this order.
  static void FixedUpdatePass();
  static void StartAndUpdatePass();
  static void LateUpdatePass();
  static void EndOfFrame();

  // Walks every live component of the running scenes.
  static void ForEachComponent(const std::function<void(Component*)>& fn);
  static void ForEachObject(const std::function<void(GameObject*)>& fn);

  // The world's state for one run (engine/core/module_state.h): InitEngine
  // installs it first; a reset makes it afresh (new, empty running scenes).
  static void InstallState();
  // Destroys every object of the running scenes with its callbacks and drops
  // what the frame had queued (Engine::Reset, before the states are remade).
  static void DestroyAllObjects();
  // Performs a pending scene load now (end of frame).
  static void RequestLoad(const std::string& name, int buildIndex, const std::string& path);
};

}  // namespace engine
