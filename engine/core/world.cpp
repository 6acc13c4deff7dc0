#include "engine/core/world.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/routine/routine.h"

namespace engine {

namespace {

struct SceneEntry {
  int index;
  std::string name;
  std::string path;
};

struct WorldState {
  std::unique_ptr<Scene> active = MakeScene("Untitled");
  std::unique_ptr<Scene> persistent = MakeScene("DontDestroyOnLoad");
  std::unique_ptr<Scene> templates = MakeScene("Templates");  // never runs: see World::TemplateScene
  std::vector<Ref<GameObject>> destroyObjects;
  std::vector<Ref<Component>> destroyComponents;
  std::vector<Ref<GameObject>> dirtyComponentLists;
  std::optional<SceneEntry> pending;
  std::vector<SceneEntry> registry;
  SceneManager::SceneBuilder builder;
  std::map<int, std::function<void(Scene&)>> loadedListeners;
  int nextListener = 1;

  static std::unique_ptr<Scene> MakeScene(const std::string& name) {
    auto s = std::make_unique<Scene>();
    s->name = name;
    return s;
  }
};

WorldState& W() {
  static WorldState w;
  return w;
}

int g_building = 0;
bool Runs(const GameObject* go) { return g_building == 0 && go->scene() && go->scene()->runsLifecycle(); }

void CollectTree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* c : go->transform()->children()) CollectTree(c->gameObject(), out);
}

}  // namespace

// ---- lifecycle calls -------------------------------------------------------

struct WorldAccess {
  static void Awake(Component* c) {
    if (c->awoken_) return;
    c->awoken_ = true;
    SafeCall(c->gameObject_, [&] { c->Awake(); });
  }
  static void Enable(Component* c) {
    if (!c->enabled_ || c->enabledCalled_) return;
    c->enabledCalled_ = true;
    if (!c->started_ && c->gameObject_) c->gameObject_->needsStart_ = true;
    SafeCall(c->gameObject_, [&] { c->OnEnable(); });
  }
  static void Disable(Component* c) {
    if (!c->enabledCalled_) return;
    c->enabledCalled_ = false;
    Routines::StopAllFor(c);
    SafeCall(c->gameObject_, [&] { c->OnDisable(); });
  }
  static void Destroyed(Component* c) {
    if (!c->awoken_) return;
    c->awoken_ = false;
    SafeCall(c->gameObject_, [&] { c->OnDestroy(); });
  }
  static void WakeObject(GameObject* go) {
    Ref<GameObject> keep(go);
    for (size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      if (!c) continue;
      Ref<Component> rc(c);
      Awake(c);
      if (!keep || !go->activeInHierarchy_) return;
      if (rc) Enable(c);
      if (!keep || !go->activeInHierarchy_) return;
    }
  }
  static void SleepObject(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i)
      if (Component* c = go->components_[i].get()) Disable(c);
  }
  enum class Pass { Fixed, Start, Update, Late };
  static void RefreshActive(GameObject* go, std::vector<GameObject*>& changed);
  static void ApplyActivationChange(const std::vector<GameObject*>& changed);
  static void AddToScene(Scene& s, std::unique_ptr<GameObject> go);
  static void MoveObjects(GameObject* root, Scene& to);
  static void DestroyTrees(const std::vector<GameObject*>& roots);
  static void CompactScene(Scene& s);
  static void RunPass(Scene& s, Pass pass);
  static uint8_t FrameCallsOf(GameObject* go);
  static GameObject* CloneTree(const GameObject* src, Scene& scene, std::map<const Object*, Object*>& map,
                               std::vector<std::pair<Component*, Component*>>& pairs);
};

// Recomputes activeInHierarchy below `go` and returns the objects whose flag changed.
void WorldAccess::RefreshActive(GameObject* go, std::vector<GameObject*>& changed) {
  Transform* p = go->transform()->parent();
  bool parentActive = p ? p->gameObject()->activeInHierarchy() : true;
  bool now = go->activeSelf() && parentActive;
  if (now != go->activeInHierarchy()) changed.push_back(go);
  go->activeInHierarchy_ = now;
  for (Transform* c : go->transform()->children()) WorldAccess::RefreshActive(c->gameObject(), changed);
}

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
  W().templates->runs_ = false;
  return *W().templates;
}

size_t Scene::objectCount() const {
  size_t n = 0;
  for (auto& o : objects_)
    if (o && !o->IsDestroyRequested()) ++n;
  return n;
}

void WorldAccess::AddToScene(Scene& s, std::unique_ptr<GameObject> go) {
  GameObject* raw = go.get();
  raw->scene_ = &s;
  raw->slot_ = s.objects_.size();
  s.objects_.push_back(std::move(go));
}

