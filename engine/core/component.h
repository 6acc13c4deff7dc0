// Component: behaviour attached to a GameObject.
//
// Lifecycle, the one place it is written down:
//   Awake      once, when the component's object is first active in the
//              hierarchy (at AddComponent, at instantiation, at scene load,
//              or at the first activation), before any OnEnable of it.
//   OnEnable   each time the component becomes enabled on an active object.
//   Start      once, before the component's first Update: at the start of
//              the update phase of the first frame in which it is enabled.
//   FixedUpdate  once per fixed physics step, after the step's contact events.
//   Update     once per frame.
//   LateUpdate once per frame, after every Update and after routines.
//   OnDisable  each time it stops being enabled and active (deactivation,
//              disabling, destruction); its routines stop here.
//   OnDestroy  once, when it is destroyed, if Awake had run.
// Within a tree, parents are woken before their children and objects in
// creation order. An exception thrown from any of these is caught by the
// engine, logged with the object's name, and the frame goes on.
//
// Every concrete component class starts with DROVIK_COMPONENT(ClassName),
// which gives it its type name, creation of a fresh copy and field visiting.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/core/debug.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collision2D;

class Component : public Object {
public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& tag() const;
  bool CompareTag(const std::string& t) const;

  // Enabled flag (behaviours). Disabling calls OnDisable and stops routines.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Routines (see engine/core/routine.h).
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(Coroutine c);
  void StopAllCoroutines();

  // Messages sent by name (GameObject::SendMessage), as native SDKs call in.
  void RegisterMessage(const std::string& method, std::function<void(const std::string&)> handler);

  virtual const char* TypeName() const = 0;
  // A new, default-constructed component of the same type (Instantiate then
  // copies the fields into it, see engine/core/fields.h).
  virtual std::unique_ptr<Component> NewOfSameType() const = 0;
  // Which of FixedUpdate, Update and LateUpdate the type overrides (CALLS_*
  // bits): the frame loop calls only those. Types declared with
  // DROVIK_COMPONENT answer this themselves; others get every call.
  static constexpr uint8_t CALLS_FIXED = 1, CALLS_UPDATE = 2, CALLS_LATE = 4, CALLS_KNOWN = 0x80;
  // One address per component type (DROVIK_COMPONENT): lets lookups of a
  // final type compare addresses instead of running dynamic_cast.
  virtual const void* TypeTag() const { return nullptr; }
  virtual uint8_t FrameCalls() const { return CALLS_FIXED | CALLS_UPDATE | CALLS_LATE | CALLS_KNOWN; }
  // Walks the type's Fields (the one list of its data) with a visitor.
  virtual void VisitFields(FieldVisitor&) {}

  // Contact-begin event from the physics layer, on every component of both objects.
  virtual void OnCollisionEnter2D(const Collision2D&) {}

protected:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

private:
  friend class GameObject;
  friend class World;
  friend struct WorldAccess;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  uint8_t frameCalls_ = 0;      // FrameCalls(), asked once
  std::map<std::string, std::function<void(const std::string&)>> messages_;
};

// Calls f, logging any exception with the context object's name. Returns
// false when f threw. Every call from the engine into game code goes through it.
template <class F>
bool SafeCall(const Object* context, F&& f) noexcept {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    Debug::LogException(e, context);
  } catch (...) {
    Debug::LogException(std::current_exception(), context);
  }
  return false;
}

namespace detail {
template <class T>
void VisitFieldsIfAny(T& t, FieldVisitor& v) {
  if constexpr (requires { t.Fields(v); }) t.Fields(v);
}

// Whether components of one type (by TypeTag) are T: asked of dynamic_cast
// once per type, remembered after.
template <class T>
bool IsA(const Component* c, const void* tag) {
  static std::unordered_map<const void*, bool> known;
  auto it = known.find(tag);
  if (it == known.end()) it = known.emplace(tag, dynamic_cast<const T*>(c) != nullptr).first;
  return it->second;
}
}  // namespace detail

// The component as a T, or null: an address comparison for final types;
// for other component types, dynamic_cast's answer for the component's type
// is remembered (lookups of base types such as Graphic or Collider2D run
// every frame); interfaces that are not components go to dynamic_cast.
template <class T>
T* ComponentCast(Component* c) {
  if (!c) return nullptr;
  if constexpr (std::is_final_v<T>) {
    return c->TypeTag() == T::StaticTypeTag() ? static_cast<T*>(c) : nullptr;
  } else if constexpr (std::is_base_of_v<Component, T>) {
    const void* tag = c->TypeTag();
    if (!tag) return dynamic_cast<T*>(c);
    return detail::IsA<T>(c, tag) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

}  // namespace engine

#define DROVIK_COMPONENT(Type)                                                                          \
public:                                                                                                 \
  static constexpr const char* kTypeName = #Type;                                                       \
  const char* TypeName() const override { return #Type; }                                               \
  std::unique_ptr<::engine::Component> NewOfSameType() const override { return std::make_unique<Type>(); } \
  void VisitFields(::engine::FieldVisitor& v) override { ::engine::detail::VisitFieldsIfAny(*this, v); }    \
  static const void* StaticTypeTag() {                                                                  \
    static const char tag = 0;                                                                          \
    return &tag;                                                                                        \
  }                                                                                                     \
  const void* TypeTag() const override { return StaticTypeTag(); }                                      \
  uint8_t FrameCalls() const override {                                                                 \
    using Base = void (::engine::Component::*)();                                                       \
    return uint8_t(::engine::Component::CALLS_KNOWN |                                                   \
                   (std::is_same_v<decltype(&Type::FixedUpdate), Base> ? 0 : CALLS_FIXED) |             \
                   (std::is_same_v<decltype(&Type::Update), Base> ? 0 : CALLS_UPDATE) |                 \
                   (std::is_same_v<decltype(&Type::LateUpdate), Base> ? 0 : CALLS_LATE));               \
  }                                                                                                     \
                                                                                                        \
public:
