/*
 * Moves a content rect behind a view, by pointer drags or by normalised positions, and pulls it
 * back where a gap would show. Both rects are compared in the view's local space, and the result
 * is written to the content's anchored position. A drag saves its starting pointer and content
 * positions, applies later moves as an offset from them and clamps. Between drags LateUpdate
 * repeats the clamp, which catches content or view changing size.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>

#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return ComponentCast<RectTransform>(transform());
}

bool ScrollRect::Boxes(Rect& c, Rect& v) const {
  RectTransform* ct = content.get();
  RectTransform* vt = View();
  if (!ct || !vt) return false;
  Vector3 w[4];
  ct->GetWorldCorners(w);
  // Taking the extent of all four corners measures the content correctly even when it is scaled or
  // rotated relative to the view.
  Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (auto& p : w) {
    Vector3 l = vt->InverseTransformPoint(p);
    lo = {std::min(lo.x, l.x), std::min(lo.y, l.y)};
    hi = {std::max(hi.x, l.x), std::max(hi.y, l.y)};
  }
  c = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  v = vt->rect();
  return true;
}

namespace {
// How far the content must move along one axis to leave no gap; `pinHigh`
// keeps short content at the high end (the top).
float Correction(float cMin, float cMax, float vMin, float vMax, bool pinHigh) {
  // Short content is held at one end: 0..50 in a view of 0..200 moves by 150 when pinned high and
  // by 0 otherwise.
  if (cMax - cMin <= vMax - vMin) return pinHigh ? vMax - cMax : vMin - cMin;
  // Longer content can leave a gap at one end only: -250..150 in a view of 0..200 moves by 50 to
  // meet the high edge.
  if (cMax < vMax) return vMax - cMax;
  if (cMin > vMin) return vMin - cMin;
  return 0;
}
}  // namespace

void ScrollRect::ClampContent() {
  RectTransform* ct = content.get();
  RectTransform* vt = View();
  Rect c, v;
  if (!ct || !vt || !Boxes(c, v)) return;
  Vector2 d;
  if (vertical) d.y = Correction(c.yMin(), c.yMax(), v.yMin(), v.yMax(), true);
  if (horizontal) d.x = Correction(c.xMin(), c.xMax(), v.xMin(), v.xMax(), false);
  if (d == Vector2{}) return;
  // The offset is in the view's space; move the content in its parent's.
  Vector3 w0 = vt->TransformPoint({0, 0, 0}), w1 = vt->TransformPoint({d.x, d.y, 0});
  Transform* cp = ct->parent();
  // Two points are converted and subtracted because the offset is a direction: the origins of both
  // spaces cancel, while scale and rotation still apply.
  Vector3 l0 = cp ? cp->InverseTransformPoint(w0) : w0, l1 = cp ? cp->InverseTransformPoint(w1) : w1;
  ct->SetAnchoredPosition(ct->anchoredPosition() + Vector2{l1.x - l0.x, l1.y - l0.y});
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* ct = content.get();
  RectTransform* vt = View();
  if (!ct || !vt) return;
  // From the press, so the content follows the finger from where it touched.
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(vt, e.pressPosition, e.pressEventCamera,
                                                                pointerStart_))
    return;
  contentStart_ = ct->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* ct = content.get();
  RectTransform* vt = View();
  if (!dragging_ || !ct || !vt) return;
  Vector2 local;
  // The view stays still while the content moves, so its local space gives a steady measure of the
  // pointer.
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(vt, e.position, e.pressEventCamera, local)) return;
  Vector2 d = local - pointerStart_;
  // Starting from the saved position each time stops clamping from adding drift: a pointer 30
  // units past the limit must come back 30 before the content moves again.
  Vector2 pos = contentStart_;
  if (horizontal) pos.x += d.x;
  if (vertical) pos.y += d.y;
  ct->SetAnchoredPosition(pos);
  ClampContent();
  // Read after the clamp, so listeners get the position actually reached.
  onValueChanged.Invoke({horizontalNormalizedPosition(), verticalNormalizedPosition()});
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::LateUpdate() {
  if (!dragging_) ClampContent();
}

float ScrollRect::verticalNormalizedPosition() const {
  Rect c, v;
  if (!Boxes(c, v)) return 0;
  float range = c.height - v.height;
  // With nothing to scroll, the answer is just which end: content pinned to the top of a taller
  // view has its bottom above the view's and reads 1.
  if (range <= 0) return c.yMin() > v.yMin() ? 1.f : 0.f;
  // 0 means the bottom edges meet and 1 the top edges: content at -300..200 in a view of 0..200
  // has range 300 and gives 300 / 300 = 1.
  return std::clamp((v.yMin() - c.yMin()) / range, 0.f, 1.f);
}

void ScrollRect::SetVerticalNormalizedPosition(float n) {
  RectTransform* ct = content.get();
  Rect c, v;
  if (!ct || !Boxes(c, v) || !std::isfinite(n)) return;
  float range = c.height - v.height;
  if (range <= 0) return;
  // Inverts the getter: with a range of 300, n = 0.5 wants the content's low edge 150 below the
  // view's.
  float wantMin = v.yMin() - std::clamp(n, 0.f, 1.f) * range;
  ct->SetAnchoredPositionY(ct->anchoredPosition().y + (wantMin - c.yMin()));
}

float ScrollRect::horizontalNormalizedPosition() const {
  Rect c, v;
  if (!Boxes(c, v)) return 0;
  float range = c.width - v.width;
  // ClampContent holds narrow content at the left edge, which is position 0.
  if (range <= 0) return 0;
  return std::clamp((v.xMin() - c.xMin()) / range, 0.f, 1.f);
}

void ScrollRect::SetHorizontalNormalizedPosition(float n) {
  RectTransform* ct = content.get();
  Rect c, v;
  if (!ct || !Boxes(c, v) || !std::isfinite(n)) return;
  float range = c.width - v.width;
  if (range <= 0) return;
  float wantMin = v.xMin() - std::clamp(n, 0.f, 1.f) * range;
  ct->SetAnchoredPositionX(ct->anchoredPosition().x + (wantMin - c.xMin()));
}

}  // namespace engine
