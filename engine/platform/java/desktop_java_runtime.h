// DesktopJavaRuntime: the desktop stand-in for the device's Java side.
// Classes are defined in C++ with a handler per method; a class that was
// not defined is absent, as an SDK missing from a device. Every call that
// reaches a present class is recorded with its exact arguments and kinds,
// so tests can read what the game asked of the native SDK.
//
//   auto rt = std::make_shared<DesktopJavaRuntime>();
//   rt->DefineClass("com.vantor.tools.ToolsUtil")
//       .StaticMethod("getVersionCode", [](const JavaInvocation&) { return JavaValue(42); });
//
// The engine's player class (PLAYER_CLASS, with its static field
// "currentActivity") and its activity class are defined from the start.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/java/java_object.h"
#include "engine/platform/java/java_runtime.h"

namespace engine {

class DesktopJavaRuntime;

// What a method handler is given.
struct JavaInvocation {
  DesktopJavaRuntime& runtime;
  const std::string& className;
  const std::string& method;
  JavaObject self;  // empty for static methods and constructors' class
  const std::vector<JavaValue>& args;
};

using JavaMethod = std::function<JavaValue(const JavaInvocation&)>;

// One call as the Java side saw it.
struct JavaCallRecord {
  std::string className;
  std::string method;  // "<init>" for a constructor
  bool isStatic = false;
  std::vector<JavaValue> args;
  bool answered = false;  // a handler existed for it
  // "com.x.Y.method(string \"a\", long 2000)" for messages and test output.
  std::string ToString() const;
};

class DesktopJavaClass {
public:
  explicit DesktopJavaClass(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  DesktopJavaClass& StaticMethod(const std::string& method, JavaMethod handler);
  DesktopJavaClass& Method(const std::string& method, JavaMethod handler);
  // Runs after a new instance exists (self is it); without one any
  // arguments are accepted.
  DesktopJavaClass& Constructor(JavaMethod handler);
  DesktopJavaClass& StaticField(const std::string& field, JavaValue value);
  // Instance field with its value in a new instance.
  DesktopJavaClass& Field(const std::string& field, JavaValue initial);

private:
  friend class DesktopJavaRuntime;
  std::string name_;
  std::map<std::string, JavaMethod> staticMethods_;
  std::map<std::string, JavaMethod> methods_;
  JavaMethod constructor_;
  std::map<std::string, JavaValue> staticFields_;
  std::map<std::string, JavaValue> fieldDefaults_;
};

class DesktopJavaRuntime final : public JavaRuntime {
public:
  static constexpr const char* PLAYER_CLASS = "org.drovik.engine.DrovikPlayer";
  static constexpr const char* ACTIVITY_CLASS = "org.drovik.engine.DrovikActivity";
  static constexpr const char* CONTEXT_CLASS = "android.app.Application";

  DesktopJavaRuntime();

  // Defines (or redefines, empty) a class and returns it for its methods.
  DesktopJavaClass& DefineClass(const std::string& className);
  // The class's definition, defined when absent, for adding methods to a
  // class without losing those it already answers (the activity's).
  DesktopJavaClass& ExtendClass(const std::string& className);
  void RemoveClass(const std::string& className);
  bool HasClass(const std::string& className) const;

  // A new instance of a defined class, made on the Java side (for handlers
  // that answer objects). Not recorded as a call.
  JavaObject NewInstance(const std::string& className);
  // The activity the player class hands out.
  JavaObject CurrentActivity();

  const std::vector<JavaCallRecord>& Calls() const { return calls_; }
  // The recorded calls of one method name, in order.
  std::vector<JavaCallRecord> CallsTo(const std::string& method) const;
  void ClearCalls() { calls_.clear(); }

  std::shared_ptr<const JavaRef> FindClass(const std::string& className) override;
  std::shared_ptr<const JavaRef> NewObject(const std::string& className, const std::vector<JavaValue>& args) override;
  JavaValue Call(const JavaRef& target, bool isStatic, const std::string& method, const std::vector<JavaValue>& args,
                 JavaKind result) override;
  JavaValue GetField(const JavaRef& target, bool isStatic, const std::string& field, JavaKind kind) override;
  void SetField(const JavaRef& target, bool isStatic, const std::string& field, const JavaValue& value) override;

private:
  struct Instance;
  class Ref;
  JavaObject Wrap(std::shared_ptr<const JavaRef> ref);
  DesktopJavaClass* ClassOf(const JavaRef& target, const char* what);
  // The stored value of a static or instance field; null (logged) when it has none.
  JavaValue* FieldSlot(DesktopJavaClass& cls, const JavaRef& target, bool asStatic, const std::string& field);
  JavaValue Run(const JavaMethod& handler, const std::string& cls, const std::string& method, JavaObject self,
                const std::vector<JavaValue>& args);

  std::map<std::string, std::unique_ptr<DesktopJavaClass>> classes_;
  std::vector<JavaCallRecord> calls_;
  JavaObject activity_;
};

}  // namespace engine
