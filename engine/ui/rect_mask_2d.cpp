/*
 * Turns mask rects into a pixel clip box for drawing and a yes-or-no answer for pointer hits. Both
 * walk up from the element's parent and skip objects without an enabled mask. The clip intersects
 * screen-aligned boxes, while the hit test checks the point in each mask's own local space.
 */
#include "engine/ui/rect_mask_2d.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

Rect RectMask2D::ScreenRect(const Canvas& canvas) const {
  auto* rt = ComponentCast<RectTransform>(transform());
  if (!rt) return {};
  Vector3 c[4];
  rt->GetWorldCorners(c);
  // The bounds start inverted so the first corner replaces them; a rotated mask yields the box
  // around its corners.
  Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (auto& w : c) {
    Vector2 s = canvas.WorldToScreen(w);
    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

std::optional<Rect> RectMask2D::ClipFor(const Transform* t, const Canvas& canvas) {
  std::optional<Rect> clip;
  for (const Transform* p = t ? t->parent() : nullptr; p; p = p->parent()) {
    auto* m = p->gameObject()->GetComponent<RectMask2D>();
    if (!m || !m->enabled()) continue;
    Rect r = m->ScreenRect(canvas);
    if (!clip) {
      clip = r;
    } else {
      float x0 = std::max(clip->x, r.x), y0 = std::max(clip->y, r.y);
      float x1 = std::min(clip->xMax(), r.xMax()), y1 = std::min(clip->yMax(), r.yMax());
      // Disjoint masks give an empty clip, not nullopt: x spans 0..10 and 20..30 give x0 = 20, x1
      // = 10 and width 0.
      clip = Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
  }
  return clip;
}

bool RectMask2D::PassesMasks(const Transform* t, Vector2 screenPoint, const Camera* camera) {
  for (const Transform* p = t ? t->parent() : nullptr; p; p = p->parent()) {
    auto* m = p->gameObject()->GetComponent<RectMask2D>();
    if (!m || !m->enabled()) continue;
    auto* rt = dynamic_cast<const RectTransform*>(p);
    if (rt && !RectTransformUtility::RectangleContainsScreenPoint(rt, screenPoint, camera)) return false;
  }
  return true;
}

}  // namespace engine
