// Prefab and scene files: JSON object trees.
//
//   { "name": "Piece", "tag": "Untagged", "layer": 0, "active": true,
//     "transform": { "type": "Transform", "position": [0, 1, 0], "rotation": 0, "scale": [1, 1, 1] },
//     "components": [ { "type": "SpriteRenderer", "enabled": true, "sprite": "Sprites/Candy0" } ],
//     "children": [ ... ] }
//
// A node may instead copy another template and override its name, active
// flag and transform: { "prefab": "Prefabs/Particle_1", "name": "Burst" }.
// A scene file is { "name": "Game", "objects": [ node, ... ] }.
// Loading is all or nothing: on any error (malformed JSON, unknown component
// type, bad field, dangling reference) one error names the file and the JSON
// path, nothing stays half-built, and the load returns null.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class GameObject;
class Scene;

class PrefabLoader {
public:
  // Builds a tree into `scene` without waking it. Null on error: logged, or
  // handed to `error` instead when one is given (a template read by another).
  static GameObject* BuildPrefab(const nlohmann::json& node, Scene& scene, const std::string& file,
                                 std::string* error = nullptr);
  // Builds and wakes every object of a scene file. False on error (logged).
  static bool BuildScene(const nlohmann::json& doc, Scene& scene, const std::string& file);
};

}  // namespace engine
