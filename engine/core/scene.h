// Scenes: the objects loaded together. One active scene at a time, plus a
// scene of objects kept across loads (DontDestroyOnLoad). Scenes are
// registered by build index and name; LoadScene replaces the active scene at
// the end of the frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

// What changed in a scene, as counters that only grow and never repeat a
// value another scene had: a cache of a scene's structure keeps the value it
// was built at and is valid while the scene's counter still has it.
struct ChangeJournal {
  // Objects created, destroyed, re-parented, moved between scenes,
  // activated or deactivated; components added, removed, enabled or
  // disabled; the order of children.
  uint64_t hierarchy = 0;
  uint64_t layers = 0;  // an object's layer changed
};

class Scene {
public:
  Scene();

  std::string name;
  int buildIndex = -1;
  std::string path;  // resource path of the scene file, e.g. "Scenes/Game"

  const std::vector<GameObject*>& GetRootGameObjects() const { return roots_; }
  int rootCount() const { return int(roots_.size()); }
  // False for the hidden scene that holds loaded templates.
  bool runsLifecycle() const { return runs_; }
  size_t objectCount() const;
  const ChangeJournal& changes() const { return journal_; }

private:
  friend class World;
  friend struct WorldAccess;
  friend class GameObject;
  friend class Transform;
  ChangeJournal journal_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null slots until the frame ends
  std::vector<GameObject*> roots_;
  bool runs_ = true;
  bool hasHoles_ = false;          // some slot was freed since the last compaction
  std::vector<size_t> callSlots_;  // slots of active objects with frame calls or a start due
  uint64_t callSerial_ = ~0ull;    // journal_.hierarchy callSlots_ was made at
};

class SceneManager {
public:
  // Builds a scene's objects from its resource path; installed by the asset module.
  using SceneBuilder = std::function<bool(Scene& scene, const std::string& path)>;

  static void RegisterScene(int buildIndex, const std::string& name, const std::string& path);
  static void ClearRegistry();
  static int sceneCountInBuildSettings();
  // The registered scenes as "Name (index)", in build-index order (for messages).
  static std::vector<std::string> SceneListForMessages();

  // Replace the active scene at the end of this frame. Unknown scenes are
  // refused with an error.
  static bool LoadScene(int buildIndex);
  static bool LoadScene(const std::string& name);
  static Scene& GetActiveScene();
  static Scene& DontDestroyOnLoadScene();

  // The sum of the change journals of the active scene and the scene of
  // kept objects: a cache over everything loaded compares it (it only grows).
  static ChangeJournal LoadedChanges();

  static void SetSceneBuilder(SceneBuilder builder);
  static int AddSceneLoadedListener(std::function<void(Scene&)> fn);
  static void RemoveSceneLoadedListener(int id);
  // Told of a load once the old scene's objects are gone and before the new
  // scene is built (its fresh Scene, still empty: name and build index set).
  static int AddSceneBuildingListener(std::function<void(Scene&)> fn);
  static void RemoveSceneBuildingListener(int id);
};

}  // namespace engine
