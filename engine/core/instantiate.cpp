/*
 * Copies an object tree in two passes. The first builds the objects and empty components, and
 * records each original with its copy; the second copies the fields, using that record to redirect
 * references. Only then is the copy named, parented, posed and finally woken, so that game code
 * run by the waking sees a finished tree.
 */
#include "engine/core/world.h"

#include <map>

#include "engine/core/debug.h"
#include "engine/core/world_internal.h"

namespace engine {

using namespace world_internal;

// ---- instantiation ---------------------------------------------------------

GameObject* WorldAccess::CloneTree(const GameObject* src, Scene& scene, std::map<const Object*, Object*>& map,
                                   std::vector<std::pair<Component*, Component*>>& pairs) {
  // Uses new because the constructor is private and make_unique could not call it.
  auto owned = std::unique_ptr<GameObject>(new GameObject(src->name));
  GameObject* go = owned.get();
  WorldAccess::NoteHierarchy(&scene);
  go->tag = src->tag;
  go->layer_ = src->layer_;
  // Only the object's own flag is copied; activeInHierarchy_ depends on where the copy ends up.
  go->activeSelf_ = src->activeSelf_;
  map[src] = go;
  for (auto& c : src->components_) {
    if (!c) continue;
    std::unique_ptr<Component> copy = c->NewOfSameType();
    copy->gameObject_ = go;
    copy->name = c->name;
    copy->enabled_ = c->enabled_;
    map[c.get()] = copy.get();
    pairs.emplace_back(c.get(), copy.get());
    // Must be set before the loop over the children below, which attaches their copies to it.
    if (c.get() == src->transform_) go->transform_ = static_cast<Transform*>(copy.get());
    go->components_.push_back(std::move(copy));
  }
  // The scene owns the object from here on; go stays usable as a plain pointer.
  AddToScene(scene, std::move(owned));
  for (Transform* ch : src->transform_->children_) {
    GameObject* cc = CloneTree(ch->gameObject_, scene, map, pairs);
    go->transform_->AttachChild(cc->transform_);
  }
  return go;
}

static GameObject* InstantiateImpl(const GameObject* original, Transform* parent, bool worldPositionStays,
                                   const Vector3* pos, const float* rot) {
  if (!original) {
    Debug::LogError("OBJECT: Instantiate was given nothing to copy");
    return nullptr;
  }
  Scene& scene = parent ? *parent->gameObject()->scene() : World::ActiveScene();
  std::map<const Object*, Object*> map;
  std::vector<std::pair<Component*, Component*>> pairs;
  GameObject* copy = WorldAccess::CloneTree(original, scene, map, pairs);
  // Fields after the whole tree exists, so references into it find their copies.
  for (auto& [from, to] : pairs) CopyFields(*from, *to, map);
  // Only the root is renamed: "Crate" becomes "Crate(Clone)", and its children keep their names.
  copy->name = original->name + "(Clone)";
  Transform* t = copy->transform();
  Transform* ot = original->transform();
  // Parenting waits until the cloning is done, so a parent inside the original tree does not make
  // the copy contain itself.
  World::Reparent(copy, parent ? parent->gameObject() : nullptr);
  if (parent) {
    if (worldPositionStays) {
      t->SetPosition(ot->position());
      t->SetRotation(ot->rotation());
    }
  } else {
    if (worldPositionStays) {
      // Without a parent, local and world pose are the same. An original at local x 2 under an
      // unrotated, unscaled parent at x 10 has world x 12, so the copy gets local x 12.
      t->SetLocalPosition(ot->position());
      t->SetLocalRotation(ot->rotation());
      t->SetLocalScale(ot->lossyScale());
    }
  }
  // Null means that no value was given, which keeps a position of zero or a rotation of 0 usable
  // as real requests.
  if (pos) t->SetPosition(*pos);
  if (rot) t->SetRotation(*rot);
  World::WakeTree(copy);
  return copy;
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  return InstantiateImpl(original, parent, worldPositionStays, nullptr, nullptr);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, float rotation, Transform* parent) {
  return InstantiateImpl(original, parent, false, &position, &rotation);
}

}  // namespace engine
