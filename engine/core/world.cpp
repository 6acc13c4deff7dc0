/*
 * Creates, moves, activates and destroys game objects, and swaps the active scene. Creating,
 * attaching, reparenting, activating and destroying bump the scene's hierarchy counter, which the
 * frame passes compare to learn that their call lists are stale. Activation works in two steps:
 * RefreshActive settles the flags of a whole tree, then ApplyActivationChange runs callbacks on
 * the objects that changed. Callbacks may destroy objects, so loops that run them hold Refs
 * instead of bare pointers. Queued destruction waits for EndOfFrame, which frees, closes the gaps
 * in the lists, and then performs a pending load.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/world_internal.h"

namespace engine {

using namespace world_internal;

// Recomputes activeInHierarchy below `go` and returns the objects whose flag changed.
void WorldAccess::RefreshActive(GameObject* go, std::vector<GameObject*>& changed) {
  // Reads just the direct parent's flag, so that flag must already be right. The recursion sets an
  // object before its children, and `changed` therefore lists parents first.
  Transform* p = go->transform()->parent();
  bool parentActive = p ? p->gameObject()->activeInHierarchy() : true;
  bool now = go->activeSelf() && parentActive;
  if (now != go->activeInHierarchy()) changed.push_back(go);
  go->activeInHierarchy_ = now;
  for (Transform* c : go->transform()->children()) WorldAccess::RefreshActive(c->gameObject(), changed);
}

// Refs are taken up front because a callback may free an object later in the list. The flag is
// read again at each turn, so an object switched back by an earlier callback follows its present
// state; Enable and Disable ignore a state they are already in.
void WorldAccess::ApplyActivationChange(const std::vector<GameObject*>& changed) {
  std::vector<Ref<GameObject>> refs(changed.begin(), changed.end());
  for (auto& r : refs) {
    GameObject* go = r.get();
    if (!go || !Runs(go)) continue;
    if (go->activeInHierarchy()) WorldAccess::WakeObject(go);
    else WorldAccess::SleepObject(go);
  }
}

// ---- scenes ----------------------------------------------------------------

Scene& World::ActiveScene() { return *W().active; }
Scene& World::PersistentScene() { return *W().persistent; }
Scene& World::TemplateScene() {
  // Cleared on each call, before the scene is handed out, so that trees built in it get no
  // lifecycle callbacks.
  Setup().templates->runs_ = false;
  return *Setup().templates;
}

Scene::Scene() {
  // Each scene's counters start above every value an earlier scene reached,
  // so a cache never mistakes a new scene for the one it was built on.
  static uint64_t scenes = 0;
  // The first scene starts at 1 << 40 and the second at 2 << 40, so a scene would need about 1.1
  // million million changes to reach the next one's range.
  journal_.hierarchy = journal_.layers = ++scenes << 40;
}

size_t Scene::objectCount() const {
  size_t n = 0;
  // A queued object stops counting at the request, though it keeps its slot until the end of the
  // frame.
  for (auto& o : objects_)
    if (o && !o->IsDestroyRequested()) ++n;
  return n;
}

void WorldAccess::AddToScene(Scene& s, std::unique_ptr<GameObject> go) {
  GameObject* raw = go.get();
  raw->scene_ = &s;
  // The size before the push is the index the object is about to get. MoveObjects and DestroyTrees
  // find the owning pointer through slot_, so it must match the position in objects_.
  raw->slot_ = s.objects_.size();
  s.objects_.push_back(std::move(go));
}

// The scene owns the new object and the caller gets a plain pointer. No callback runs here; that
// is left to Attach and WakeTree. `parent` should be in `scene`, since nothing here moves either
// of them.
GameObject* World::NewObject(const std::string& name, Scene& scene, GameObject* parent) {
  WorldAccess::NoteHierarchy(&scene);
  auto go = std::unique_ptr<GameObject>(new GameObject(name));
  GameObject* raw = go.get();
  auto t = std::make_unique<Transform>();
  raw->transform_ = t.get();
  t->gameObject_ = raw;
  raw->components_.push_back(std::move(t));
  WorldAccess::AddToScene(scene, std::move(go));
  if (parent) {
    parent->transform_->AttachChild(raw->transform_);
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
  } else {
    scene.roots_.push_back(raw);
  }
  return raw;
}

// `c` must already be in the object's component list, because the transform branch looks up its
// owning pointer there.
void World::Attach(GameObject* go, Component* c) {
  WorldAccess::NoteHierarchy(go->scene_);
  c->gameObject_ = go;
  if (auto* t = dynamic_cast<Transform*>(c); t && go->transform_ && t != go->transform_) {
    // A Transform subtype replaces the plain transform in place.
    Transform* old = go->transform_;
    t->localPosition_ = old->localPosition_;
    t->localRotation_ = old->localRotation_;
    t->localScale_ = old->localScale_;
    t->parent_ = old->parent_;
    t->children_ = old->children_;
    // The children and the parent still point at the old transform, which is about to be freed, so
    // both ends of each link are redirected first.
    for (Transform* ch : t->children_) ch->parent_ = t;
    if (old->parent_) std::replace(old->parent_->children_.begin(), old->parent_->children_.end(), old, t);
    go->transform_ = t;
    auto& comps = go->components_;
    auto itNew = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == t; });
    auto itOld = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == old; });
    // Moved out before the erase, which would otherwise free the new transform.
    std::unique_ptr<Component> keep = std::move(*itNew);
    comps.erase(itNew);
    // The erase shifts elements and invalidates iterators, so the old transform is looked up
    // again. With [old, A, new] the list becomes [old, A] and then [new, A], keeping the
    // transform's place.
    itOld = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == old; });
    old->children_.clear();
    old->parent_ = nullptr;
    *itOld = std::move(keep);  // frees the old transform
    t->Touch();                // derived transforms derive their own values from the copied pose
    return;
  }
  if (Runs(go) && go->activeInHierarchy_) {
    // Awake may destroy the component, and its object with it, so the Ref is tested before `go` is
    // touched again.
    Ref<Component> rc(c);
    WorldAccess::Awake(c);
    if (rc && go->activeInHierarchy_) WorldAccess::Enable(c);
  }
}

// Gives 0 for an object that is not a root too, so 0 alone does not prove that it is the first
// root.
int World::RootIndex(const GameObject* go) {
  auto& r = go->scene_->roots_;
  auto it = std::find(r.begin(), r.end(), go);
  return it == r.end() ? 0 : int(it - r.begin());
}

void World::SetRootIndex(GameObject* go, int index) {
  auto& r = go->scene_->roots_;
  auto it = std::find(r.begin(), r.end(), go);
  if (it == r.end()) return;
  r.erase(it);
  // Clamped after the erase, so the index counts positions among the other roots. Moving A to 5 in
  // [A, B, C] leaves [B, C], clamps to 2 and gives [B, C, A].
  index = std::clamp(index, 0, int(r.size()));
  r.insert(r.begin() + index, go);
}

// Moves ownership only: addresses and transform links stay as they are, and the roots_ lists are
// left to the caller. The tree is collected before the first move.
void WorldAccess::MoveObjects(GameObject* root, Scene& to) {
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  if (!tree.empty() && tree[0]->scene() != &to) {
    WorldAccess::NoteHierarchy(tree[0]->scene());
    WorldAccess::NoteHierarchy(&to);
  }
  for (GameObject* g : tree) {
    Scene* from = g->scene();
    if (from == &to) continue;
    auto& slot = from->objects_[g->slot_];
    std::unique_ptr<GameObject> owned = std::move(slot);  // leaves a null slot
    WorldAccess::AddToScene(to, std::move(owned));
  }
}

void World::MoveToScene(GameObject* root, Scene& scene) {
  if (root->scene_ == &scene) return;
  if (root->transform_->parent_) root->transform_->SetParent(nullptr, true);
  // Must come before MoveObjects, which changes scene_ and would make this line search the wrong
  // scene's roots.
  std::erase(root->scene_->roots_, root);
  WorldAccess::MoveObjects(root, scene);
  scene.roots_.push_back(root);
}

void World::Reparent(GameObject* go, GameObject* newParent) {
  WorldAccess::NoteHierarchy(go->scene_);
  Transform* t = go->transform_;
  // Unlinking uses the old parent or the old scene's roots, so it comes before the move to another
  // scene.
  if (t->parent_) t->parent_->DetachChild(t);
  else std::erase(go->scene_->roots_, go);
  if (newParent && newParent->scene_ != go->scene_) WorldAccess::MoveObjects(go, *newParent->scene_);
  if (newParent) newParent->transform_->AttachChild(t);
  else go->scene_->roots_.push_back(go);
  t->OnParentChanged();
  std::vector<GameObject*> changed;
  // Runs once the new links are in place, because the result depends on the new parent's flag.
  WorldAccess::RefreshActive(go, changed);
  WorldAccess::ApplyActivationChange(changed);
}

// Under an inactive parent only the object's own switch changes: activeInHierarchy stays false,
// `changed` stays empty and no callback runs.
void World::SetActive(GameObject* go, bool active) {
  if (go->activeSelf_ == active) return;
  WorldAccess::NoteHierarchy(go->scene_);
  go->activeSelf_ = active;
  std::vector<GameObject*> changed;
  WorldAccess::RefreshActive(go, changed);
  WorldAccess::ApplyActivationChange(changed);
}

// Without an object, while building or when inactive, only the flag is stored, and WakeObject acts
// on it later. Repeated calls are harmless because Awake, Enable and Disable each check their own
// state.
void World::SetEnabled(Component* c, bool enabled) {
  WorldAccess::NoteHierarchy(c->gameObject_ ? c->gameObject_->scene_ : nullptr);
  c->enabled_ = enabled;
  GameObject* go = c->gameObject_;
  if (!go || !Runs(go) || !go->activeInHierarchy_) return;
  if (enabled) {
    WorldAccess::Awake(c);
    WorldAccess::Enable(c);
  } else {
    WorldAccess::Disable(c);
  }
}

void World::SetBuilding(bool b) {
  int& n = W().building;
  n += b ? 1 : -1;
  // Runs tests for exactly 0, so a surplus SetBuilding(false) that left -1 would silence
  // callbacks. Calls nest: true, true, false leaves 1, which is still building.
  if (n < 0) n = 0;
}
bool World::IsBuilding() { return W().building > 0; }

// Goes through the whole tree and not just `changed`, since new objects may already carry the
// right flag from NewObject. Building must have ended first, or Runs turns the call away.
void World::WakeTree(GameObject* root) {
  if (!root || !Runs(root)) return;
  std::vector<GameObject*> changed;
  WorldAccess::RefreshActive(root, changed);
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  std::vector<Ref<GameObject>> refs(tree.begin(), tree.end());
  for (auto& r : refs)
    if (GameObject* g = r.get(); g && g->activeInHierarchy_) WorldAccess::WakeObject(g);
}

// ---- destruction -----------------------------------------------------------

void World::QueueDestroy(GameObject* go) {
  // A repeated request is dropped, so the queue holds an object once. Its entry is a Ref, which
  // reads as null if the object is freed before the end of the frame.
  if (go->destroyRequested_) return;
  go->destroyRequested_ = true;
  W().destroyObjects.emplace_back(go);
}

void World::QueueDestroy(Component* c) {
  // Refused because code here uses an object's transform_ without a null check.
  if (dynamic_cast<Transform*>(c)) {
    Debug::LogError("OBJECT: a transform cannot be destroyed; destroy its object instead", c->gameObject_);
    return;
  }
  if (c->destroyRequested_) return;
  c->destroyRequested_ = true;
  W().destroyComponents.emplace_back(c);
}

void World::DestroyNow(Component* c) {
  if (dynamic_cast<Transform*>(c)) {
    Debug::LogError("OBJECT: a transform cannot be destroyed; destroy its object instead", c->gameObject_);
    return;
  }
  GameObject* go = c->gameObject_;
  Ref<Component> rc(c);
  WorldAccess::NoteHierarchy(go ? go->scene_ : nullptr);
  if (go && Runs(go)) {
    WorldAccess::Disable(c);
    if (rc) WorldAccess::Destroyed(c);
  }
  if (!rc || !go) return;
  for (auto& p : go->components_)
    if (p.get() == c) {
      // The slot is emptied but not erased, since a pass may be indexing this list. EndOfFrame
      // removes the gap.
      p.reset();
      go->componentsDirty_ = true;
      W().dirtyComponentLists.emplace_back(go);
      break;
    }
}

// Runs the callbacks of a whole tree, unlinks it and frees it.
void WorldAccess::DestroyTrees(const std::vector<GameObject*>& roots) {
  std::vector<GameObject*> all;
  for (GameObject* r : roots)
    if (r && !r->dying_) CollectTree(r, all);
  Scene* noted = nullptr;
  for (GameObject* g : all)
    if (g->scene_ != noted) WorldAccess::NoteHierarchy(noted = g->scene_);
  std::vector<Ref<GameObject>> refs(all.begin(), all.end());
  // OnDisable runs through the whole tree before the first OnDestroy, so an OnDestroy finds the
  // other objects already put to sleep.
  for (auto& r : refs)
    if (GameObject* g = r.get(); g && Runs(g) && g->activeInHierarchy()) WorldAccess::SleepObject(g);
  for (auto& r : refs)
    if (GameObject* g = r.get(); g && Runs(g))
      for (size_t i = 0; i < g->components_.size(); ++i)
        if (Component* c = g->components_[i].get()) WorldAccess::Destroyed(c);
  // Callbacks may have freed or re-parented objects; go by what is still alive.
  std::vector<GameObject*> alive;
  for (auto& r : refs)
    if (GameObject* g = r.get()) {
      g->dying_ = true;
      alive.push_back(g);
    }
  std::map<Scene*, bool> rootsChanged;
  for (GameObject* g : alive) {
    Transform* t = g->transform_;
    // Only a surviving parent has to forget the child; a dying one has its own list cleared below.
    if (t->parent_ && !t->parent_->gameObject_->dying_) t->parent_->DetachChild(t);
    if (!t->parent_) rootsChanged[g->scene_] = true;
  }
  for (auto& [scene, _] : rootsChanged) std::erase_if(scene->roots_, [](GameObject* g) { return g->dying_; });
  // Free children before parents so no freed transform is ever walked.
  for (auto it = alive.rbegin(); it != alive.rend(); ++it) {
    // CollectTree lists parents first, so [A, B, C] is freed as C, B, A.
    GameObject* g = *it;
    g->transform_->children_.clear();
    g->transform_->parent_ = nullptr;
    g->scene_->hasHoles_ = true;
    g->scene_->objects_[g->slot_].reset();
  }
}

void World::DestroyNow(GameObject* go) { WorldAccess::DestroyTrees({go}); }

void WorldAccess::CompactScene(Scene& s) {
  if (!s.hasHoles_) return;
  s.hasHoles_ = false;
  // A value that no journal counter will hold in practice, which forces RunPass to list its slots
  // again.
  s.callSerial_ = ~0ull;  // slots move
  size_t w = 0;
  for (size_t r = 0; r < s.objects_.size(); ++r) {
    if (!s.objects_[r]) continue;
    // Survivors keep their order, so callbacks do too: [A, null, B, null, C] becomes A at 0, B at
    // 1 and C at 2, and the resize cuts the list to 3.
    if (w != r) s.objects_[w] = std::move(s.objects_[r]);
    s.objects_[w]->slot_ = w;
    ++w;
  }
  s.objects_.resize(w);
}

void World::EndOfFrame() {
  WorldRun& w = W();
  // Callbacks may queue more destruction, so the queues are drained again, up to 8 rounds. What is
  // still queued then waits for the next frame.
  for (int round = 0; round < 8 && (!w.destroyObjects.empty() || !w.destroyComponents.empty()); ++round) {
    // Taken out of the world first, so that callbacks append to a fresh queue and not to the one
    // being walked.
    auto comps = std::move(w.destroyComponents);
    w.destroyComponents.clear();
    for (auto& rc : comps)
      if (Component* c = rc.get()) DestroyNow(c);
    auto objs = std::move(w.destroyObjects);
    w.destroyObjects.clear();
    std::vector<GameObject*> roots;
    for (auto& r : objs)
      if (GameObject* g = r.get()) roots.push_back(g);
    WorldAccess::DestroyTrees(roots);
  }
  for (auto& r : w.dirtyComponentLists)
    if (GameObject* g = r.get()) {
      std::erase_if(g->components_, [](auto& p) { return !p; });
      g->componentsDirty_ = false;
    }
  w.dirtyComponentLists.clear();
  WorldAccess::CompactScene(*w.active);
  WorldAccess::CompactScene(*w.persistent);
  WorldAccess::CompactScene(*Setup().templates);

  if (w.pending) {
    SceneEntry load = *w.pending;
    // Cleared before any callback of the load runs, so a load requested by one of them is kept for
    // the end of the next frame.
    w.pending.reset();
    std::vector<GameObject*> roots = w.active->roots_;
    WorldAccess::DestroyTrees(roots);
    auto fresh = std::make_unique<Scene>();
    fresh->name = load.name;
    fresh->buildIndex = load.index;
    fresh->path = load.path;
    std::unique_ptr<Scene> old = std::move(w.active);
    // The new scene is in place before the old one is freed, so ActiveScene() refers to a live
    // scene throughout.
    w.active = std::move(fresh);
    old.reset();
    WorldSetup& setup = Setup();
    if (!setup.buildingListeners.empty()) {
      // Copied because a listener may add or remove listeners while it runs.
      auto building = setup.buildingListeners;
      for (auto& entry : building) SafeCall(nullptr, [&] { entry.second(*w.active); });
    }
    bool ok = setup.builder ? setup.builder(*w.active, load.path) : false;
    // A missing builder counts as failure too. The new scene stays active even so, and the loaded
    // listeners are still told.
    if (!ok) Debug::LogError("SCENE: could not build scene '" + load.name + "' from " + load.path);
    auto listeners = setup.loadedListeners;
    for (auto& entry : listeners) SafeCall(nullptr, [&] { entry.second(*w.active); });
  }
}

void World::InstallState() { Engine::InstallState<WorldRun>("world"); }

void World::DestroyAllObjects() {
  WorldRun& w = W();
  w.pending.reset();
  WorldAccess::DestroyTrees(std::vector<GameObject*>(w.active->roots_));
  WorldAccess::DestroyTrees(std::vector<GameObject*>(w.persistent->roots_));
  // Cleared after the trees are gone, which also drops what their callbacks queued.
  w.destroyObjects.clear();
  w.destroyComponents.clear();
  w.dirtyComponentLists.clear();
}

// Only one request is kept: a later call in the same frame replaces the earlier one.
void World::RequestLoad(const std::string& name, int buildIndex, const std::string& path) {
  W().pending = SceneEntry{buildIndex, name, path};
}

}  // namespace engine
