/*
 * Implements the creation, messaging, lookup and teardown of game objects. Changes to the object
 * tree, the active state and lifetime are handed to World, while the searches run here. A search
 * takes the roots of the active scene before those of the persistent scene, and skips an inactive
 * object with everything below it. Messages go straight to the handlers stored in the object's own
 * components.
 */
#include "engine/core/game_object.h"

#include <functional>

#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

GameObject::GameObject(std::string n) : Object(std::move(n)) {}

GameObject::~GameObject() {
  // Components go in reverse order; the transform is the last to go.
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
  // A child has to live in its parent's scene, so the active scene counts only when there is no
  // parent.
  Scene& scene = parent ? *parent->gameObject()->scene() : World::ActiveScene();
  GameObject* go = World::NewObject(name, scene, parent ? parent->gameObject() : nullptr);
  return go;
}

void GameObject::SetActive(bool active) { World::SetActive(this, active); }

Component* GameObject::AddComponentPtr(std::unique_ptr<Component> c) {
  // Taken before the move, which leaves c empty.
  Component* raw = c.get();
  components_.push_back(std::move(c));
  // Zero marks the cached OR of frame calls as unknown, so the new component is counted when it is
  // next asked for.
  frameCalls_ = 0;
  World::Attach(this, raw);
  return raw;
}

bool GameObject::SendMessage(const std::string& method, const std::string& argument) {
  bool any = false;
  // Goes by index and reads the size again on each turn, because a handler may add components and
  // so reallocate the vector, which would break iterators.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c) continue;
    auto it = c->messages_.find(method);
    if (it == c->messages_.end()) continue;
    // Set before the call, so the result tells that a handler was found, not that it succeeded.
    any = true;
    // The handler is copied because it may change messages_ while it runs, which could destroy the
    // stored function.
    auto fn = it->second;
    SafeCall(this, [&] { fn(argument); });
  }
  if (!any) Debug::LogWarning("MESSAGE: no handler for '" + method + "' on " + name);
  return any;
}

namespace {
// Tests the object before its children and stops at the first match, so a parent wins over a
// descendant with the same name.
GameObject* FindIn(GameObject* go, const std::function<bool(GameObject*)>& pred) {
  if (!go->activeInHierarchy()) return nullptr;
  if (pred(go)) return go;
  for (Transform* c : go->transform()->children())
    if (GameObject* f = FindIn(c->gameObject(), pred)) return f;
  return nullptr;
}
// Walks in the same order as FindIn but goes on below a match. It appends to out without clearing
// it, so one vector can gather the results of several roots.
void CollectIn(GameObject* go, const std::function<bool(GameObject*)>& pred, std::vector<GameObject*>& out) {
  if (!go->activeInHierarchy()) return;
  if (pred(go)) out.push_back(go);
  for (Transform* c : go->transform()->children()) CollectIn(c->gameObject(), pred, out);
}
}  // namespace

GameObject* GameObject::Find(const std::string& nameOrPath) {
  Scene* scenes[] = {&World::ActiveScene(), &World::PersistentScene()};
  if (nameOrPath.find('/') != std::string::npos) {
    // Leading slashes are dropped: "/A/B/C" gives the root name "A" and the rest "B/C". "/A"
    // leaves an empty rest and so matches root objects only, while plain "A" is searched at every
    // depth.
    std::string path = nameOrPath;
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
    size_t slash = path.find('/');
    std::string rootName = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    for (Scene* s : scenes)
      for (GameObject* r : s->GetRootGameObjects()) {
        // Several roots may share a name; when the rest of the path fails under one, the next is
        // tried.
        if (r->name != rootName || !r->activeInHierarchy()) continue;
        Transform* t = rest.empty() ? r->transform() : r->transform()->Find(rest);
        if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
      }
    // A path that matches nothing does not fall back to a search by name.
    return nullptr;
  }
  for (Scene* s : scenes)
    for (GameObject* r : s->GetRootGameObjects())
      if (GameObject* f = FindIn(r, [&](GameObject* g) { return g->name == nameOrPath; })) return f;
  return nullptr;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
  Scene* scenes[] = {&World::ActiveScene(), &World::PersistentScene()};
  for (Scene* s : scenes)
    for (GameObject* r : s->GetRootGameObjects())
      if (GameObject* f = FindIn(r, [&](GameObject* g) { return g->tag == tag; })) return f;
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
  std::vector<GameObject*> out;
  Scene* scenes[] = {&World::ActiveScene(), &World::PersistentScene()};
  for (Scene* s : scenes)
    for (GameObject* r : s->GetRootGameObjects()) CollectIn(r, [&](GameObject* g) { return g->tag == tag; }, out);
  return out;
}

void Destroy(Object* obj) {
  if (!obj) return;
  if (auto* go = dynamic_cast<GameObject*>(obj)) World::QueueDestroy(go);
  else if (auto* c = dynamic_cast<Component*>(obj)) World::QueueDestroy(c);
}

void DestroyImmediate(Object* obj) {
  if (!obj) return;
  if (auto* go = dynamic_cast<GameObject*>(obj)) World::DestroyNow(go);
  else if (auto* c = dynamic_cast<Component*>(obj)) World::DestroyNow(c);
}

void DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  // The whole tree moves, because a child cannot be in another scene than its parent.
  GameObject* root = go->transform()->root()->gameObject();
  World::MoveToScene(root, World::PersistentScene());
}

namespace detail {
// Lets the templates in the header reach World without including its header.
void ForEachLiveComponent(const std::function<void(Component*)>& fn) { World::ForEachComponent(fn); }

Component* FindComponent(GameObject* go, bool (*matches)(Component*)) {
  for (auto& c : go->components())
    if (c && matches(c.get())) return c.get();
  return nullptr;
}
}  // namespace detail

void GameObject::SetLayer(int layer) {
  // Setting the same layer again must not count as a change in the journal.
  if (layer == layer_) return;
  layer_ = layer;
  if (scene_) ++scene_->journal_.layers;
}

}  // namespace engine
