// RectTransform: the transform of UI objects. Besides the local pose it
// places a rectangle relative to the parent's rectangle:
//   anchorMin/anchorMax  normalised points of the parent rect the corners hang on
//   pivot                normalised point of this rect that sits at the position
//   anchoredPosition     the pivot's offset from the anchor reference point
//                        (the anchors' box interpolated by the pivot), in parent units
//   sizeDelta            the rect's size minus the anchors' box size
// so that rect size = sizeDelta + (anchorMax - anchorMin) * parent size, and
// the local position = anchor reference point + anchoredPosition. Moving the
// transform (SetLocalPosition, SetPosition) updates anchoredPosition; changing
// any of the values above moves the object and re-places its child rects.
// Reparenting keeps anchoredPosition and sizeDelta (unless the world pose is
// kept). A parent without a RectTransform counts as an empty rect at its origin.
//
// Prefab JSON: "transform": {"type": "RectTransform", "anchorMin": [0.5, 1],
//   "anchorMax": [0.5, 1], "pivot": [0.5, 0.5], "anchoredPosition": [0, -100],
//   "sizeDelta": [300, 80], "scale": [1, 1, 1]}; "position" still gives z
//   (and x, y when "anchoredPosition" is absent).
#pragma once
#include <type_traits>

#include "engine/core/fields.h"
#include "engine/core/transform.h"

namespace engine {

class RectTransform final : public Transform {
  DROVIK_COMPONENT(RectTransform)

  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

  RectTransform() = default;

  // Bumped by every change of any rect's size, anchors, pivot or parent:
  // the layout pass compares it instead of the serial of all transforms,
  // which physics bumps every step. Moving a rect (anchored position, local
  // pose) changes no size and bumps only moveSerial, which hit testing reads.
  static uint64_t layoutSerial() { return layoutSerial_; }
  static uint64_t moveSerial() { return moveSerial_; }

  // Defaults: anchors (0.5, 0.5), pivot (0.5, 0.5), anchoredPosition (0, 0), sizeDelta (100, 100).
  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  void SetAnchoredPositionX(float x) { SetAnchoredPosition({x, anchoredPosition_.y}); }
  void SetAnchoredPositionY(float y) { SetAnchoredPosition({anchoredPosition_.x, y}); }
  void SetSizeDelta(Vector2 v);

  // Lower-left and upper-right corners relative to their anchors.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);

  // The rectangle in this transform's local space (its origin at the pivot).
  Rect rect() const;
  // Corners in local / world space: bottom-left, top-left, top-right, bottom-right.
  void GetLocalCorners(Vector3 corners[4]) const;
  void GetWorldCorners(Vector3 corners[4]) const;

  // Sets the size along one axis keeping the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors to one parent edge and places the rect `inset` units inside it.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // The parent's RectTransform, or null.
  RectTransform* parentRect() const;
  // Re-places this rect and every child rect from the current values.
  void ForceUpdateRectTransforms();

  // Bumped whenever this rect's size or placement changes.
  uint64_t rectVersion() const { return rectVersion_; }

  template <class V>
  void Fields(V& v) {
    Transform::Fields(v);
    v("anchorMin", anchorMin_);
    v("anchorMax", anchorMax_);
    v("pivot", pivot_);
    v("anchoredPosition", anchoredPosition_);
    v("sizeDelta", sizeDelta_);
    if (v.Loading()) AfterLoad(v.Has("anchoredPosition") || !v.Has("position"));
  }

protected:
  void Awake() override;
  void OnLocalChanged() override;
  void OnParentChanged() override;

private:
  Vector2 AnchorReference() const;
  // Places the rect from anchoredPosition, or (for a file that gives only
  // "position") derives anchoredPosition from the position.
  void AfterLoad(bool fromAnchoredPosition);
  // Local position from anchoredPosition, then (when the rect itself
  // changed, not only its place) the children.
  void Place(bool rectChanged = true);
  void PlaceChildren();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100, 100};
  bool placing_ = false;
  uint64_t rectVersion_ = 0;
  static inline uint64_t layoutSerial_ = 0;
  static inline uint64_t moveSerial_ = 0;
};

}  // namespace engine