GameObject* World::NewObject(const std::string& name, Scene& scene, GameObject* parent) {
  ++GameObject::hierarchySerial_;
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

void World::Attach(GameObject* go, Component* c) {
  ++GameObject::hierarchySerial_;
  c->gameObject_ = go;
  if (auto* t = dynamic_cast<Transform*>(c); t && go->transform_ && t != go->transform_) {
    // A Transform subtype replaces the plain transform in place.
    Transform* old = go->transform_;
    t->localPosition_ = old->localPosition_;
    t->localRotation_ = old->localRotation_;
    t->localScale_ = old->localScale_;
    t->parent_ = old->parent_;
    t->children_ = old->children_;
    for (Transform* ch : t->children_) ch->parent_ = t;
    if (old->parent_) std::replace(old->parent_->children_.begin(), old->parent_->children_.end(), old, t);
    go->transform_ = t;
    auto& comps = go->components_;
    auto itNew = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == t; });
    auto itOld = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == old; });
    std::unique_ptr<Component> keep = std::move(*itNew);
    comps.erase(itNew);
    itOld = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == old; });
    old->children_.clear();
    old->parent_ = nullptr;
    *itOld = std::move(keep);  // frees the old transform
    t->Touch();                // derived transforms derive their own values from the copied pose
    return;
  }
  if (Runs(go) && go->activeInHierarchy_) {
    Ref<Component> rc(c);
    WorldAccess::Awake(c);
    if (rc && go->activeInHierarchy_) WorldAccess::Enable(c);
  }
}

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
  index = std::clamp(index, 0, int(r.size()));
  r.insert(r.begin() + index, go);
}

void WorldAccess::MoveObjects(GameObject* root, Scene& to) {
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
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
  std::erase(root->scene_->roots_, root);
  WorldAccess::MoveObjects(root, scene);
  scene.roots_.push_back(root);
}

void World::Reparent(GameObject* go, GameObject* newParent) {
  ++GameObject::hierarchySerial_;
  Transform* t = go->transform_;
  if (t->parent_) t->parent_->DetachChild(t);
  else std::erase(go->scene_->roots_, go);
  if (newParent && newParent->scene_ != go->scene_) WorldAccess::MoveObjects(go, *newParent->scene_);
  if (newParent) newParent->transform_->AttachChild(t);
  else go->scene_->roots_.push_back(go);
  t->OnParentChanged();
  std::vector<GameObject*> changed;
  WorldAccess::RefreshActive(go, changed);
  WorldAccess::ApplyActivationChange(changed);
}

void World::SetActive(GameObject* go, bool active) {
  if (go->activeSelf_ == active) return;
  ++GameObject::hierarchySerial_;
  go->activeSelf_ = active;
  std::vector<GameObject*> changed;
  WorldAccess::RefreshActive(go, changed);
  WorldAccess::ApplyActivationChange(changed);
}

void World::SetEnabled(Component* c, bool enabled) {
  ++GameObject::hierarchySerial_;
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

void World::SetBuilding(bool b) { g_building += b ? 1 : -1; if (g_building < 0) g_building = 0; }
bool World::IsBuilding() { return g_building > 0; }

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
  if (go->destroyRequested_) return;
  go->destroyRequested_ = true;
  W().destroyObjects.emplace_back(go);
}

void World::QueueDestroy(Component* c) {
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
  ++GameObject::hierarchySerial_;
  if (go && Runs(go)) {
    WorldAccess::Disable(c);
    if (rc) WorldAccess::Destroyed(c);
  }
  if (!rc || !go) return;
  for (auto& p : go->components_)
    if (p.get() == c) {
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
  if (!all.empty()) ++GameObject::hierarchySerial_;
  std::vector<Ref<GameObject>> refs(all.begin(), all.end());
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
    if (t->parent_ && !t->parent_->gameObject_->dying_) t->parent_->DetachChild(t);
    if (!t->parent_) rootsChanged[g->scene_] = true;
  }
  for (auto& [scene, _] : rootsChanged) std::erase_if(scene->roots_, [](GameObject* g) { return g->dying_; });
  // Free children before parents so no freed transform is ever walked.
  for (auto it = alive.rbegin(); it != alive.rend(); ++it) {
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
  s.callSerial_ = ~0ull;  // slots move
  size_t w = 0;
  for (size_t r = 0; r < s.objects_.size(); ++r) {
    if (!s.objects_[r]) continue;
    if (w != r) s.objects_[w] = std::move(s.objects_[r]);
    s.objects_[w]->slot_ = w;
    ++w;
  }
  s.objects_.resize(w);
}

void World::EndOfFrame() {
  WorldState& w = W();
  for (int round = 0; round < 8 && (!w.destroyObjects.empty() || !w.destroyComponents.empty()); ++round) {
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
  WorldAccess::CompactScene(*w.templates);

  if (w.pending) {
    SceneEntry load = *w.pending;
    w.pending.reset();
    std::vector<GameObject*> roots = w.active->roots_;
    WorldAccess::DestroyTrees(roots);
    auto fresh = std::make_unique<Scene>();
    fresh->name = load.name;
    fresh->buildIndex = load.index;
    fresh->path = load.path;
    std::unique_ptr<Scene> old = std::move(w.active);
    w.active = std::move(fresh);
    old.reset();
    bool ok = w.builder ? w.builder(*w.active, load.path) : false;
    if (!ok) Debug::LogError("SCENE: could not build scene '" + load.name + "' from " + load.path);
    auto listeners = w.loadedListeners;
    for (auto& [id, fn] : listeners) SafeCall(nullptr, [&] { fn(*w.active); });
  }
}

// ---- frame passes ----------------------------------------------------------

uint8_t WorldAccess::FrameCallsOf(GameObject* go) {
  if (!go->frameCalls_) {
    uint8_t calls = Component::CALLS_KNOWN;
    for (auto& c : go->components())
      if (c) {
        if (!c->frameCalls_) c->frameCalls_ = c->FrameCalls();
        calls |= c->frameCalls_;
      }
    go->frameCalls_ = calls;
  }
  return go->frameCalls_;
}

void WorldAccess::RunPass(Scene& s, Pass pass) {
  // Most objects (a soft piece's joints, plain UI) have nothing to call: the
  // passes walk only the slots of those that do, listed again whenever the
  // hierarchy changed (every way of adding, enabling or activating a
  // component changes it) or the slots moved.
  if (s.callSerial_ != GameObject::hierarchySerial()) {
    s.callSerial_ = GameObject::hierarchySerial();
    s.callSlots_.clear();
    constexpr uint8_t ANY = Component::CALLS_FIXED | Component::CALLS_UPDATE | Component::CALLS_LATE;
    for (size_t i = 0; i < s.objects_.size(); ++i) {
      GameObject* go = s.objects_[i].get();
      if (!go || go->dying_ || !go->activeInHierarchy()) continue;
      if (go->needsStart_ || (FrameCallsOf(go) & ANY)) s.callSlots_.push_back(i);
    }
  }
  const size_t count = s.callSlots_.size();
  for (size_t k = 0; k < count && k < s.callSlots_.size(); ++k) {
    const size_t i = s.callSlots_[k];
    if (i >= s.objects_.size()) break;
    GameObject* go = s.objects_[i].get();
    if (!go || go->dying_ || !go->activeInHierarchy()) continue;
    if (pass == Pass::Start) {
      if (!go->needsStart_) continue;
      go->needsStart_ = false;
    } else {
      uint8_t want = pass == Pass::Fixed    ? Component::CALLS_FIXED
                     : pass == Pass::Update ? Component::CALLS_UPDATE
                                            : Component::CALLS_LATE;
      if (!(FrameCallsOf(go) & want)) continue;
    }
    size_t m = go->components().size();
    for (size_t j = 0; j < m; ++j) {
      Component* c = go->components()[j].get();
      if (!c) continue;
      if (!c->enabledCalled_) continue;
      if (pass == Pass::Start) {
        if (!c->started_) {
          c->started_ = true;
          SafeCall(go, [&] { c->Start(); });
        }
      } else if (c->started_) {
        // FrameCallsOf above filled every component's mask.
        if (pass == Pass::Fixed) {
          if (!(c->frameCalls_ & Component::CALLS_FIXED)) continue;
          SafeCall(go, [&] { c->FixedUpdate(); });
        } else if (pass == Pass::Update) {
          if (!(c->frameCalls_ & Component::CALLS_UPDATE)) continue;
          SafeCall(go, [&] { c->Update(); });
        } else {
          if (!(c->frameCalls_ & Component::CALLS_LATE)) continue;
          SafeCall(go, [&] { c->LateUpdate(); });
        }
      }
      if (i >= s.objects_.size() || s.objects_[i].get() != go || !go->activeInHierarchy()) break;
    }
  }
}

void World::FixedUpdatePass() {
  WorldAccess::RunPass(*W().persistent, WorldAccess::Pass::Fixed);
  WorldAccess::RunPass(*W().active, WorldAccess::Pass::Fixed);
}

void World::StartAndUpdatePass() {
  WorldAccess::RunPass(*W().persistent, WorldAccess::Pass::Start);
  WorldAccess::RunPass(*W().active, WorldAccess::Pass::Start);
  WorldAccess::RunPass(*W().persistent, WorldAccess::Pass::Update);
  WorldAccess::RunPass(*W().active, WorldAccess::Pass::Update);
}

void World::LateUpdatePass() {
  WorldAccess::RunPass(*W().persistent, WorldAccess::Pass::Late);
  WorldAccess::RunPass(*W().active, WorldAccess::Pass::Late);
}

void World::ForEachObject(const std::function<void(GameObject*)>& fn) {
  for (Scene* s : {W().active.get(), W().persistent.get()}) {
    size_t n = s->objects_.size();
    for (size_t i = 0; i < n && i < s->objects_.size(); ++i)
      if (GameObject* g = s->objects_[i].get(); g && !g->dying_) fn(g);
  }
}

void World::ForEachComponent(const std::function<void(Component*)>& fn) {
  ForEachObject([&](GameObject* g) {
    for (size_t j = 0; j < g->components_.size(); ++j)
      if (Component* c = g->components_[j].get()) fn(c);
  });
}

void World::Reset() {
  WorldState& w = W();
  w.pending.reset();
  WorldAccess::DestroyTrees(std::vector<GameObject*>(w.active->roots_));
  WorldAccess::DestroyTrees(std::vector<GameObject*>(w.persistent->roots_));
  w.destroyObjects.clear();
  w.destroyComponents.clear();
  w.dirtyComponentLists.clear();
  Routines::Clear();
  w.active = std::make_unique<Scene>();
  w.active->name = "Untitled";
  w.persistent = std::make_unique<Scene>();
  w.persistent->name = "DontDestroyOnLoad";
}

void World::RequestLoad(const std::string& name, int buildIndex, const std::string& path) {
  W().pending = SceneEntry{buildIndex, name, path};
}

// ---- instantiation ---------------------------------------------------------

GameObject* WorldAccess::CloneTree(const GameObject* src, Scene& scene, std::map<const Object*, Object*>& map,
                                   std::vector<std::pair<Component*, Component*>>& pairs) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(src->name));
  GameObject* go = owned.get();
  ++GameObject::hierarchySerial_;
  go->tag = src->tag;
  go->layer_ = src->layer_;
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
    if (c.get() == src->transform_) go->transform_ = static_cast<Transform*>(copy.get());
    go->components_.push_back(std::move(copy));
  }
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
  copy->name = original->name + "(Clone)";
  Transform* t = copy->transform();
  Transform* ot = original->transform();
  World::Reparent(copy, parent ? parent->gameObject() : nullptr);
  if (parent) {
    if (worldPositionStays) {
      t->SetPosition(ot->position());
      t->SetRotation(ot->rotation());
    }
  } else {
    if (worldPositionStays) {
      t->SetLocalPosition(ot->position());
      t->SetLocalRotation(ot->rotation());
      t->SetLocalScale(ot->lossyScale());
    }
  }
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

