/*
 * Turns bridge values into readable text and compares them. The text is the kind's name followed
 * by the payload; object comparison goes through the reference's own SameObject.
 */
#include "engine/platform/java/java_value.h"

#include <sstream>

namespace engine {

const char* JavaKindName(JavaKind kind) {
  switch (kind) {
    case JavaKind::Void: return "void";
    case JavaKind::String: return "string";
    case JavaKind::Bool: return "boolean";
    case JavaKind::Int: return "int";
    case JavaKind::Long: return "long";
    case JavaKind::Float: return "float";
    case JavaKind::Double: return "double";
    case JavaKind::Object: return "object";
  }
  return "?";
}

std::string JavaValue::ToString() const {
  std::ostringstream out;
  out << JavaKindName(kind());
  switch (kind()) {
    case JavaKind::Void: break;
    case JavaKind::String: out << " \"" << AsString() << "\""; break;
    case JavaKind::Bool: out << (AsBool() ? " true" : " false"); break;
    case JavaKind::Int: out << " " << AsInt(); break;
    case JavaKind::Long: out << " " << AsLong(); break;
    // The stream's default precision gives six significant digits: 1234567.0f prints as
    // 1.23457e+06.
    case JavaKind::Float: out << " " << AsFloat(); break;
    case JavaKind::Double: out << " " << AsDouble(); break;
    case JavaKind::Object: {
      auto o = AsObject();
      out << " " << (o.ref ? o.ref->className() : std::string("null"));
      break;
    }
  }
  return out.str();
}

bool operator==(const JavaObjectHandle& a, const JavaObjectHandle& b) {
  // Settles the null cases before the dereference: two nulls are equal, a null and an object are
  // not. The runtime member plays no part.
  if (!a.ref || !b.ref) return !a.ref && !b.ref;
  return a.ref->SameObject(*b.ref);
}

bool operator==(const JavaValue& a, const JavaValue& b) { return a.v_ == b.v_; }

}  // namespace engine
