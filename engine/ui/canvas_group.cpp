/*
 * Works out the alpha, interactability and pointer blocking that apply to a UI object, each query
 * folding one field over the same walk through the enabled groups on it and its ancestors.
 */
#include "engine/ui/canvas_group.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace engine {

namespace {
template <class F>
void Walk(const Transform* t, F&& f) {
  for (; t; t = t->parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      f(*g);
      // The stop takes effect after the whole object is done, so its other enabled groups still
      // count.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

float CanvasGroup::AlphaAt(const Transform* t) {
  float a = 1.f;
  Walk(t, [&](const CanvasGroup& g) { a *= std::clamp(g.alpha, 0.f, 1.f); });
  return a;
}

bool CanvasGroup::InteractableAt(const Transform* t) {
  bool ok = true;
  Walk(t, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
  return ok;
}

bool CanvasGroup::BlocksRaycastsAt(const Transform* t) {
  bool ok = true;
  Walk(t, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
  return ok;
}

}  // namespace engine
