/*
 * Fills described fields from JSON. FieldLoader::Visit looks a field up by name and passes its
 * value to ReadField, which switches on the field's kind and calls itself for list and map
 * elements, or starts a nested FieldLoader for a struct. A wrong value throws, and the nearest
 * Visit turns that into a ctx.Fail with the field's path, so the fields after it are still read.
 * References are only queued in ctx.pendingRefs and take effect when those callbacks run.
 */
#include "engine/assets/field_loader.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {

// Finds the component a reference path points at, or the object itself.
Object* ResolveTarget(LoadContext& c, const std::string& target, const FieldType& type, const std::string& path,
                      void* slot) {
  GameObject* go = c.ResolvePath(target);
  if (!go) {
    c.Fail(path, "dangling reference '" + target + "'");
    return nullptr;
  }
  if (type.refToObject) return go;
  // refSet is both the type test and the assignment: the first component it accepts is already
  // stored in the slot, so with two that fit, component order decides.
  for (auto& comp : go->components())
    if (comp && type.refSet(slot, comp.get())) return comp.get();
  c.Fail(path, "reference '" + target + "' has no component of the field's type");
  return nullptr;
}

// A whole number that fits the field (a float with a whole value counts);
// anything else throws, never converts out of range.
long long WholeNumber(const nlohmann::json& j, const FieldType& type) {
  long long v = 0;
  // Must come before the is_number_integer test, which is also true for unsigned values; reading
  // 2^63 or more as long long would change the value.
  if (j.is_number_unsigned()) {
    unsigned long long u = j.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(type.intMax))
      throw std::invalid_argument("number " + std::to_string(u) + " is too large for the field");
    v = static_cast<long long>(u);
  } else if (j.is_number_integer()) {
    v = j.get<long long>();
  } else if (j.is_number_float()) {
    // The range test is negated so that NaN fails it as well. 3.0 passes as 3, 3.5 is refused by
    // the trunc comparison.
    double d = j.get<double>();
    // 2^63 is exact as a double, so the range test is exact too.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::trunc(d))
      throw std::invalid_argument("expected a whole number");
    v = static_cast<long long>(d);
  } else {
    throw std::invalid_argument("expected a whole number");
  }
  if (v < type.intMin || v > type.intMax)
    throw std::invalid_argument("number " + std::to_string(v) + " is out of the field's range " +
                                std::to_string(type.intMin) + " to " + std::to_string(type.intMax));
  return v;
}

}  // namespace

void ReadField(const nlohmann::json& j, void* field, const FieldType& type, LoadContext& ctx, const std::string& path) {
  // A type with its own reader bypasses the switch, whatever its kind says.
  if (type.read) {
    type.read(FieldSource(j), field, ctx, path);
    return;
  }
  switch (type.kind) {
    case FieldKind::Bool:
      if (!j.is_boolean()) throw std::invalid_argument("expected true or false");
      *static_cast<bool*>(field) = j.get<bool>();
      return;
    case FieldKind::Int:
      type.setInt(field, WholeNumber(j, type));
      return;
    case FieldKind::Float: {
      if (!j.is_number()) throw std::invalid_argument("expected a number");
      // Past the field's range a number becomes an infinity of its sign (a
      // plain conversion would be undefined); the component's checks refuse it.
      double d = j.get<double>();
      type.setFloat(field, d > type.floatMax ? INFINITY : d < -type.floatMax ? -INFINITY : d);
      return;
    }
    case FieldKind::String:
      if (!j.is_string()) throw std::invalid_argument("expected a text");
      *static_cast<std::string*>(field) = j.get<std::string>();
      return;
    case FieldKind::Enum:
      // Covers signed and unsigned numbers. They are checked against intMin and intMax only, not
      // against the enum's names.
      if (j.is_number_integer()) {
        type.setInt(field, WholeNumber(j, type));
        return;
      }
      if (j.is_string() && type.setEnumName) {
        if (!type.setEnumName(field, j.get<std::string>()))
          throw std::invalid_argument("unknown value '" + j.get<std::string>() + "'");
        return;
      }
      throw std::invalid_argument(type.setEnumName ? "expected a name or a number" : "expected a number");
    case FieldKind::Vector2:
      from_json(j, *static_cast<Vector2*>(field));
      return;
    case FieldKind::Vector3:
      from_json(j, *static_cast<Vector3*>(field));
      return;
    case FieldKind::Color:
      from_json(j, *static_cast<Color*>(field));
      return;
    case FieldKind::Rect:
      from_json(j, *static_cast<Rect*>(field));
      return;
    case FieldKind::Ref: {
      if (j.is_null()) {
        type.refSet(field, nullptr);
        return;
      }
      if (!j.is_string()) throw std::invalid_argument("a reference must be a path text");
      std::string target = j.get<std::string>();
      const FieldType* t = &type;
      // The target may not exist yet, so the lookup waits. The texts are copied, but field and
      // type are kept as pointers: both must stay valid, and the field must not move, until the
      // callback has run.
      ctx.pendingRefs.push_back([field, target, path, t](LoadContext& c) {
        // For a component, ResolveTarget has already filled the slot; only a reference to the
        // object itself is still to be set.
        if (Object* o = ResolveTarget(c, target, *t, path, field); o && t->refToObject) t->refSet(field, o);
      });
      return;
    }
    case FieldKind::List: {
      if (!j.is_array()) throw std::invalid_argument("expected an array");
      // Fresh elements: a list field holds exactly what the file gives.
      type.listResize(field, 0);
      // The full size is set before any element is read, because queued references keep the
      // elements' addresses and a later resize could move them.
      type.listResize(field, j.size());
      for (size_t i = 0; i < j.size(); ++i)
        ReadField(j[i], type.listAt(field, i), *type.elem, ctx, path + "[" + std::to_string(i) + "]");
      return;
    }
    case FieldKind::Map:
      if (!j.is_object()) throw std::invalid_argument("expected an object");
      // Unlike a list, the map is not emptied first; only the keys present in the file are
      // visited.
      for (auto it = j.begin(); it != j.end(); ++it)
        ReadField(it.value(), type.mapSlot(field, it.key()), *type.elem, ctx, path + "." + it.key());
      return;
    case FieldKind::Struct: {
      // The nested loader catches faults per member, so one bad member does not stop the rest. If
      // j is not an object, its Visit returns at once and leaves the members as they are.
      FieldLoader sub(j, ctx, path);
      type.visit(field, sub);
      return;
    }
    case FieldKind::Other:
      throw std::invalid_argument("this field cannot be read from a file");
  }
}

// A missing key leaves the field at its current value, which is how defaults survive a load. A
// throw inside a list or map ends the reading of that whole field and is reported under the
// field's path, not the element's.
void FieldLoader::Visit(const char* name, void* field, const FieldType& type) {
  if (!json_.is_object()) return;
  auto it = json_.find(name);
  if (it == json_.end()) return;
  std::string p = path_ + "." + name;
  try {
    ReadField(*it, field, type, ctx_, p);
  } catch (const std::exception& e) {
    ctx_.Fail(p, e.what());
  }
}

}  // namespace engine
