/*
 * Plays the part of a Java runtime on the desktop, with C++ handlers in place of Java methods.
 * Classes are tables of handlers and fields looked up by name, and a reference is a class name
 * plus a shared instance, or no instance when it stands for the class itself. A call finds the
 * class, picks the static or instance table, records itself, runs the handler and checks the kind
 * of the answer. Values are stored without their runtime pointer, and Wrap adds it again on the
 * way out. Missing classes and members, and handlers that throw, give an empty result.
 */
#include "engine/platform/java/desktop_java_runtime.h"

#include <sstream>

#include "engine/core/debug.h"

namespace engine {

// Shared by all references to one object, so a field written through one is seen through the
// others.
struct DesktopJavaRuntime::Instance {
  std::string className;
  std::map<std::string, JavaValue> fields;
};

class DesktopJavaRuntime::Ref final : public JavaRef {
public:
  Ref(std::string className, std::shared_ptr<Instance> instance)
      : JavaRef(std::move(className)), instance(std::move(instance)) {}
  bool isClass() const override { return !instance; }
  // Two class references match by name, two instances by identity, and a class never matches an
  // instance. A reference of another implementation fails the cast and is unequal.
  bool SameObject(const JavaRef& other) const override {
    auto* o = dynamic_cast<const Ref*>(&other);
    if (!o) return false;
    if (isClass() || o->isClass()) return isClass() && o->isClass() && className() == o->className();
    return instance == o->instance;
  }
  std::shared_ptr<Instance> instance;
};

namespace {

// Values kept on the Java side hold no pointer back to the runtime, so the
// runtime and the handles it hands out never keep each other alive.
JavaValue Strip(const JavaValue& v) {
  if (v.kind() != JavaKind::Object) return v;
  // The reference is kept, so a stripped value still means the same object.
  return JavaValue(JavaObjectHandle{nullptr, v.AsObject().ref});
}
std::vector<JavaValue> Strip(const std::vector<JavaValue>& args) {
  std::vector<JavaValue> out;
  out.reserve(args.size());
  for (auto& a : args) out.push_back(Strip(a));
  return out;
}

}  // namespace

std::string JavaCallRecord::ToString() const {
  std::ostringstream out;
  out << className << "." << method << "(";
  for (size_t i = 0; i < args.size(); ++i) out << (i ? ", " : "") << args[i].ToString();
  out << ")";
  return out.str();
}

// Methods are found by name alone, without regard to argument types, so registering a name again
// replaces its handler. Returning the class lets definitions be chained.
DesktopJavaClass& DesktopJavaClass::StaticMethod(const std::string& m, JavaMethod h) {
  staticMethods_[m] = std::move(h);
  return *this;
}
DesktopJavaClass& DesktopJavaClass::Method(const std::string& m, JavaMethod h) {
  methods_[m] = std::move(h);
  return *this;
}
DesktopJavaClass& DesktopJavaClass::Constructor(JavaMethod h) {
  constructor_ = std::move(h);
  return *this;
}
DesktopJavaClass& DesktopJavaClass::StaticField(const std::string& f, JavaValue v) {
  staticFields_[f] = Strip(v);
  return *this;
}
// The default is copied into each instance when it is made, so objects that already exist do not
// gain the field or its new value.
DesktopJavaClass& DesktopJavaClass::Field(const std::string& f, JavaValue v) {
  fieldDefaults_[f] = Strip(v);
  return *this;
}

DesktopJavaRuntime::DesktopJavaRuntime() {
  // The player class answers the running activity; the activity answers
  // its application context, as on a device.
  DefineClass(ACTIVITY_CLASS).Method("getApplicationContext", [](const JavaInvocation& c) {
    // Each call makes a fresh context, so the results of two calls are not the same object to
    // SameObject.
    return JavaValue(c.runtime.NewInstance(CONTEXT_CLASS).handle());
  });
  DefineClass(CONTEXT_CLASS);
  DefineClass(PLAYER_CLASS);
}

// Replaces a class of the same name and destroys the old definition, so references returned for it
// earlier must not be used again. Living instances keep their fields but find their methods by
// class name, and so get the new ones. ExtendClass keeps what is there.
DesktopJavaClass& DesktopJavaRuntime::DefineClass(const std::string& className) {
  auto& slot = classes_[className];
  slot = std::make_unique<DesktopJavaClass>(className);
  return *slot;
}
DesktopJavaClass& DesktopJavaRuntime::ExtendClass(const std::string& className) {
  auto& slot = classes_[className];
  if (!slot) slot = std::make_unique<DesktopJavaClass>(className);
  return *slot;
}
void DesktopJavaRuntime::RemoveClass(const std::string& className) { classes_.erase(className); }
bool DesktopJavaRuntime::HasClass(const std::string& className) const { return classes_.count(className) > 0; }

JavaObject DesktopJavaRuntime::Wrap(std::shared_ptr<const JavaRef> ref) {
  if (!ref) return JavaObject();
  // shared_from_this needs the runtime to be owned by a shared_ptr already, so this cannot run
  // inside the constructor. That is also why the activity has to be made on demand.
  return JavaObject(JavaObjectHandle{shared_from_this(), std::move(ref)});
}

// Copies the field defaults but runs no constructor handler and records no call; NewObject adds
// both.
JavaObject DesktopJavaRuntime::NewInstance(const std::string& className) {
  auto it = classes_.find(className);
  if (it == classes_.end()) {
    Debug::LogError("JAVA: cannot make an instance of " + className + ": the class is not present");
    return JavaObject();
  }
  auto inst = std::make_shared<Instance>();
  inst->className = className;
  inst->fields = it->second->fieldDefaults_;
  return Wrap(std::make_shared<Ref>(className, inst));
}

JavaObject DesktopJavaRuntime::CurrentActivity() {
  if (!HasClass(PLAYER_CLASS)) return JavaObject();
  DesktopJavaClass& player = *classes_[PLAYER_CLASS];
  // The first request makes the activity and stores it as a static field; later requests find that
  // entry and return the same object.
  auto it = player.staticFields_.find("currentActivity");
  if (it == player.staticFields_.end()) {
    JavaObject activity = NewInstance(ACTIVITY_CLASS);
    it = player.staticFields_.emplace("currentActivity", Strip(JavaValue(activity.handle()))).first;
  }
  return Wrap(it->second.AsObject().ref);
}

std::vector<JavaCallRecord> DesktopJavaRuntime::CallsTo(const std::string& method) const {
  std::vector<JavaCallRecord> out;
  for (auto& c : calls_)
    if (c.method == method) out.push_back(c);
  return out;
}

// An unknown class gives null without a log entry, which leaves the caller to decide whether its
// absence matters.
std::shared_ptr<const JavaRef> DesktopJavaRuntime::FindClass(const std::string& className) {
  if (!HasClass(className)) return nullptr;
  if (className == PLAYER_CLASS) CurrentActivity();  // the activity exists once the player class is seen
  return std::make_shared<Ref>(className, nullptr);
}

// The class is looked up by name at each use, so removing it makes calls and field access fail
// even on instances that still exist.
DesktopJavaClass* DesktopJavaRuntime::ClassOf(const JavaRef& target, const char* what) {
  auto it = classes_.find(target.className());
  if (it == classes_.end()) {
    Debug::LogError(std::string("JAVA: ") + what + " on " + target.className() + ": the class is not present");
    return nullptr;
  }
  return it->second.get();
}

JavaValue DesktopJavaRuntime::Run(const JavaMethod& handler, const std::string& cls, const std::string& method,
                                  JavaObject self, const std::vector<JavaValue>& args) {
  // Exceptions end here: a handler that throws is logged and its call answers void, so callers see
  // no exception from it.
  try {
    JavaInvocation call{*this, cls, method, std::move(self), args};
    return handler(call);
  } catch (const std::exception& e) {
    Debug::LogError("JAVA: " + cls + "." + method + " threw: " + e.what());
  } catch (...) {
    Debug::LogError("JAVA: " + cls + "." + method + " threw");
  }
  return JavaValue();
}

std::shared_ptr<const JavaRef> DesktopJavaRuntime::NewObject(const std::string& className,
                                                             const std::vector<JavaValue>& args) {
  if (!HasClass(className)) return nullptr;
  JavaObject obj = NewInstance(className);
  JavaMethod ctor = classes_[className]->constructor_;  // a copy: the handler may redefine classes
  // Recorded before the handler runs, so calls made by the constructor come after it in the list.
  // The found flag is true even without a handler, since a class needs none to be made.
  calls_.push_back({className, "<init>", false, Strip(args), true});
  if (ctor) Run(ctor, className, "<init>", obj, args);
  // The object is returned even if its constructor handler threw, as Run has already dealt with
  // the exception.
  return obj.handle().ref;
}

JavaValue DesktopJavaRuntime::Call(const JavaRef& target, bool isStatic, const std::string& method,
                                   const std::vector<JavaValue>& args, JavaKind result) {
  DesktopJavaClass* cls = ClassOf(target, "a call");
  if (!cls) return JavaValue();
  // A class reference has no instance to act on, so it selects the static table whatever the
  // caller passed.
  const bool asStatic = isStatic || target.isClass();
  auto& table = asStatic ? cls->staticMethods_ : cls->methods_;
  auto it = table.find(method);
  // Calls to unknown methods are recorded too, with the last field false.
  JavaCallRecord record{cls->name(), method, asStatic, Strip(args), it != table.end()};
  calls_.push_back(record);
  if (it == table.end()) {
    Debug::LogError("JAVA: " + cls->name() + " has no " + (asStatic ? "static " : "") + "method '" + method +
                    "' (called as " + record.ToString() + ")");
    return JavaValue();
  }
  JavaMethod handler = it->second;  // a copy: the handler may redefine classes
  JavaObject self;
  if (!asStatic)
    if (auto* ref = dynamic_cast<const Ref*>(&target)) self = Wrap(std::make_shared<Ref>(*ref));
  JavaValue v = Run(handler, cls->name(), method, self, args);
  // Kinds must match exactly, with no conversion between them. A caller that expects Void accepts
  // any answer, and a void answer passes whatever was expected.
  if (result != JavaKind::Void && !v.isVoid() && v.kind() != result) {
    Debug::LogError("JAVA: " + cls->name() + "." + method + " answered a " + JavaKindName(v.kind()) + " where a " +
                    JavaKindName(result) + " was expected");
    return JavaValue();
  }
  if (v.kind() == JavaKind::Object) return JavaValue(Wrap(v.AsObject().ref).handle());
  return v;
}

JavaValue* DesktopJavaRuntime::FieldSlot(DesktopJavaClass& cls, const JavaRef& target, bool asStatic,
                                         const std::string& field) {
  std::map<std::string, JavaValue>* fields = asStatic ? &cls.staticFields_ : nullptr;
  if (!asStatic) {
    auto* ref = dynamic_cast<const Ref*>(&target);
    // The reference is const but the instance behind it is not, which is what lets SetField write
    // through the slot returned here.
    if (ref && ref->instance) fields = &ref->instance->fields;
  }
  if (fields)
    if (auto it = fields->find(field); it != fields->end()) return &it->second;
  Debug::LogError("JAVA: " + cls.name() + " has no " + (asStatic ? "static " : "") + "field '" + field + "'");
  return nullptr;
}

JavaValue DesktopJavaRuntime::GetField(const JavaRef& target, bool isStatic, const std::string& field, JavaKind kind) {
  DesktopJavaClass* cls = ClassOf(target, "a field read");
  if (!cls) return JavaValue();
  const bool asStatic = isStatic || target.isClass();
  // Must come before the slot lookup, which would report the field as missing if the activity had
  // not been made yet.
  if (asStatic && cls->name() == PLAYER_CLASS && field == "currentActivity") CurrentActivity();
  JavaValue* slot = FieldSlot(*cls, target, asStatic, field);
  if (!slot) return JavaValue();
  const JavaValue& v = *slot;
  if (kind != JavaKind::Void && !v.isVoid() && v.kind() != kind) {
    Debug::LogError("JAVA: " + cls->name() + "." + field + " is a " + JavaKindName(v.kind()) + ", read as a " +
                    JavaKindName(kind));
    return JavaValue();
  }
  if (v.kind() == JavaKind::Object) return JavaValue(Wrap(v.AsObject().ref).handle());
  return v;
}

void DesktopJavaRuntime::SetField(const JavaRef& target, bool isStatic, const std::string& field,
                                  const JavaValue& value) {
  DesktopJavaClass* cls = ClassOf(target, "a field write");
  if (!cls) return;
  const bool asStatic = isStatic || target.isClass();
  JavaValue* slot = FieldSlot(*cls, target, asStatic, field);
  if (!slot) return;
  // A void slot takes a value of any kind and is then held to that kind. A slot with a value
  // cannot be set back to void, because the kinds differ.
  if (!slot->isVoid() && slot->kind() != value.kind()) {
    Debug::LogError("JAVA: " + cls->name() + "." + field + " is a " + JavaKindName(slot->kind()) +
                    ", cannot hold a " + JavaKindName(value.kind()));
    return;
  }
  *slot = Strip(value);
}

}  // namespace engine
