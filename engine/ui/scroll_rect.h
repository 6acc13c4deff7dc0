// ScrollRect: drags a content rect inside a viewport. Movement is clamped:
// the content never leaves a gap at the viewport's top or bottom (content
// shorter than the viewport stays at the top). Vertical by default.
#pragma once
#include "engine/core/math.h"
#include "engine/ui/event_interfaces.h"
#include "engine/ui/ui_event.h"

namespace engine {

class RectTransform;

class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  DROVIK_COMPONENT(ScrollRect)

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // null: this object's rect
  bool horizontal = false;
  bool vertical = true;
  UIEvent<Vector2> onValueChanged;  // normalised position

  // 0 = content scrolled to its bottom, 1 = at its top.
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v);
  bool isDragging() const { return dragging_; }

  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

  // Pulls the content back inside the limits.
  void ClampContent();

  template <class V>
  void Fields(V& v) {
    v("content", content);
    v("viewport", viewport);
    v("horizontal", horizontal);
    v("vertical", vertical);
  }

protected:
  void LateUpdate() override;

private:
  RectTransform* View() const;
  // Content and view boxes in the view's local space.
  bool Boxes(Rect& contentBox, Rect& viewBox) const;
  bool dragging_ = false;
  Vector2 pointerStart_;
  Vector2 contentStart_;
};

}  // namespace engine
