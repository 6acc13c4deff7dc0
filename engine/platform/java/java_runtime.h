// JavaRuntime: what the Java bridge handles talk to. On an Android device
// this is JNI; on the desktop it is the stand-in (desktop_java_runtime.h),
// which answers registered classes and records every call.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/java/java_value.h"

namespace engine {

class JavaRuntime : public std::enable_shared_from_this<JavaRuntime> {
public:
  virtual ~JavaRuntime() = default;

  // A class reference, or null when the class is not present.
  virtual std::shared_ptr<const JavaRef> FindClass(const std::string& className) = 0;
  // new className(args...); null (logged) when it cannot be made.
  virtual std::shared_ptr<const JavaRef> NewObject(const std::string& className, const std::vector<JavaValue>& args) = 0;
  // Calls a method on `target` (static when it is a class reference or
  // `isStatic` is set). `result` is the kind the caller expects; a method
  // that does not exist, or answers another kind, logs a "JAVA:" error and
  // yields Void.
  virtual JavaValue Call(const JavaRef& target, bool isStatic, const std::string& method,
                         const std::vector<JavaValue>& args, JavaKind result) = 0;
  virtual JavaValue GetField(const JavaRef& target, bool isStatic, const std::string& field, JavaKind kind) = 0;
  virtual void SetField(const JavaRef& target, bool isStatic, const std::string& field, const JavaValue& value) = 0;
};

}  // namespace engine
