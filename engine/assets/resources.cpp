/*
 * Maps resource paths to files under the root folder and caches what is loaded from them. FindFile
 * picks the file, ReadFile takes its bytes, and ParseJson and PrefabLoader turn them into
 * templates or scenes; other types go through a loader looked up by type. The caches, loaders,
 * root and list of templates in progress share one ResourceState reached through R(). Failed loads
 * are not cached, so a later call tries again.
 */
#include "engine/assets/resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/json_math.h"
#include "engine/assets/prefab_loader.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace fs = std::filesystem;

namespace engine {

namespace {
struct ResourceState {
  std::string root;
  // Held as Ref, so a template destroyed elsewhere is noticed and loaded again.
  std::map<std::string, Ref<GameObject>> prefabs;
  std::map<std::string, std::shared_ptr<TextAsset>> texts;
  std::vector<std::string> loadingPrefabs;
  std::map<std::type_index, Resources::Loader> loaders;
  // The type is part of the key, so one path can be cached as two different asset types.
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
};
// Creates the state on first use. The root is filled in whenever it is empty, so setting an empty
// root brings back the default.
ResourceState& R() {
  static ResourceState r;
  if (r.root.empty()) {
    if (const char* env = std::getenv("DROVIK_ASSETS"); env && *env) r.root = env;
    else r.root = std::string(DROVIK_SOURCE_DIR) + "/assets";
  }
  return r;
}

bool ReadFile(const std::string& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}
}  // namespace

// Cache keys are resource paths without the root, so entries from the old folder would otherwise
// answer for the new one.
void Resources::SetRoot(const std::string& dir) {
  R().root = dir;
  UnloadUnusedAssets();
}
const std::string& Resources::Root() { return R().root; }

// Judges the text alone: "a/../b" is refused although it stays inside, while "a..b" passes because
// ".." must be a whole path part.
bool Resources::IsSafePath(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
  fs::path p(path);
  for (auto& part : p)
    if (part == "..") return false;
  return true;
}

std::string Resources::FindFile(const std::string& path, const std::vector<std::string>& endings) {
  if (!IsSafePath(path)) return {};
  // Endings are tried in the order given and the first regular file wins. The error_code overload
  // turns a file system error into "not found" instead of an exception.
  for (auto& e : endings) {
    fs::path f = fs::path(Root()) / (path + e);
    std::error_code ec;
    if (fs::is_regular_file(f, ec)) return f.string();
  }
  return {};
}

std::shared_ptr<TextAsset> Resources::LoadText(const std::string& path) {
  auto& texts = R().texts;
  if (auto it = texts.find(path); it != texts.end()) return it->second;
  std::string file = FindFile(path, {".json", ".txt", ".xml", ""});
  std::string body;
  if (file.empty() || !ReadFile(file, body)) {
    Debug::LogError("ASSET: no text asset at '" + path + "'");
    return nullptr;
  }
  auto t = std::make_shared<TextAsset>(TextAsset{path, std::move(body)});
  texts[path] = t;
  return t;
}

// Only the text is cached; each call parses it anew and hands out a separate value.
std::optional<nlohmann::json> Resources::LoadJson(const std::string& path) {
  auto t = LoadText(path);
  if (!t) return std::nullopt;
  try {
    return ParseJson(t->text);
  } catch (const std::exception& e) {
    Debug::LogError("ASSET: " + path + ": malformed JSON: " + e.what());
    return std::nullopt;
  }
}

GameObject* Resources::LoadPrefab(const std::string& path, std::string* error) {
  auto& prefabs = R().prefabs;
  if (auto it = prefabs.find(path); it != prefabs.end() && it->second) return it->second.get();
  auto fail = [&](const std::string& what) -> GameObject* {
    if (error) *error = what;
    else Debug::LogError("PREFAB: " + what);
    return nullptr;
  };
  // Templates being built, outermost first: one that is among them includes itself.
  auto& loading = R().loadingPrefabs;
  // The cache cannot catch this, since a template enters it only once built. If A includes B and B
  // includes A, the list is [A, B] and the message reads A -> B -> A.
  if (std::find(loading.begin(), loading.end(), path) != loading.end()) {
    std::string chain;
    for (auto& p : loading) chain += p + " -> ";
    return fail("'" + path + "' includes itself (" + chain + path + ")");
  }
  std::string file = FindFile(path, {".prefab.json"});
  std::string body;
  if (file.empty() || !ReadFile(file, body)) return fail("no template at '" + path + "'");
  nlohmann::json doc;
  try {
    doc = ParseJson(body);
  } catch (const std::exception& e) {
    return fail(file + ": $: malformed JSON: " + e.what());
  }
  loading.push_back(path);
  std::string why;
  // Without a caller's `error`, BuildPrefab logs the failure itself, so the null return below adds
  // no second line.
  GameObject* root = PrefabLoader::BuildPrefab(doc, World::TemplateScene(), file, error ? &why : nullptr);
  loading.pop_back();
  if (!root) return error ? fail(why) : nullptr;
  prefabs[path] = root;
  return root;
}

void Resources::AddLoader(std::type_index type, Loader loader) { R().loaders[type] = std::move(loader); }

std::shared_ptr<void> Resources::LoadAny(std::type_index type, const std::string& path) {
  auto key = std::make_pair(type, path);
  auto& cache = R().cache;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto lit = R().loaders.find(type);
  if (lit == R().loaders.end()) {
    Debug::LogError(std::string("ASSET: no loader for the asset type of '") + path + "'");
    return nullptr;
  }
  if (!IsSafePath(path)) {
    Debug::LogError("ASSET: refused the resource path '" + path + "'");
    return nullptr;
  }
  std::shared_ptr<void> v;
  try {
    v = lit->second(path);
  } catch (const std::exception& e) {
    Debug::LogError("ASSET: " + path + ": " + e.what());
  }
  // A null result stays out of the cache. If the loader returned it without throwing, nothing is
  // logged here.
  if (v) cache[key] = v;
  return v;
}

// Clears every entry, in use or not. Holders of a shared_ptr keep their asset, but templates are
// destroyed at once, so raw pointers from LoadPrefab become invalid. Loaders and the root stay.
void Resources::UnloadUnusedAssets() {
  ResourceState& r = R();
  for (auto& [p, ref] : r.prefabs)
    if (ref) DestroyImmediate(ref.get());
  r.prefabs.clear();
  r.texts.clear();
  r.cache.clear();
}

bool Resources::BuildScene(Scene& scene, const std::string& path) {
  std::string file = FindFile(path, {".scene.json"});
  std::string body;
  if (file.empty() || !ReadFile(file, body)) {
    Debug::LogError("SCENE: no scene file at '" + path + "'");
    return false;
  }
  nlohmann::json doc;
  try {
    doc = ParseJson(body);
  } catch (const std::exception& e) {
    Debug::LogError("SCENE: " + file + ": $: malformed JSON: " + e.what());
    return false;
  }
  return PrefabLoader::BuildScene(doc, scene, file);
}

}  // namespace engine
