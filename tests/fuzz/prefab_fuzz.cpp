// Prefab and scene files: any JSON document, read both as a prefab and as a
// scene. Loading is all or nothing: a refused file leaves no object behind.
#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/prefab_loader.h"
#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/assets/json_math.h"
#include "tests/fuzz/fuzz_target.h"

using namespace engine;

DROVIK_FUZZ_TARGET(prefab) {
  fuzz::InitEngineOnce();
  nlohmann::json doc;
  try {
    doc = engine::ParseJson(fuzz::Text(data, size));
  } catch (const std::exception&) {
    return 0;
  }
  Scene& templates = World::TemplateScene();
  // Templates named by "prefab" are cached while loading; dropping the cache
  // after each build leaves exactly what the build itself kept.
  Resources::UnloadUnusedAssets();
  World::EndOfFrame();
  const size_t before = templates.objectCount();

  if (GameObject* root = PrefabLoader::BuildPrefab(doc, templates, "fuzz.prefab.json")) {
    FUZZ_CHECK(root->scene() == &templates);
    DestroyImmediate(root);
  }
  Resources::UnloadUnusedAssets();
  FUZZ_CHECK(templates.objectCount() == before);

  std::vector<GameObject*> old = templates.GetRootGameObjects();
  bool built = PrefabLoader::BuildScene(doc, templates, "fuzz.scene.json");
  Resources::UnloadUnusedAssets();
  std::vector<GameObject*> added;
  for (GameObject* g : templates.GetRootGameObjects())
    if (std::find(old.begin(), old.end(), g) == old.end()) added.push_back(g);
  if (!built) FUZZ_CHECK(added.empty());
  for (GameObject* g : added) DestroyImmediate(g);
  FUZZ_CHECK(templates.objectCount() == before);
  World::EndOfFrame();
  return 0;
}
