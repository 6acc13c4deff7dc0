#include "engine/core/fields.h"

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

void LoadContext::Fail(const std::string& jsonPath, const std::string& what) {
  errors.push_back(file + ": " + jsonPath + ": " + what);
}

GameObject* LoadContext::ResolvePath(const std::string& path) const {
  if (root) {
    if (path.empty() || path == ".") return root;
    Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  if (!scene) return nullptr;
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  for (GameObject* r : scene->GetRootGameObjects()) {
    if (r->name != first) continue;
    if (slash == std::string::npos) return r;
    if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->gameObject();
  }
  return nullptr;
}

namespace {

using CopyMap = std::map<const Object*, Object*>;

void Remap(void* field, const FieldType& type, const CopyMap& map);

// Remaps the references of a struct field, one member at a time.
class RemapVisitor final : public FieldVisitor {
public:
  explicit RemapVisitor(const CopyMap& map) : map_(map) {}
  void Visit(const char*, void* field, const FieldType& type) override {
    if (type.holdsRefs) Remap(field, type, map_);
  }
  bool Copying() const override { return true; }

private:
  const CopyMap& map_;
};

void Remap(void* field, const FieldType& type, const CopyMap& map) {
  switch (type.kind) {
    case FieldKind::Ref: {
      Object* p = type.refGet(field);
      if (!p) return;
      auto it = map.find(p);
      if (it != map.end()) type.refSet(field, it->second);
      return;
    }
    case FieldKind::List:
      for (size_t i = 0, n = type.listSize(field); i < n; ++i) Remap(type.listAt(field, i), *type.elem, map);
      return;
    case FieldKind::Map: {
      struct Ctx {
        const FieldType* elem;
        const CopyMap* map;
      } ctx{type.elem, &map};
      type.mapEach(field, [](void* user, void* value) {
        auto* c = static_cast<Ctx*>(user);
        Remap(value, *c->elem, *c->map);
      }, &ctx);
      return;
    }
    case FieldKind::Struct: {
      RemapVisitor v(map);
      type.visit(field, v);
      return;
    }
    default:
      return;
  }
}

// Lists the addresses of an object's fields in visiting order.
class CollectVisitor final : public FieldVisitor {
public:
  explicit CollectVisitor(std::vector<const void*>& out) : out_(out) {}
  void Visit(const char*, void* field, const FieldType&) override { out_.push_back(field); }
  bool Copying() const override { return true; }

private:
  std::vector<const void*>& out_;
};

// Assigns each field of the copy from the original's, then remaps it.
class CopyVisitor final : public FieldVisitor {
public:
  CopyVisitor(const std::vector<const void*>& from, const CopyMap& map) : from_(from), map_(map) {}
  void Visit(const char* name, void* field, const FieldType& type) override {
    if (next_ >= from_.size()) {
      Debug::LogError(std::string("OBJECT: field '") + name + "' has no counterpart in the original");
      return;
    }
    type.assign(field, from_[next_++]);
    if (type.holdsRefs) Remap(field, type, map_);
  }
  bool Copying() const override { return true; }

private:
  const std::vector<const void*>& from_;
  const CopyMap& map_;
  size_t next_ = 0;
};

}  // namespace

void CopyFields(Component& from, Component& to, const CopyMap& map) {
  std::vector<const void*> original;
  original.reserve(16);
  CollectVisitor collect(original);
  from.VisitFields(collect);
  CopyVisitor copy(original, map);
  to.VisitFields(copy);
}

}  // namespace engine
