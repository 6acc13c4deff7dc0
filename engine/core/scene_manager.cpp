/*
 * Keeps the list of known scenes and turns a build index or name into a load request for World,
 * which does the replacing. Registry, builder and listeners all live in the shared Setup() state,
 * while the scenes themselves are read from the world. A scene must be registered before LoadScene
 * can find it.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/world_internal.h"

namespace engine {

using namespace world_internal;

// ---- SceneManager ----------------------------------------------------------

void SceneManager::RegisterScene(int buildIndex, const std::string& name, const std::string& path) {
  auto& r = Setup().registry;
  // An entry is dropped if either key matches: registering index 1 as "Menu" removes both the old
  // index 1 and a "Menu" held under another index.
  std::erase_if(r, [&](const SceneEntry& e) { return e.index == buildIndex || e.name == name; });
  r.push_back({buildIndex, name, path});
}
void SceneManager::ClearRegistry() { Setup().registry.clear(); }
int SceneManager::sceneCountInBuildSettings() { return int(Setup().registry.size()); }
std::vector<std::string> SceneManager::SceneListForMessages() {
  // Sorts a copy, so the registry keeps its order of registration.
  auto entries = Setup().registry;
  std::sort(entries.begin(), entries.end(), [](const SceneEntry& a, const SceneEntry& b) { return a.index < b.index; });
  std::vector<std::string> out;
  for (auto& e : entries) out.push_back(e.name + " (" + std::to_string(e.index) + ")");
  return out;
}

bool SceneManager::LoadScene(int buildIndex) {
  for (auto& e : Setup().registry)
    if (e.index == buildIndex) {
      World::RequestLoad(e.name, e.index, e.path);
      return true;
    }
  Debug::LogError("SCENE: no scene with build index " + std::to_string(buildIndex));
  return false;
}

bool SceneManager::LoadScene(const std::string& name) {
  for (auto& e : Setup().registry)
    if (e.name == name) {
      World::RequestLoad(e.name, e.index, e.path);
      return true;
    }
  Debug::LogError("SCENE: no scene named '" + name + "'");
  return false;
}

ChangeJournal SceneManager::LoadedChanges() {
  const ChangeJournal& a = W().active->changes();
  const ChangeJournal& p = W().persistent->changes();
  // Since neither counter goes down, a change in either scene shows in the sum: 5 + 3 becomes 9
  // after one more change.
  return {a.hierarchy + p.hierarchy, a.layers + p.layers};
}

Scene& SceneManager::GetActiveScene() { return World::ActiveScene(); }
Scene& SceneManager::DontDestroyOnLoadScene() { return World::PersistentScene(); }
void SceneManager::SetSceneBuilder(SceneBuilder b) { Setup().builder = std::move(b); }
int SceneManager::AddSceneLoadedListener(std::function<void(Scene&)> fn) {
  // Both kinds of listener draw from one counter, so an id is not shared between them.
  int id = Setup().nextListener++;
  Setup().loadedListeners[id] = std::move(fn);
  return id;
}
void SceneManager::RemoveSceneLoadedListener(int id) { Setup().loadedListeners.erase(id); }
int SceneManager::AddSceneBuildingListener(std::function<void(Scene&)> fn) {
  int id = Setup().nextListener++;
  Setup().buildingListeners[id] = std::move(fn);
  return id;
}
void SceneManager::RemoveSceneBuildingListener(int id) { Setup().buildingListeners.erase(id); }

}  // namespace engine
