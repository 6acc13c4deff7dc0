/*
 * Holds a number inside a range and shows it by moving the anchors of the fill and handle rects. A
 * press or drag goes through UpdateDrag, which turns the pointer position into a 0..1 fraction,
 * then through SetNormalizedValue to Set, where the stored value changes and listeners are told.
 * The range setters also end in Set, so a narrower range corrects the value and reports it.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

float Slider::ClampValue(float v) const {
  if (!std::isfinite(v)) v = minValue_;
  // std::clamp needs lo <= hi, so a range given backwards, such as 10 to 0, is ordered first.
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers_) v = std::round(v);
  return v;
}

float Slider::value() const { return ClampValue(value_); }

void Slider::Set(float v, bool notify) {
  float nv = ClampValue(v);
  // An unchanged value raises no event but still redraws: widening 0..10 to 0..20 leaves 5 as it
  // is, yet moves it from 0.5 to 0.25.
  if (nv == value_) {
    UpdateVisuals();
    return;
  }
  value_ = nv;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
  if (!std::isfinite(v)) return;
  minValue_ = v;
  Set(value_, true);
}
void Slider::SetMaxValue(float v) {
  if (!std::isfinite(v)) return;
  maxValue_ = v;
  Set(value_, true);
}
void Slider::SetWholeNumbers(bool v) {
  wholeNumbers_ = v;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  if (minValue_ == maxValue_) return 0.f;
  return std::clamp((value() - minValue_) / (maxValue_ - minValue_), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float n) {
  if (!std::isfinite(n)) return;
  SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(n, 0.f, 1.f));
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  value_ = ClampValue(value_);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  float n = normalizedValue();
  bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  int axis = vertical ? 1 : 0;
  auto setAxis = [axis](Vector2 v, float x) { if (axis == 0) v.x = x; else v.y = x; return v; };
  if (RectTransform* f = fillRect.get()) {
    Vector2 mn = f->anchorMin(), mx = f->anchorMax();
    // Reversed directions grow from the far end: n = 0.3 fills 0.7 to 1 and puts the handle at
    // 0.7.
    if (reverse) { mn = setAxis(mn, 1 - n); mx = setAxis(mx, 1); }
    else { mn = setAxis(mn, 0); mx = setAxis(mx, n); }
    f->SetAnchors(mn, mx);
  }
  if (RectTransform* h = handleRect.get()) {
    float p = reverse ? 1 - n : n;
    h->SetAnchors(setAxis(h->anchorMin(), p), setAxis(h->anchorMax(), p));
  }
}

void Slider::UpdateDrag(const PointerEventData& e) {
  // The handle's parent is the preferred track, then the fill's parent, then this object's own
  // rect.
  RectTransform* area = nullptr;
  if (RectTransform* h = handleRect.get()) area = h->parentRect();
  if (!area)
    if (RectTransform* f = fillRect.get()) area = f->parentRect();
  if (!area) area = ComponentCast<RectTransform>(transform());
  if (!area) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera, local)) return;
  Rect r = area->rect();
  bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  float size = vertical ? r.height : r.width;
  if (size <= 0) return;
  // local and r share the area's space, so the rect's own origin comes off: x = 0 in a rect that
  // starts at -50 and is 200 wide gives 0.25.
  float n = vertical ? (local.y - r.y) / size : (local.x - r.x) / size;
  n = std::clamp(n, 0.f, 1.f);
  SetNormalizedValue(reverse ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (!IsInteractable()) return;
  UpdateDrag(e);
}

}  // namespace engine
