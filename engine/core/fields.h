// Component fields: one `Fields` template per type lists its data,
//
//   template <class V> void Fields(V& v) { v("speed", speed); v("target", target); }
//
// and is the only such list: loading from prefab and scene files
// (engine/assets/field_loader.h), copying a tree (Instantiate) and remapping
// the copy's references all walk it. `V` is a FieldVisitor; each call hands
// the visitor the field's address and a description of its type
// (FieldType), so no file format reaches a component header.
//
// Field types known to every visitor: bool, integers, floats, enums,
// std::string, Vector2, Vector3, Color, Rect, Ref<T>, std::vector and
// std::map<std::string, T> of those, and structs with their own Fields.
// Any other copyable type is copied as a whole; it is read from a file only
// if FieldCodec<T> gives a Read (defined in a .cpp, next to the type), which
// also takes over reading of a known type (an enum with a range, say).
// Enums read from names as well as numbers when DROVIK_ENUM_NAMES lists them.
//
// A field that refers to an object or component (Ref<T>) is written in a
// file as a path relative to the prefab root ("Canvas/Title"; "" is the
// root); in a scene file the first path segment names a root object. It is
// resolved after the whole tree is built. When a tree is copied, a reference
// into the original tree is pointed at the matching object of the copy.
//
// Members that are not data (caches, handles into other systems,
// registrations) are simply left out of Fields: a copy is default-constructed
// and gets only the fields, so they start as a new object's would.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class GameObject;
class Component;
class Scene;
class FieldVisitor;
class FieldSource;  // a value in a file being loaded (engine/assets/field_loader.h)

// State of one prefab or scene load: where we are (for messages), the
// references waiting for the tree to be complete, and the errors so far.
struct LoadContext {
  std::string file;
  GameObject* root = nullptr;  // prefab root; null in a scene file
  Scene* scene = nullptr;      // the scene whose roots scene-file paths start from
  std::vector<std::function<void(LoadContext&)>> pendingRefs;
  std::vector<std::string> errors;

  void Fail(const std::string& jsonPath, const std::string& what);
  bool ok() const { return errors.empty(); }
  // Finds the object at a reference path, or null.
  GameObject* ResolvePath(const std::string& path) const;
};

// Names of an enum's values in files.
template <class E>
struct FieldEnumName {
  E value;
  const char* name;
};
// DROVIK_ENUM_NAMES(Kind, {Kind::A, "A"}, {Kind::B, "B"}) next to the enum.
#define DROVIK_ENUM_NAMES(Enum, ...)                                                 \
  inline std::span<const ::engine::FieldEnumName<Enum>> FieldEnumNames(Enum) {       \
    static constexpr ::engine::FieldEnumName<Enum> names[] = {__VA_ARGS__};          \
    return names;                                                                    \
  }

// Reading of a field type the loader does not know: specialise with
//   static void Read(const FieldSource&, T&, LoadContext&, const std::string& path);
// declared here and defined in a .cpp that includes engine/assets/field_loader.h.
template <class T, class Enable = void>
struct FieldCodec {};

enum class FieldKind : uint8_t { Bool, Int, Float, String, Enum, Vector2, Vector3, Color, Rect, Ref, List, Map, Struct, Other };

using FieldReadFn = void (*)(const FieldSource&, void*, LoadContext&, const std::string&);

// What a visitor needs to know about a field's type, without knowing the type.
struct FieldType {
  FieldKind kind = FieldKind::Other;
  bool holdsRefs = false;                      // a Ref somewhere inside (copies remap it)
  void (*assign)(void* dst, const void* src) = nullptr;
  void (*setInt)(void*, long long) = nullptr;  // Int, Enum
  long long intMin = 0, intMax = 0;            // Int, Enum: what the field (or the enum's type) holds
  void (*setFloat)(void*, double) = nullptr;   // Float
  double floatMax = 0;                         // Float: the largest finite value
  bool (*setEnumName)(void*, std::string_view) = nullptr;  // Enum with names; false for an unknown name
  // Ref
  bool refToObject = false;                    // Ref<GameObject>
  Object* (*refGet)(const void*) = nullptr;
  bool (*refSet)(void*, Object*) = nullptr;    // false when the object is not of the field's type
  // List and Map
  const FieldType* elem = nullptr;
  size_t (*listSize)(const void*) = nullptr;
  void (*listResize)(void*, size_t) = nullptr;
  void* (*listAt)(void*, size_t) = nullptr;
  void* (*mapSlot)(void*, const std::string&) = nullptr;  // finds or adds a key
  void (*mapEach)(void*, void (*fn)(void* user, void* value), void* user) = nullptr;
  // Struct
  void (*visit)(void*, FieldVisitor&) = nullptr;
  // Reading through FieldCodec<T>, when the type has one (any kind)
  FieldReadFn read = nullptr;
};

template <class T>
struct FieldTypeOf;

template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) { t.Fields(v); };

// The visitor every Fields template is called with.
class FieldVisitor {
public:
  virtual ~FieldVisitor() = default;

  template <class T>
  void operator()(const char* name, T& field) {
    Visit(name, &field, FieldTypeOf<std::remove_cv_t<T>>::value);
  }

