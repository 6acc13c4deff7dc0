// Object: the base of everything that lives in a scene (game objects and
// components). Ref<T>: the weak reference everyone but the owner holds.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared between an object and every Ref to it; cleared when the object dies.
struct ObjectHandle {
  Object* ptr = nullptr;
};
}  // namespace detail

class Object {
public:
  std::string name;

  virtual ~Object();
  int GetInstanceID() const { return instanceId_; }
  // True once Destroy was requested; the object stays readable until the end of the frame.
  bool IsDestroyRequested() const { return destroyRequested_; }
  const std::shared_ptr<detail::ObjectHandle>& Handle() const { return handle_; }

protected:
  Object();
  explicit Object(std::string n);
  // Objects are not copied: Instantiate makes a new object and copies fields.
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

private:
  friend class World;
  friend class GameObject;
  friend class Component;
  friend struct WorldAccess;
  std::shared_ptr<detail::ObjectHandle> handle_;
  int instanceId_;
  bool destroyRequested_ = false;
};

// A weak reference to an object. Reads as empty once the object is destroyed
// (freed at the end of the frame of Destroy, or at once by DestroyImmediate).
template <class T>
class Ref {
public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : handle_(p ? static_cast<const Object*>(p)->Handle() : nullptr), ptr_(p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : handle_(o.RawHandle()), ptr_(o.RawPtr()) {}

  T* get() const { return (handle_ && handle_->ptr) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }
  void reset() { handle_.reset(); ptr_ = nullptr; }

  template <class U>
  Ref<U> As() const { return Ref<U>(dynamic_cast<U*>(get())); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

  // Internal: used by conversions and reference remapping.
  const std::shared_ptr<detail::ObjectHandle>& RawHandle() const { return handle_; }
  T* RawPtr() const { return ptr_; }

private:
  std::shared_ptr<detail::ObjectHandle> handle_;
  T* ptr_ = nullptr;
};

// Marks a type as a Ref for generic field code.
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using type = T; };

}  // namespace engine
