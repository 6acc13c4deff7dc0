// GameObject: a named node of a scene that owns its components. The scene
// owns the object; everyone else holds Ref<GameObject>.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
public:
  // Creates an active object under `parent`, or at the root of the active
  // scene. The returned pointer is owned by the scene.
  static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);
  ~GameObject() override;

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  std::string tag = "Untagged";
  // Rendering and physics layer (physics knows 0..15). A change is noted in
  // the scene's change journal; physics takes it over at the next step.
  int layer() const { return layer_; }
  void SetLayer(int layer);
  bool CompareTag(const std::string& t) const { return tag == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Adds a component; on an active object it is woken (Awake, OnEnable) at
  // once. Adding a Transform subtype (RectTransform) replaces the transform.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponentPtr(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponentPtr(std::unique_ptr<Component> c);

  template <class T>
  T* GetComponent() const {
    if constexpr (std::is_same_v<T, Transform>) return transform_;
    for (auto& c : components_)
      if (c)
        if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (c)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    return out;
  }
  // Self first, then descendants depth first in child order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* ch : transform_->children())
      if (T* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // Self first, then the parents upwards.
  template <class T>
  T* GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the handlers registered under `method` on every component.
  // Returns false (with a warning) when no component has one.
  bool SendMessage(const std::string& method, const std::string& argument = "");

  // Lookups over the loaded scenes (active objects only). A name with '/'
  // is a path from a root object.
  static GameObject* Find(const std::string& nameOrPath);
  static GameObject* FindWithTag(const std::string& tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

private:
  friend class World;
  friend struct WorldAccess;
  friend class Transform;
  explicit GameObject(std::string name);
  GameObject(const GameObject&) = delete;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (c)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    for (Transform* ch : transform_->children()) ch->gameObject()->CollectInChildren<T>(out, includeInactive);
  }

  int layer_ = 0;
  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool componentsDirty_ = false;
  bool dying_ = false;       // being destroyed: callbacks done, memory soon freed
  bool needsStart_ = false;  // a component was enabled and may not have started yet
  uint8_t frameCalls_ = 0;   // OR of the components' FrameCalls(); 0 until asked after a change
  size_t slot_ = 0;          // index in the scene's object list
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return gameObject_->GetComponentInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

// Destroys an object (with its children) or a component at the end of the frame.
void Destroy(Object* obj);
// Destroys at once. Prefer Destroy inside game code.
void DestroyImmediate(Object* obj);

// Deep copy of an object tree with its components and their fields;
// references inside the tree point into the copy. The copy's root is named
// "<name>(Clone)". With worldPositionStays the copy keeps the original's world
// pose; otherwise its local pose is the original's, under `parent`.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, Vector3 position, float rotation, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* component, Transform* parent = nullptr, bool worldPositionStays = false) {
  if constexpr (std::is_same_v<T, GameObject>) {
    return Instantiate(static_cast<const GameObject*>(component), parent, worldPositionStays);
  } else {
    if (!component) return nullptr;
    const GameObject* src = component->gameObject();
    int index = 0;
    for (auto& c : src->components()) {
      if (c.get() == component) break;
      if (c) ++index;
    }
    GameObject* copy = Instantiate(src, parent, worldPositionStays);
    if (!copy) return nullptr;
    int i = 0;
    for (auto& c : copy->components())
      if (c && i++ == index) return dynamic_cast<T*>(c.get());
    return nullptr;
  }
}

// Keeps an object (its root) alive across scene loads.
void DontDestroyOnLoad(GameObject* go);

namespace detail {
void ForEachLiveComponent(const std::function<void(Component*)>& fn);
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  T* found = nullptr;
  detail::ForEachLiveComponent([&](Component* c) {
    if (found) return;
    if (!includeInactive && !c->isActiveAndEnabled()) return;
    if (auto* t = dynamic_cast<T*>(c)) found = t;
  });
  return found;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  detail::ForEachLiveComponent([&](Component* c) {
    if (!includeInactive && !c->isActiveAndEnabled()) return;
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  });
  return out;
}

}  // namespace engine
