// Component fields: one `Fields` template per type lists its saved fields,
//
//   template <class V> void Fields(V& v) { v("speed", speed); v("target", target); }
//
// and serves two visitors: FieldLoader fills the fields from prefab or scene
// JSON, RefVisitor remaps object references when a tree is copied.
// A field that refers to an object or component (Ref<T>) is written in JSON
// as a path relative to the prefab root ("Canvas/Title"; "" is the root); in
// a scene file the first path segment names a root object. It is resolved
// after the whole tree is built.
#pragma once
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class GameObject;
class Component;
class Scene;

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

template <class T, class Enable = void>
struct FieldIO;

class FieldLoader {
public:
  FieldLoader(const nlohmann::json& j, LoadContext& ctx, std::string path)
      : json_(j), ctx_(ctx), path_(std::move(path)) {}

  template <class T>
  void operator()(const char* name, T& field) {
    if (!json_.is_object()) return;
    auto it = json_.find(name);
    if (it == json_.end()) return;
    std::string p = path_ + "." + name;
    try {
      FieldIO<T>::Read(*it, field, ctx_, p);
    } catch (const std::exception& e) {
      ctx_.Fail(p, e.what());
    }
  }

  const nlohmann::json& json() const { return json_; }
  LoadContext& context() { return ctx_; }
  const std::string& path() const { return path_; }

private:
  const nlohmann::json& json_;
  LoadContext& ctx_;
  std::string path_;
};

template <class T>
concept HasFields = requires(T& t, FieldLoader& l) { t.Fields(l); };

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using elem = T; };
template <class T> struct IsStringMap : std::false_type {};
template <class T> struct IsStringMap<std::map<std::string, T>> : std::true_type { using elem = T; };

// Finds the component of a type on an object; used by reference resolution.
Component* FindComponent(GameObject* go, bool (*matches)(Component*));

// Whole numbers that fit the field (a float with a whole value counts);
// anything else throws std::invalid_argument, never converts out of range.
template <class I>
I ReadInteger(const nlohmann::json& j) {
  if (j.is_number_unsigned()) {
    auto u = j.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(std::numeric_limits<I>::max()))
      throw std::invalid_argument("number " + std::to_string(u) + " is too large for the field");
    return static_cast<I>(u);
  }
  if (j.is_number_integer()) {
    auto n = j.get<long long>();
    if (n < 0 && !std::is_signed_v<I>) throw std::invalid_argument("expected a number of 0 or more");
    if (std::is_signed_v<I> && (n < static_cast<long long>(std::numeric_limits<I>::min()) ||
                                n > static_cast<long long>(std::numeric_limits<I>::max())))
      throw std::invalid_argument("number " + std::to_string(n) + " is out of the field's range");
    return static_cast<I>(n);
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // The bounds are exact powers of two, so the comparisons are exact.
    double lo = std::is_signed_v<I> ? -std::ldexp(1.0, std::numeric_limits<I>::digits) : 0.0;
    double hi = std::ldexp(1.0, std::numeric_limits<I>::digits);
    if (!(d >= lo && d < hi) || d != std::trunc(d))
      throw std::invalid_argument("expected a whole number in the field's range");
    return static_cast<I>(d);
  }
  throw std::invalid_argument("expected a whole number");
}

// Numbers past the field's range become an infinity of their sign (a plain
// conversion would be undefined); the component's checks refuse those.
template <class F>
F ReadFloating(const nlohmann::json& j) {
  if (!j.is_number()) throw std::invalid_argument("expected a number");
  double d = j.get<double>();
  const double max = double(std::numeric_limits<F>::max());
  if (d > max) return std::numeric_limits<F>::infinity();
  if (d < -max) return -std::numeric_limits<F>::infinity();
  return static_cast<F>(d);
}
}  // namespace detail

// Default reading: a type with Fields is read as a JSON object; vectors and
// string maps element by element; everything else through nlohmann::json.
template <class T, class Enable>
struct FieldIO {
  static void Read(const nlohmann::json& j, T& v, LoadContext& ctx, const std::string& path) {
    if constexpr (HasFields<T>) {
      FieldLoader sub(j, ctx, path);
      v.Fields(sub);
    } else if constexpr (detail::IsVector<T>::value) {
      using E = typename detail::IsVector<T>::elem;
      if (!j.is_array()) throw std::invalid_argument("expected an array");
      T out;
      out.resize(j.size());
      for (size_t i = 0; i < j.size(); ++i)
        FieldIO<E>::Read(j[i], out[i], ctx, path + "[" + std::to_string(i) + "]");
      v = std::move(out);
    } else if constexpr (detail::IsStringMap<T>::value) {
      using E = typename detail::IsStringMap<T>::elem;
      if (!j.is_object()) throw std::invalid_argument("expected an object");
      for (auto it = j.begin(); it != j.end(); ++it) FieldIO<E>::Read(it.value(), v[it.key()], ctx, path + "." + it.key());
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!j.is_boolean()) throw std::invalid_argument("expected true or false");
      v = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
      v = detail::ReadInteger<T>(j);
    } else if constexpr (std::is_floating_point_v<T>) {
      v = detail::ReadFloating<T>(j);
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!j.is_string()) throw std::invalid_argument("expected a text");
      v = j.get<std::string>();
    } else if constexpr (std::is_enum_v<T>) {
      if (j.is_number()) v = static_cast<T>(detail::ReadInteger<std::underlying_type_t<T>>(j));
      else j.get_to(v);
    } else {
      j.get_to(v);
    }
  }
};

// References: resolved once the whole tree exists.
template <class U>
struct FieldIO<Ref<U>> {
  static void Read(const nlohmann::json& j, Ref<U>& v, LoadContext& ctx, const std::string& path) {
    if (j.is_null()) { v.reset(); return; }
    if (!j.is_string()) throw std::invalid_argument("a reference must be a path text");
    std::string target = j.get<std::string>();
    Ref<U>* slot = &v;
    ctx.pendingRefs.push_back([slot, target, path](LoadContext& c) {
      GameObject* go = c.ResolvePath(target);
      if (!go) { c.Fail(path, "dangling reference '" + target + "'"); return; }
      if constexpr (std::is_same_v<U, GameObject>) {
        *slot = Ref<U>(go);
      } else {
        Component* comp = detail::FindComponent(go, [](Component* x) { return dynamic_cast<U*>(x) != nullptr; });
        if (!comp) { c.Fail(path, "reference '" + target + "' has no component of the field's type"); return; }
        *slot = Ref<U>(dynamic_cast<U*>(comp));
      }
    });
  }
};

// Remaps references from an original tree to its copy.
class RefVisitor {
public:
  explicit RefVisitor(const std::map<const Object*, Object*>& map) : map_(map) {}

  template <class T>
  void operator()(const char*, T& field) {
    if constexpr (IsRef<T>::value) {
      using U = typename IsRef<T>::type;
      Object* p = static_cast<Object*>(field.get());
      if (!p) return;
      auto it = map_.find(p);
      if (it != map_.end()) field = Ref<U>(dynamic_cast<U*>(it->second));
    } else if constexpr (detail::IsVector<T>::value) {
      for (auto& e : field) (*this)("", e);
    } else if constexpr (requires(T& t, RefVisitor& r) { t.Fields(r); }) {
      field.Fields(*this);
    }
  }

private:
  const std::map<const Object*, Object*>& map_;
};

namespace detail {
template <class T, class V>
void VisitFieldsIfAny(T& t, V& v) {
  if constexpr (requires { t.Fields(v); }) t.Fields(v);
}
}  // namespace detail

}  // namespace engine
