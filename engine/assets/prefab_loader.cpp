#include "engine/assets/prefab_loader.h"

#include "engine/assets/component_registry.h"
#include "engine/assets/field_loader.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

namespace {

struct BuildScope {
  BuildScope() { World::SetBuilding(true); }
  ~BuildScope() { World::SetBuilding(false); }
};

void ApplyTransform(const nlohmann::json& node, GameObject* go, LoadContext& ctx, const std::string& path) {
  auto it = node.find("transform");
  if (it == node.end()) return;
  if (!it->is_object()) {
    ctx.Fail(path + ".transform", "expected an object");
    return;
  }
  std::string type = it->value("type", std::string("Transform"));
  if (type != "Transform") {
    std::unique_ptr<Component> t = ComponentRegistry::Create(type);
    if (!t || !dynamic_cast<Transform*>(t.get())) {
      ctx.Fail(path + ".transform.type", "unknown transform type '" + type + "'");
      return;
    }
    go->AddComponentPtr(std::move(t));
  }
  FieldLoader loader(*it, ctx, path + ".transform");
  go->transform()->VisitFields(loader);
}

GameObject* BuildNode(const nlohmann::json& node, Scene& scene, GameObject* parent, LoadContext& ctx,
                      const std::string& path) {
  if (!node.is_object()) {
    ctx.Fail(path, "expected an object node");
    return nullptr;
  }
  GameObject* go = nullptr;
  if (auto p = node.find("prefab"); p != node.end()) {
    if (!p->is_string()) {
      ctx.Fail(path + ".prefab", "expected a resource path");
      return nullptr;
    }
    GameObject* tmpl = Resources::LoadPrefab(p->get<std::string>());
    if (!tmpl) {
      ctx.Fail(path + ".prefab", "missing template '" + p->get<std::string>() + "'");
      return nullptr;
    }
    go = Instantiate(tmpl, parent ? parent->transform() : nullptr, false);
    go->name = tmpl->name;
    if (!parent && go->scene() != &scene) World::MoveToScene(go, scene);
  } else {
    go = World::NewObject(node.value("name", std::string("GameObject")), scene, parent);
  }
  try {
    if (node.contains("name")) go->name = node.at("name").get<std::string>();
    if (node.contains("tag")) go->tag = node.at("tag").get<std::string>();
    if (node.contains("layer")) go->SetLayer(node.at("layer").get<int>());
    if (node.contains("active")) go->SetActive(node.at("active").get<bool>());
  } catch (const std::exception& e) {
    ctx.Fail(path, e.what());
  }
  ApplyTransform(node, go, ctx, path);
  if (auto comps = node.find("components"); comps != node.end()) {
    if (!comps->is_array()) {
      ctx.Fail(path + ".components", "expected an array");
    } else {
      for (size_t i = 0; i < comps->size(); ++i) {
        const auto& cj = (*comps)[i];
        std::string cpath = path + ".components[" + std::to_string(i) + "]";
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
          ctx.Fail(cpath, "a component needs a \"type\" text");
          continue;
        }
        std::string type = cj["type"].get<std::string>();
        std::unique_ptr<Component> c = ComponentRegistry::Create(type);
        if (!c) {
          ctx.Fail(cpath + ".type", "unknown component type '" + type + "'");
          continue;
        }
        Component* raw = go->AddComponentPtr(std::move(c));
        FieldLoader loader(cj, ctx, cpath);
        raw->VisitFields(loader);
        if (cj.contains("enabled") && cj["enabled"].is_boolean()) raw->SetEnabled(cj["enabled"].get<bool>());
      }
    }
  }
  if (auto kids = node.find("children"); kids != node.end()) {
    if (!kids->is_array()) {
      ctx.Fail(path + ".children", "expected an array");
    } else {
      for (size_t i = 0; i < kids->size(); ++i)
        BuildNode((*kids)[i], scene, go, ctx, path + ".children[" + std::to_string(i) + "]");
    }
  }
  return go;
}

void ResolveRefs(LoadContext& ctx) {
  auto pending = std::move(ctx.pendingRefs);
  ctx.pendingRefs.clear();
  for (auto& fn : pending) fn(ctx);
}

void Report(const LoadContext& ctx, const char* prefix) {
  // The first error names the cause; later ones usually follow from it.
  std::string msg = std::string(prefix) + " " + ctx.errors.front();
  if (ctx.errors.size() > 1) msg += " (and " + std::to_string(ctx.errors.size() - 1) + " more)";
  Debug::LogError(msg);
}

}  // namespace

GameObject* PrefabLoader::BuildPrefab(const nlohmann::json& node, Scene& scene, const std::string& file) {
  LoadContext ctx;
  ctx.file = file;
  ctx.scene = &scene;
  GameObject* root = nullptr;
  {
    BuildScope scope;
    root = BuildNode(node, scene, nullptr, ctx, "$");
    ctx.root = root;
    if (root) ResolveRefs(ctx);
  }
  if (!ctx.ok() || !root) {
    if (ctx.ok()) ctx.Fail("$", "nothing was built");
    Report(ctx, "PREFAB:");
    if (root) DestroyImmediate(root);
    return nullptr;
  }
  return root;
}

bool PrefabLoader::BuildScene(const nlohmann::json& doc, Scene& scene, const std::string& file) {
  LoadContext ctx;
  ctx.file = file;
  ctx.scene = &scene;
  std::vector<GameObject*> roots;
  {
    BuildScope scope;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
      ctx.Fail("$", "a scene needs an \"objects\" array");
    } else {
      const auto& objs = doc["objects"];
      for (size_t i = 0; i < objs.size(); ++i)
        if (GameObject* g = BuildNode(objs[i], scene, nullptr, ctx, "$.objects[" + std::to_string(i) + "]"))
          roots.push_back(g);
      ResolveRefs(ctx);
    }
  }
  if (!ctx.ok()) {
    Report(ctx, "SCENE:");
    for (GameObject* g : roots) DestroyImmediate(g);
    return false;
  }
  std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
  for (auto& r : refs)
    if (r) World::WakeTree(r.get());
  return true;
}

}  // namespace engine