// ---- SceneManager ----------------------------------------------------------

void SceneManager::RegisterScene(int buildIndex, const std::string& name, const std::string& path) {
  auto& r = W().registry;
  std::erase_if(r, [&](const SceneEntry& e) { return e.index == buildIndex || e.name == name; });
  r.push_back({buildIndex, name, path});
}
void SceneManager::ClearRegistry() { W().registry.clear(); }
int SceneManager::sceneCountInBuildSettings() { return int(W().registry.size()); }

bool SceneManager::LoadScene(int buildIndex) {
  for (auto& e : W().registry)
    if (e.index == buildIndex) {
      World::RequestLoad(e.name, e.index, e.path);
      return true;
    }
  Debug::LogError("SCENE: no scene with build index " + std::to_string(buildIndex));
  return false;
}

bool SceneManager::LoadScene(const std::string& name) {
  for (auto& e : W().registry)
    if (e.name == name) {
      World::RequestLoad(e.name, e.index, e.path);
      return true;
    }
  Debug::LogError("SCENE: no scene named '" + name + "'");
  return false;
}

Scene& SceneManager::GetActiveScene() { return World::ActiveScene(); }
Scene& SceneManager::DontDestroyOnLoadScene() { return World::PersistentScene(); }
void SceneManager::SetSceneBuilder(SceneBuilder b) { W().builder = std::move(b); }
int SceneManager::AddSceneLoadedListener(std::function<void(Scene&)> fn) {
  int id = W().nextListener++;
  W().loadedListeners[id] = std::move(fn);
  return id;
}
void SceneManager::RemoveSceneLoadedListener(int id) { W().loadedListeners.erase(id); }

}  // namespace engine
