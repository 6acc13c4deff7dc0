#include "engine/core/fields.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

void LoadContext::Fail(const std::string& jsonPath, const std::string& what) {
  errors.push_back(file + ": " + jsonPath + ": " + what);
}

GameObject* LoadContext::ResolvePath(const std::string& path) const {
  if (root) {
    if (path.empty() || path == ".") return root;
    Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  if (!scene) return nullptr;
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  for (GameObject* r : scene->GetRootGameObjects()) {
    if (r->name != first) continue;
    if (slash == std::string::npos) return r;
    if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->gameObject();
  }
  return nullptr;
}

}  // namespace engine
