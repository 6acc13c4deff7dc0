/*
 * Makes handles through the bridge's current runtime, then forwards each call or field access to
 * the runtime stored in the handle. An absent class gives a warning and an empty handle, and work
 * through an empty handle stops here silently.
 */
#include "engine/platform/java/java_object.h"

#include "engine/core/debug.h"
#include "engine/platform/java/java_bridge.h"

namespace engine {

JavaObjectHandle JavaObject::Construct(const std::string& className, const std::vector<JavaValue>& args) {
  auto runtime = JavaBridge::Runtime();
  auto ref = runtime->NewObject(className, args);
  if (!ref) {
    Debug::LogWarning("JAVA: class " + className + " is not present; its object is empty");
    return {};
  }
  // Keeping the runtime beside the reference ties the handle to its maker, even after the bridge
  // is given another.
  return {runtime, ref};
}

JavaObjectHandle JavaObject::LookUpClass(const std::string& className) {
  auto runtime = JavaBridge::Runtime();
  auto ref = runtime->FindClass(className);
  if (!ref) {
    Debug::LogWarning("JAVA: class " + className + " is not present; its handle is empty");
    return {};
  }
  return {runtime, ref};
}

JavaValue JavaObject::Raw(bool isStatic, const std::string& method, const std::vector<JavaValue>& args,
                                 JavaKind kind) const {
  // Void makes From return the empty value of the caller's type, such as 0 for an int.
  if (!IsValid()) return JavaValue();
  return handle_.runtime->Call(*handle_.ref, isStatic, method, args, kind);
}

JavaValue JavaObject::RawGet(bool isStatic, const std::string& field, JavaKind kind) const {
  if (!IsValid()) return JavaValue();
  return handle_.runtime->GetField(*handle_.ref, isStatic, field, kind);
}

void JavaObject::Write(bool isStatic, const std::string& field, const JavaValue& value) const {
  if (IsValid()) handle_.runtime->SetField(*handle_.ref, isStatic, field, value);
}

}  // namespace engine
