// Resources: packed data by extension-less resource path under the assets
// folder ("Prefabs/SoftCandy/SoftCandy3", "Json/UIConfig", "Audios/spawn").
// Loads are cached. A failed load logs one line prefixed with the subsystem
// ("PREFAB:", "ASSET:") and returns an empty value; it never throws.
//
// File endings looked up: text assets .json .txt .xml; prefabs .prefab.json;
// scenes .scene.json; other asset types register their own loaders
// (sprites .png, sounds .wav/.ogg, ...).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class GameObject;
class Scene;

struct TextAsset {
  std::string path;  // resource path
  std::string text;
};

class Resources {
public:
  // The assets folder; defaults to $DROVIK_ASSETS or the source tree's assets/.
  static void SetRoot(const std::string& dir);
  static const std::string& Root();

  // Full file path for a resource path and one of the endings, or empty.
  // Paths that climb out of the assets folder are refused.
  static std::string FindFile(const std::string& path, const std::vector<std::string>& endings);
  static bool IsSafePath(const std::string& path);

  // A prefab template: an inactive-scene object tree that is never woken.
  // Copy it with Instantiate. Null when missing or malformed, or when it
  // includes itself (directly or through other templates). The failure is
  // logged, or handed to `error` instead when one is given.
  static GameObject* LoadPrefab(const std::string& path, std::string* error = nullptr);
  // Text asset or null.
  static std::shared_ptr<TextAsset> LoadText(const std::string& path);
  // Parsed JSON of a text asset; nullopt with an error when malformed.
  static std::optional<nlohmann::json> LoadJson(const std::string& path);

  // Other asset types: Load<T> uses the loader registered for T.
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    if constexpr (std::is_same_v<T, TextAsset>) {
      return LoadText(path);
    } else {
      return std::static_pointer_cast<T>(LoadAny(std::type_index(typeid(T)), path));
    }
  }
  using Loader = std::function<std::shared_ptr<void>(const std::string& resourcePath)>;
  template <class T>
  static void RegisterLoader(std::function<std::shared_ptr<T>(const std::string&)> fn) {
    AddLoader(std::type_index(typeid(T)), [fn](const std::string& p) { return std::static_pointer_cast<void>(fn(p)); });
  }
  static void AddLoader(std::type_index type, Loader loader);
  static std::shared_ptr<void> LoadAny(std::type_index type, const std::string& path);

  // Drops cached assets and templates (tests that rewrite files).
  static void UnloadUnusedAssets();

  // Builds a scene from its file; installed as the SceneManager's builder.
  static bool BuildScene(Scene& scene, const std::string& path);
};

}  // namespace engine
