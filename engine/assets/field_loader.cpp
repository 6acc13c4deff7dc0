#include "engine/assets/field_loader.h"

#include <stdexcept>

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
  for (auto& comp : go->components())
    if (comp && type.refSet(slot, comp.get())) return comp.get();
  c.Fail(path, "reference '" + target + "' has no component of the field's type");
  return nullptr;
}

}  // namespace

void ReadField(const nlohmann::json& j, void* field, const FieldType& type, LoadContext& ctx, const std::string& path) {
  if (type.read) {
    type.read(FieldSource(j), field, ctx, path);
    return;
  }
  switch (type.kind) {
    case FieldKind::Bool:
      *static_cast<bool*>(field) = j.get<bool>();
      return;
    case FieldKind::Int:
      if (j.is_number_float()) throw std::invalid_argument("expected a whole number");
      if (j.is_number_unsigned()) type.setInt(field, static_cast<long long>(j.get<unsigned long long>()));
      else type.setInt(field, j.get<long long>());
      return;
    case FieldKind::Float:
      type.setFloat(field, j.get<double>());
      return;
    case FieldKind::String:
      *static_cast<std::string*>(field) = j.get<std::string>();
      return;
    case FieldKind::Enum:
      if (j.is_number_integer()) {
        type.setInt(field, j.get<long long>());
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
      ctx.pendingRefs.push_back([field, target, path, t](LoadContext& c) {
        if (Object* o = ResolveTarget(c, target, *t, path, field); o && t->refToObject) t->refSet(field, o);
      });
      return;
    }
    case FieldKind::List: {
      if (!j.is_array()) throw std::invalid_argument("expected an array");
      // Fresh elements: a list field holds exactly what the file gives.
      type.listResize(field, 0);
      type.listResize(field, j.size());
      for (size_t i = 0; i < j.size(); ++i)
        ReadField(j[i], type.listAt(field, i), *type.elem, ctx, path + "[" + std::to_string(i) + "]");
      return;
    }
    case FieldKind::Map:
      if (!j.is_object()) throw std::invalid_argument("expected an object");
      for (auto it = j.begin(); it != j.end(); ++it)
        ReadField(it.value(), type.mapSlot(field, it.key()), *type.elem, ctx, path + "." + it.key());
      return;
    case FieldKind::Struct: {
      FieldLoader sub(j, ctx, path);
      type.visit(field, sub);
      return;
    }
    case FieldKind::Other:
      throw std::invalid_argument("this field cannot be read from a file");
  }
}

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
