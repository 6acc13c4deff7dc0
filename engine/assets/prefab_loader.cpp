/*
 * Turns parsed JSON nodes into live game objects. BuildNode makes or copies one object, applies
 * its fields, transform and components, then recurses into its children. Problems do not stop the
 * walk: they gather in a LoadContext together with references that must wait until the tree
 * exists. BuildPrefab and BuildScene both run that walk and then ResolveRefs inside a BuildScope,
 * and only afterwards decide whether to keep the result or destroy it. A "prefab" node goes
 * through Resources, which can lead back into BuildPrefab for another file.
 */
#include "engine/assets/prefab_loader.h"

#include <cmath>

#include "engine/assets/component_registry.h"
#include "engine/assets/field_loader.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// Layers are bits of 32-bit masks (camera culling, physics filters).
constexpr int kLayerCount = 32;
// Deeper trees are refused: every level costs stack while building (and in
// the engine's walks of the hierarchy); the game's deepest is about ten.
constexpr int kMaxDepth = 128;

// Ties the world's building flag to a scope, so an exception that leaves the build still reaches
// SetBuilding(false).
struct BuildScope {
  BuildScope() { World::SetBuilding(true); }
  ~BuildScope() { World::SetBuilding(false); }
};

// Settles the transform's type first and reads the fields second, because VisitFields runs on
// whatever go->transform() returns at that moment.
void ApplyTransform(const nlohmann::json& node, GameObject* go, LoadContext& ctx, const std::string& path) {
  auto it = node.find("transform");
  if (it == node.end()) return;
  if (!it->is_object()) {
    ctx.Fail(path + ".transform", "expected an object");
    return;
  }
  std::string type = "Transform";
  if (auto t = it->find("type"); t != it->end()) {
    if (!t->is_string()) {
      ctx.Fail(path + ".transform.type", "expected a text");
      return;
    }
    type = t->get<std::string>();
  }
  if (type != "Transform") {
    std::unique_ptr<Component> t = ComponentRegistry::Create(type);
    // An unregistered name and a registered component that is no Transform end in the same error;
    // the unique_ptr frees the rejected component.
    if (!t || !dynamic_cast<Transform*>(t.get())) {
      ctx.Fail(path + ".transform.type", "unknown transform type '" + type + "'");
      return;
    }
    go->AddComponentPtr(std::move(t));
  }
  FieldLoader loader(*it, ctx, path + ".transform");
  go->transform()->VisitFields(loader);
}

// The object's own fields; a value of the wrong kind is reported at its path.
void ApplyObjectFields(const nlohmann::json& node, GameObject* go, LoadContext& ctx, const std::string& path) {
  if (auto it = node.find("name"); it != node.end()) {
    if (it->is_string()) go->name = it->get<std::string>();
    else ctx.Fail(path + ".name", "expected a text");
  }
  if (auto it = node.find("tag"); it != node.end()) {
    if (it->is_string()) go->tag = it->get<std::string>();
    else ctx.Fail(path + ".tag", "expected a text");
  }
  if (auto it = node.find("layer"); it != node.end()) {
    // Accepts 3 and 3.0 alike. 2.5 or a text turns into -1 and fails the range check below, which
    // compares doubles so that a value like 1e20 is never cast to int.
    const bool whole = it->is_number_integer() || (it->is_number_float() && it->get<double>() == std::trunc(it->get<double>()));
    const double layer = whole ? it->get<double>() : -1;
    if (layer >= 0 && layer < kLayerCount) go->SetLayer(int(layer));
    else ctx.Fail(path + ".layer", "expected a whole number from 0 to " + std::to_string(kLayerCount - 1));
  }
  if (auto it = node.find("active"); it != node.end()) {
    if (it->is_boolean()) go->SetActive(it->get<bool>());
    else ctx.Fail(path + ".active", "expected true or false");
  }
}

