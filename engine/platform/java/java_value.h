// JavaValue: one argument or result crossing the Java bridge, with its Java
// kind (string, boolean, int, long, float, double or object). Kinds are kept
// exactly: an int 3 and a long 3 are different values, as they are to a
// Java method signature.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

namespace engine {

class JavaRuntime;

enum class JavaKind { Void, String, Bool, Int, Long, Float, Double, Object };
const char* JavaKindName(JavaKind kind);

// A runtime's reference to a Java object or class. On a device it wraps a
// JNI global reference; the desktop stand-in has its own.
class JavaRef {
public:
  explicit JavaRef(std::string className) : className_(std::move(className)) {}
  virtual ~JavaRef() = default;
  const std::string& className() const { return className_; }
  // A class reference (static calls only) rather than an instance.
  virtual bool isClass() const = 0;
  // The same Java object.
  virtual bool SameObject(const JavaRef& other) const = 0;

private:
  std::string className_;
};

// An object value: the reference plus the runtime that made it.
struct JavaObjectHandle {
  std::shared_ptr<JavaRuntime> runtime;
  std::shared_ptr<const JavaRef> ref;  // null: Java's null
};
// Identity: both null, or the same Java object.
bool operator==(const JavaObjectHandle& a, const JavaObjectHandle& b);

class JavaValue {
public:
  JavaValue() = default;  // Void: no value (a void method, or nothing)
  JavaValue(std::string s) : v_(std::move(s)) {}
  JavaValue(const char* s) : v_(std::string(s ? s : "")) {}
  JavaValue(JavaObjectHandle o) : v_(std::move(o)) {}
  // bool, int (32 bits and less), long (64 bits), float and double.
  template <class T>
    requires std::is_arithmetic_v<T>
  JavaValue(T x) {
    if constexpr (std::is_same_v<T, bool>) v_ = x;
    else if constexpr (std::is_floating_point_v<T> && sizeof(T) == sizeof(float)) v_ = float(x);
    else if constexpr (std::is_floating_point_v<T>) v_ = double(x);
    else if constexpr (sizeof(T) <= 4) v_ = int32_t(x);
    else v_ = int64_t(x);
  }

  JavaKind kind() const { return JavaKind(v_.index()); }
  bool isVoid() const { return kind() == JavaKind::Void; }

  // The value when it is of that kind, else the kind's empty value.
  std::string AsString() const { return Get<std::string>(); }
  bool AsBool() const { return Get<bool>(); }
  int32_t AsInt() const { return Get<int32_t>(); }
  int64_t AsLong() const { return Get<int64_t>(); }
  float AsFloat() const { return Get<float>(); }
  double AsDouble() const { return Get<double>(); }
  JavaObjectHandle AsObject() const { return Get<JavaObjectHandle>(); }

  // "string \"abc\"", "long 2000", "object com.x.Y", "object null", "void".
  std::string ToString() const;
  // Same kind and same value; objects compare by identity.
  friend bool operator==(const JavaValue& a, const JavaValue& b);

private:
  template <class T>
  T Get() const {
    if (auto* p = std::get_if<T>(&v_)) return *p;
    return T{};
  }
  std::variant<std::monostate, std::string, bool, int32_t, int64_t, float, double, JavaObjectHandle> v_;
};

}  // namespace engine