  virtual void Visit(const char* name, void* field, const FieldType& type) = 0;
  // True while fields are read from a file, and then whether it gives `name`.
  virtual bool Loading() const { return false; }
  virtual bool Has(const char* /*name*/) const { return false; }
  // True while fields are copied from another object of the same type.
  virtual bool Copying() const { return false; }
};

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using elem = T; };
template <class T> struct IsStringMap : std::false_type {};
template <class T> struct IsStringMap<std::map<std::string, T>> : std::true_type { using elem = T; };

// Finds the component of a type on an object; used by reference resolution.
Component* FindComponent(GameObject* go, bool (*matches)(Component*));

template <class T>
constexpr FieldType MakeFieldType() {
  FieldType t;
  t.assign = +[](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
  if constexpr (std::is_same_v<T, bool>) {
    t.kind = FieldKind::Bool;
  } else if constexpr (std::is_integral_v<T>) {
    t.kind = FieldKind::Int;
    t.setInt = +[](void* p, long long v) { *static_cast<T*>(p) = static_cast<T>(v); };
    t.intMin = static_cast<long long>(std::numeric_limits<T>::min());
    t.intMax = static_cast<long long>(std::min<unsigned long long>(std::numeric_limits<T>::max(), LLONG_MAX));
  } else if constexpr (std::is_floating_point_v<T>) {
    t.kind = FieldKind::Float;
    t.setFloat = +[](void* p, double v) { *static_cast<T*>(p) = static_cast<T>(v); };
    t.floatMax = double(std::numeric_limits<T>::max());
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    t.kind = FieldKind::Enum;
    t.setInt = +[](void* p, long long v) { *static_cast<T*>(p) = static_cast<T>(v); };
    t.intMin = static_cast<long long>(std::numeric_limits<U>::min());
    t.intMax = static_cast<long long>(std::min<unsigned long long>(std::numeric_limits<U>::max(), LLONG_MAX));
    if constexpr (requires { FieldEnumNames(T{}); })
      t.setEnumName = +[](void* p, std::string_view name) {
        for (const auto& n : FieldEnumNames(T{}))
          if (name == n.name) {
            *static_cast<T*>(p) = n.value;
            return true;
          }
        return false;
      };
  } else if constexpr (std::is_same_v<T, std::string>) {
    t.kind = FieldKind::String;
  } else if constexpr (std::is_same_v<T, Vector2>) {
    t.kind = FieldKind::Vector2;
  } else if constexpr (std::is_same_v<T, Vector3>) {
    t.kind = FieldKind::Vector3;
  } else if constexpr (std::is_same_v<T, Color>) {
    t.kind = FieldKind::Color;
  } else if constexpr (std::is_same_v<T, Rect>) {
    t.kind = FieldKind::Rect;
  } else if constexpr (IsRef<T>::value) {
    using U = typename IsRef<T>::type;
    t.kind = FieldKind::Ref;
    t.holdsRefs = true;
    t.refToObject = std::is_same_v<U, GameObject>;
    t.refGet = +[](const void* p) -> Object* { return static_cast<const T*>(p)->get(); };
    t.refSet = +[](void* p, Object* o) {
      U* u = dynamic_cast<U*>(o);
      if (o && !u) return false;
      *static_cast<T*>(p) = T(u);
      return true;
    };
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::elem;
    t.kind = FieldKind::List;
    t.elem = &FieldTypeOf<E>::value;
    t.holdsRefs = FieldTypeOf<E>::value.holdsRefs;
    t.listSize = +[](const void* p) { return static_cast<const T*>(p)->size(); };
    t.listResize = +[](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
    t.listAt = +[](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
  } else if constexpr (IsStringMap<T>::value) {
    using E = typename IsStringMap<T>::elem;
    t.kind = FieldKind::Map;
    t.elem = &FieldTypeOf<E>::value;
    t.holdsRefs = FieldTypeOf<E>::value.holdsRefs;
    t.mapSlot = +[](void* p, const std::string& k) -> void* { return &(*static_cast<T*>(p))[k]; };
    t.mapEach = +[](void* p, void (*fn)(void*, void*), void* user) {
      for (auto& [k, v] : *static_cast<T*>(p)) fn(user, &v);
    };
  } else if constexpr (HasFields<T>) {
    t.kind = FieldKind::Struct;
    t.holdsRefs = true;  // not known without walking; copies walk it
    t.visit = +[](void* p, FieldVisitor& v) { static_cast<T*>(p)->Fields(v); };
  } else {
    t.kind = FieldKind::Other;
  }
  if constexpr (requires { &FieldCodec<T>::Read; })
    t.read = +[](const FieldSource& s, void* p, LoadContext& ctx, const std::string& path) {
      FieldCodec<T>::Read(s, *static_cast<T*>(p), ctx, path);
    };
  return t;
}
}  // namespace detail

template <class T>
struct FieldTypeOf {
  static constexpr FieldType value = detail::MakeFieldType<T>();
};

// Copies every field of `from` into `to`, a fresh object of the same type,
// pointing references found in `map` (original -> copy) at the copies.
void CopyFields(Component& from, Component& to, const std::map<const Object*, Object*>& map);

}  // namespace engine
