/*
 * Keeps a UI rect's local position and its anchored values in step in both directions. A changed
 * value leads to Place, which works out the local position from the parent's rect and passes the
 * change on to child rects; a move made on the transform itself arrives in OnLocalChanged, which
 * derives the anchored position back. Sizes are not cached, so rect() depends on the current
 * values of the parent rects above it.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
// A NaN stored in a rect would spread through rect() into the sizes and positions of its
// descendants, so a refused value leaves the old one in place.
bool Check(Vector2 v, const RectTransform* t, const char* what) {
  if (Finite(v)) return true;
  Debug::LogWarning(std::string("UI: refused a ") + what + " that is not finite", t->gameObject());
  return false;
}
}  // namespace

RectTransform* RectTransform::parentRect() const { return ComponentCast<RectTransform>(parent()); }

// Recurses up through the parent rects. With sizeDelta -20, anchors 0 to 1 and a parent 300 wide,
// the width is 280, and a pivot of 0.5 puts x at -140.
Rect RectTransform::rect() const {
  Vector2 parentSize;
  if (RectTransform* p = parentRect()) parentSize = p->rect().size();
  Vector2 size{sizeDelta_.x + (anchorMax_.x - anchorMin_.x) * parentSize.x,
               sizeDelta_.y + (anchorMax_.y - anchorMin_.y) * parentSize.y};
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
  Rect pr;
  if (RectTransform* p = parentRect()) pr = p->rect();
  float ax = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
  float ay = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
  return {pr.x + pr.width * ax, pr.y + pr.height * ay};
}

void RectTransform::Place(bool rectChanged) {
  Vector2 ref = AnchorReference();
  Vector3 lp = localPosition();
  Vector3 want{ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, lp.z};
  // The counters rise even if the position comes out equal, because a pivot or anchor change can
  // alter the rect without moving it.
  ++rectVersion_;
  ++moveSerial_;
  if (rectChanged) ++layoutSerial_;
  if (!(want == lp)) {
    // Without the flag, the OnLocalChanged callback from this write would recompute
    // anchoredPosition_ from the rounded sum and count the move twice.
    placing_ = true;
    SetLocalPosition(want);
    placing_ = false;
  }
  // Children are placed against this rect's size and pivot, not its place.
  if (rectChanged) PlaceChildren();
}

void RectTransform::PlaceChildren() {
  for (Transform* c : children())
    if (auto* rt = ComponentCast<RectTransform>(c)) rt->Place();
}

// Children and layoutSerial_ are left alone: a move changes no size, and the children's local
// positions stay valid.
void RectTransform::OnLocalChanged() {
  if (placing_) return;
  Vector2 ref = AnchorReference();
  Vector3 lp = localPosition();
  anchoredPosition_ = {lp.x - ref.x, lp.y - ref.y};
  ++rectVersion_;
  ++moveSerial_;
}

void RectTransform::OnParentChanged() { Place(); }

void RectTransform::Awake() { Place(); }

void RectTransform::AfterLoad(bool fromAnchoredPosition) {
  if (fromAnchoredPosition) Place();
  else OnLocalChanged();
}

void RectTransform::ForceUpdateRectTransforms() { Place(); }

void RectTransform::SetAnchorMin(Vector2 v) {
  if (!Check(v, this, "anchor")) return;
  anchorMin_ = v;
  Place();
}
void RectTransform::SetAnchorMax(Vector2 v) {
  if (!Check(v, this, "anchor")) return;
  anchorMax_ = v;
  Place();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  // Both values are checked before either is stored, so a refused call changes nothing.
  if (!Check(min, this, "anchor") || !Check(max, this, "anchor")) return;
  anchorMin_ = min;
  anchorMax_ = max;
  Place();
}
void RectTransform::SetPivot(Vector2 v) {
  if (!Check(v, this, "pivot")) return;
  pivot_ = v;
  Place();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
  if (!Check(v, this, "anchored position")) return;
  if (v == anchoredPosition_) return;
  anchoredPosition_ = v;
  // Passing false skips the children and layoutSerial_, so dragging a rect around does not
  // register as a layout change.
  Place(false);
}
void RectTransform::SetSizeDelta(Vector2 v) {
  if (!Check(v, this, "size")) return;
  if (v == sizeDelta_) return;
  sizeDelta_ = v;
  ++rectVersion_;
  ++layoutSerial_;
  ++moveSerial_;
  // This rect's own local position does not depend on sizeDelta_, so only the children need
  // placing again.
  PlaceChildren();
}

Vector2 RectTransform::offsetMin() const {
  return {anchoredPosition_.x - sizeDelta_.x * pivot_.x, anchoredPosition_.y - sizeDelta_.y * pivot_.y};
}
Vector2 RectTransform::offsetMax() const {
  return {anchoredPosition_.x + sizeDelta_.x * (1 - pivot_.x), anchoredPosition_.y + sizeDelta_.y * (1 - pivot_.y)};
}
// Moves the lower-left corner while the upper-right one stays. With size 100, pivot 0.5 and
// position 0, setting -30 in place of -50 gives d = 20, size 80 and position 10, so offsetMax is
// still 50.
void RectTransform::SetOffsetMin(Vector2 v) {
  if (!Check(v, this, "offset")) return;
  Vector2 d = v - offsetMin();
  sizeDelta_ -= d;
  anchoredPosition_ += Vector2{d.x * (1 - pivot_.x), d.y * (1 - pivot_.y)};
  Place();
}
void RectTransform::SetOffsetMax(Vector2 v) {
  if (!Check(v, this, "offset")) return;
  Vector2 d = v - offsetMax();
  sizeDelta_ += d;
  anchoredPosition_ += Vector2{d.x * pivot_.x, d.y * pivot_.y};
  Place();
}

void RectTransform::GetLocalCorners(Vector3 c[4]) const {
  Rect r = rect();
  c[0] = {r.xMin(), r.yMin(), 0};
  c[1] = {r.xMin(), r.yMax(), 0};
  c[2] = {r.xMax(), r.yMax(), 0};
  c[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 c[4]) const {
  GetLocalCorners(c);
  for (int i = 0; i < 4; ++i) c[i] = TransformPoint(c[i]);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  if (!std::isfinite(size)) return;
  int a = int(axis);
  Vector2 parentSize;
  if (RectTransform* p = parentRect()) parentSize = p->rect().size();
  Vector2 sd = sizeDelta_;
  // Solves rect()'s size formula for sizeDelta: a width of 280 under a parent 300 wide with
  // anchors 0 to 1 needs -20.
  if (a == 0) sd.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
  else sd.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
  SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  if (!std::isfinite(inset) || !std::isfinite(size)) return;
  bool vertical = edge == Edge::Top || edge == Edge::Bottom;
  bool end = edge == Edge::Top || edge == Edge::Right;
  float anchor = end ? 1.f : 0.f;
  if (!vertical) {
    anchorMin_.x = anchorMax_.x = anchor;
    sizeDelta_.x = size;
    // The position is that of the pivot, not of the edge. For the right edge with inset 10, size
    // 100 and pivot 0.5 it is -60, which puts the right side at -10.
    anchoredPosition_.x = end ? -inset - size * (1 - pivot_.x) : inset + size * pivot_.x;
  } else {
    anchorMin_.y = anchorMax_.y = anchor;
    sizeDelta_.y = size;
    anchoredPosition_.y = end ? -inset - size * (1 - pivot_.y) : inset + size * pivot_.y;
  }
  Place();
}

}  // namespace engine