// Returns null only when no object could be made for this node. Later mistakes are recorded in ctx
// and the object is still returned, so callers must check ctx.ok() as well as the pointer.
GameObject* BuildNode(const nlohmann::json& node, Scene& scene, GameObject* parent, LoadContext& ctx,
                      const std::string& path, int depth = 0) {
  if (depth > kMaxDepth) {
    std::string why = "objects nested deeper than ";
    why += std::to_string(kMaxDepth);
    why += " levels";
    ctx.Fail(path, why);
    return nullptr;
  }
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
    std::string why;
    // Passing `why` keeps the template's failure from being logged on its own; it becomes part of
    // this node's error, with this node's path in front.
    GameObject* tmpl = Resources::LoadPrefab(p->get<std::string>(), &why);
    if (!tmpl) {
      ctx.Fail(path + ".prefab", "template '" + p->get<std::string>() + "': " + why);
      return nullptr;
    }
    // The copy starts with the template's own name, which ApplyObjectFields replaces when the node
    // gives one.
    go = Instantiate(tmpl, parent ? parent->transform() : nullptr, false);
    go->name = tmpl->name;
    // Without a parent nothing ties the copy to the requested scene, so it is moved there if it
    // landed elsewhere.
    if (!parent && go->scene() != &scene) World::MoveToScene(go, scene);
  } else {
    go = World::NewObject("GameObject", scene, parent);
  }
  ApplyObjectFields(node, go, ctx, path);
  ApplyTransform(node, go, ctx, path);
  if (auto comps = node.find("components"); comps != node.end()) {
    if (!comps->is_array()) {
      ctx.Fail(path + ".components", "expected an array");
    } else {
      for (size_t i = 0; i < comps->size(); ++i) {
        const auto& cj = (*comps)[i];
        std::string cpath = path + ".components[" + std::to_string(i) + "]";
        // The order of the tests matters: reading a missing key with [] on a const JSON value is
        // undefined, so contains() has to come first.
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
        // The unique_ptr is empty after the move, so the returned pointer is used from here on.
        // Fields are read before "enabled" is applied, so SetEnabled acts on a filled component.
        Component* raw = go->AddComponentPtr(std::move(c));
        FieldLoader loader(cj, ctx, cpath);
        raw->VisitFields(loader);
        if (auto en = cj.find("enabled"); en != cj.end()) {
          if (en->is_boolean()) raw->SetEnabled(en->get<bool>());
          else ctx.Fail(cpath + ".enabled", "expected true or false");
        }
      }
    }
  }
  if (auto kids = node.find("children"); kids != node.end()) {
    if (!kids->is_array()) {
      ctx.Fail(path + ".children", "expected an array");
    } else {
      // A failed child is not noticed here; its error in ctx fails the whole load. Paths grow with
      // each level, as in $.children[0].children[2].
      for (size_t i = 0; i < kids->size(); ++i)
        BuildNode((*kids)[i], scene, go, ctx, path + ".children[" + std::to_string(i) + "]", depth + 1);
    }
  }
  return go;
}

// Takes the list out of the context before running it, so a callback that adds another entry
// cannot disturb the loop. Such an entry is not run in this pass.
void ResolveRefs(LoadContext& ctx) {
  auto pending = std::move(ctx.pendingRefs);
  ctx.pendingRefs.clear();
  for (auto& fn : pending) fn(ctx);
}

// The first error names the cause; later ones usually follow from it.
std::string Summary(const LoadContext& ctx) {
  // front() needs at least one error, so callers come here only after a failure was recorded.
  // Three errors give the first one plus "(and 2 more)".
  std::string msg = ctx.errors.front();
  if (ctx.errors.size() > 1) msg += " (and " + std::to_string(ctx.errors.size() - 1) + " more)";
  return msg;
}

void Report(const LoadContext& ctx, const char* prefix) { Debug::LogError(std::string(prefix) + " " + Summary(ctx)); }

}  // namespace

GameObject* PrefabLoader::BuildPrefab(const nlohmann::json& node, Scene& scene, const std::string& file,
                                      std::string* error) {
  LoadContext ctx;
  ctx.file = file;
  ctx.scene = &scene;
  GameObject* root = nullptr;
  {
    BuildScope scope;
    root = BuildNode(node, scene, nullptr, ctx, "$");
    // Set before ResolveRefs because the callbacks receive this context.
    ctx.root = root;
    if (root) ResolveRefs(ctx);
  }
  if (!ctx.ok() || !root) {
    // Summary reads the first error, so a missing root without one gets a message here.
    if (ctx.ok()) ctx.Fail("$", "nothing was built");
    if (error) *error = Summary(ctx);
    else Report(ctx, "PREFAB:");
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
      // Runs once after the last root, so a reference can reach an object listed later in the
      // file.
      ResolveRefs(ctx);
    }
  }
  if (!ctx.ok()) {
    Report(ctx, "SCENE:");
    for (GameObject* g : roots) DestroyImmediate(g);
    return false;
  }
  // Waking one tree may destroy another root. A Ref then tests false and is skipped, where a raw
  // pointer would dangle.
  std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
  for (auto& r : refs)
    if (r) World::WakeTree(r.get());
  return true;
}

}  // namespace engine
