#include "game/ui/framework/view_registry.h"

#include <algorithm>
#include <unordered_map>

#include "game/ui/framework/base_view.h"

namespace {

// A view's Awake and OnDestroy come in pairs (the engine calls OnDestroy only
// on a component that woke), so the pointers here are never stale. The key is
// the type's tag; the lists keep waking order, so no answer depends on where
// an object happens to live in memory.
std::unordered_map<const void*, std::vector<BaseView*>>& Registry() {
  static std::unordered_map<const void*, std::vector<BaseView*>> registry;
  return registry;
}

}  // namespace

void ViewRegistry::Add(BaseView* view) {
  if (!view) return;
  std::vector<BaseView*>& list = Registry()[view->TypeTag()];
  if (std::find(list.begin(), list.end(), view) == list.end()) list.push_back(view);
}

void ViewRegistry::Remove(BaseView* view) {
  if (!view) return;
  auto it = Registry().find(view->TypeTag());
  if (it == Registry().end()) return;
  // Keep waking order: a look-up returns the oldest shown view, as a scan of the scene did.
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), view), list.end());
}

const std::vector<BaseView*>& ViewRegistry::Views(const void* typeTag) {
  static const std::vector<BaseView*> none;
  auto it = Registry().find(typeTag);
  return it == Registry().end() ? none : it->second;
}

size_t ViewRegistry::Count() {
  size_t n = 0;
  for (const auto& [tag, list] : Registry()) n += list.size();
  return n;
}
