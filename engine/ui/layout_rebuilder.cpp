/*
 * Lays out one UI subtree by flattening its active rects into a parent-first list and walking that
 * list twice per axis. The backward walk lets groups measure themselves after their children, and
 * the forward walk lets fitters and groups hand sizes and positions down. Beside that pass sit a
 * shared change counter and a structural hash, which let a caller compare against saved values.
 */
#include "engine/ui/layout_rebuilder.h"

#include <functional>

#include "engine/core/game_object.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
uint64_t g_dirty = 0;

bool HasLayout(const GameObject* go) {
  for (auto& c : go->components())
    if (c && c->enabled() && (dynamic_cast<LayoutGroup*>(c.get()) || dynamic_cast<ContentSizeFitter*>(c.get())))
      return true;
  return false;
}

// An inactive rect prunes its whole subtree, and a child without a RectTransform ends the walk on
// that branch.
void Collect(RectTransform* rt, std::vector<RectTransform*>& out, bool& any) {
  if (!rt->gameObject()->activeInHierarchy()) return;
  out.push_back(rt);
  any = any || HasLayout(rt->gameObject());
  for (Transform* c : rt->children())
    if (auto* r = ComponentCast<RectTransform>(c)) Collect(r, out, any);
}
}  // namespace

void LayoutRebuilder::MarkDirty() { ++g_dirty; }

namespace {
// Multiplying after the xor makes the result depend on order, so swapping two siblings changes the
// signature.
uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull; }

void Sign(RectTransform* rt, uint64_t& h) {
  if (!rt->gameObject()->activeInHierarchy()) return;
  // Instance ids, not addresses: a new object may reuse a freed one's memory.
  h = Mix(h, uint64_t(uint32_t(rt->GetInstanceID())));
  // The shift frees bit 0 for the enabled flag: id 5 gives 10 when disabled and 11 when enabled.
  for (auto& c : rt->gameObject()->components())
    if (c) h = Mix(h, (uint64_t(uint32_t(c->GetInstanceID())) << 1) ^ uint64_t(c->enabled()));
  h = Mix(h, 0x2f);  // end of this rect's components
  for (Transform* c : rt->children())
    if (auto* r = ComponentCast<RectTransform>(c)) Sign(r, h);
  // Without this marker, A holding B and C would feed the same values as A holding B that holds C.
  h = Mix(h, 0x3f);  // end of its children
}
}  // namespace

uint64_t LayoutRebuilder::TreeSignature(RectTransform* root) {
  uint64_t h = 0xcbf29ce484222325ull;
  if (root) Sign(root, h);
  return h;
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
  if (!root) return;
  std::vector<RectTransform*> order;  // parents before children
  bool any = false;
  Collect(root, order, any);
  if (!any) return;
  for (int axis = 0; axis < 2; ++axis) {
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      for (LayoutGroup* g : (*it)->gameObject()->GetComponents<LayoutGroup>())
        if (g->enabled()) g->CalculateLayoutInput(axis);
    for (RectTransform* rt : order) {
      // Fitters go before groups on the same object, so a group places its children inside the
      // size just fitted.
      for (ContentSizeFitter* f : rt->gameObject()->GetComponents<ContentSizeFitter>())
        if (f->enabled()) f->SetLayout(axis);
      for (LayoutGroup* g : rt->gameObject()->GetComponents<LayoutGroup>())
        if (g->enabled()) g->SetLayout(axis);
    }
  }
}

void LayoutRebuilder::RebuildTree(RectTransform* root) { ForceRebuildLayoutImmediate(root); }

uint64_t LayoutRebuilder::dirtyCount() { return g_dirty; }

}  // namespace engine
