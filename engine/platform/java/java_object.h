// JavaObject and JavaClass: handles on Java objects and
// classes, as the native SDK's code is reached.
//
//   JavaClass tools("com.vantor.tools.ToolsUtil");
//   bool has = tools.CallStatic<bool>("checkClass", std::string("com.x.Y"));
//   JavaObject ads = JavaClass("com.vantor.control.VantorSDKAds")
//                               .CallStatic<JavaObject>("instance");
//   ads.Call("showBanner", activity, true);
//
// C++ types map to Java kinds: std::string and const char* → String, bool →
// boolean, 8–32-bit integers → int, 64-bit integers → long, float, double,
// JavaObject → object. A handle is empty when its class is not
// present (as on a device without that SDK) or a call answered nothing:
// every call through an empty handle does nothing and returns the empty
// value ("", false, 0, an empty handle). Main thread only.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/platform/java/java_runtime.h"

namespace engine {

class JavaObject;

namespace detail {
template <class T>
constexpr JavaKind JavaResultKind() {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, void>) return JavaKind::Void;
  else if constexpr (std::is_same_v<D, std::string>) return JavaKind::String;
  else if constexpr (std::is_same_v<D, bool>) return JavaKind::Bool;
  else if constexpr (std::is_same_v<D, JavaObject>) return JavaKind::Object;
  else if constexpr (std::is_same_v<D, float>) return JavaKind::Float;
  else if constexpr (std::is_same_v<D, double>) return JavaKind::Double;
  else if constexpr (std::is_integral_v<D> && sizeof(D) <= 4) return JavaKind::Int;
  else if constexpr (std::is_integral_v<D>) return JavaKind::Long;
  else static_assert(sizeof(D) == 0, "not a Java result type");
}
template <class T>
struct JavaResult {
  static constexpr JavaKind KIND = JavaResultKind<T>();
};
}  // namespace detail

class JavaObject {
public:
  JavaObject() = default;
  // new className(args...) through the bridge's runtime; empty when the
  // class is absent.
  template <class... A>
  explicit JavaObject(const std::string& className, A&&... args)
      : JavaObject(Construct(className, {ToJava(std::forward<A>(args))...})) {}
  explicit JavaObject(JavaObjectHandle handle) : handle_(std::move(handle)) {}

  bool IsValid() const { return handle_.runtime && handle_.ref; }
  explicit operator bool() const { return IsValid(); }
  // The Java class name; "" for an empty handle.
  std::string GetClassName() const { return handle_.ref ? handle_.ref->className() : std::string(); }
  const JavaObjectHandle& handle() const { return handle_; }
  friend bool operator==(const JavaObject& a, const JavaObject& b) { return a.handle_ == b.handle_; }

  template <class R = void, class... A>
  R Call(const std::string& method, A&&... args) const {
    return Invoke<R>(false, method, {ToJava(std::forward<A>(args))...});
  }
  template <class R = void, class... A>
  R CallStatic(const std::string& method, A&&... args) const {
    return Invoke<R>(true, method, {ToJava(std::forward<A>(args))...});
  }
  template <class R>
  R Get(const std::string& field) const { return Read<R>(false, field); }
  template <class R>
  R GetStatic(const std::string& field) const { return Read<R>(true, field); }
  template <class T>
  void Set(const std::string& field, T&& value) const { Write(false, field, ToJava(std::forward<T>(value))); }
  template <class T>
  void SetStatic(const std::string& field, T&& value) const { Write(true, field, ToJava(std::forward<T>(value))); }

  template <class T>
  static JavaValue ToJava(T&& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_base_of_v<JavaObject, D>) return JavaValue(v.handle_);
    else return JavaValue(std::forward<T>(v));
  }

protected:
  static JavaObjectHandle Construct(const std::string& className, const std::vector<JavaValue>& args);
  static JavaObjectHandle LookUpClass(const std::string& className);

private:
  JavaValue Raw(bool isStatic, const std::string& method, const std::vector<JavaValue>& args, JavaKind kind) const;
  JavaValue RawGet(bool isStatic, const std::string& field, JavaKind kind) const;
  void Write(bool isStatic, const std::string& field, const JavaValue& value) const;

  template <class R>
  static R From(const JavaValue& v) {
    if constexpr (std::is_same_v<R, void>) return;
    else if constexpr (std::is_same_v<R, JavaObject>) return JavaObject(v.AsObject());
    else if constexpr (std::is_same_v<R, std::string>) return v.AsString();
    else if constexpr (std::is_same_v<R, bool>) return v.AsBool();
    else if constexpr (std::is_same_v<R, float>) return v.AsFloat();
    else if constexpr (std::is_same_v<R, double>) return v.AsDouble();
    else if constexpr (detail::JavaResult<R>::KIND == JavaKind::Int) return R(v.AsInt());
    else return R(v.AsLong());
  }
  template <class R>
  R Invoke(bool isStatic, const std::string& method, const std::vector<JavaValue>& args) const {
    return From<R>(Raw(isStatic, method, args, detail::JavaResult<R>::KIND));
  }
  template <class R>
  R Read(bool isStatic, const std::string& field) const {
    return From<R>(RawGet(isStatic, field, detail::JavaResult<R>::KIND));
  }

  JavaObjectHandle handle_;
};

// A handle on a Java class, for static calls and fields.
class JavaClass : public JavaObject {
public:
  JavaClass() = default;
  explicit JavaClass(const std::string& className) : JavaObject(LookUpClass(className)) {}
};

}  // namespace engine
