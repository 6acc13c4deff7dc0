// Layout groups place their active children in a row (HorizontalLayoutGroup)
// or a column (VerticalLayoutGroup) inside their own rect minus `padding`,
// `spacing` apart, aligned by `childAlignment`. With childControlWidth /
// childControlHeight they also size the children (from their preferred
// sizes, see LayoutUtility; childForceExpand* shares out the spare space);
// otherwise children keep their own size. A child with a LayoutElement that
// ignores layout is left alone. Groups are rebuilt by LayoutRebuilder.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/text.h"

namespace engine {

class RectTransform;

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;  // canvas units
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  template <class V>
  void Fields(V& v) {
    v("left", left);
    v("right", right);
    v("top", top);
    v("bottom", bottom);
  }
};

// Min, preferred and flexible sizes of a rect along one axis.
class LayoutUtility {
public:
  static float GetMinSize(const RectTransform* rt, int axis);
  static float GetPreferredSize(const RectTransform* rt, int axis);
  static float GetFlexibleSize(const RectTransform* rt, int axis);
};

class LayoutGroup : public Component {
public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  RectTransform* rectTransform() const;
  // Children taking part in layout, in order.
  std::vector<RectTransform*> rectChildren() const;

  // Sizes this group wants along an axis (after CalculateLayoutInput).
  float minSize(int axis) const { return total_[axis][0]; }
  float preferredSize(int axis) const { return total_[axis][1]; }
  float flexibleSize(int axis) const { return total_[axis][2]; }

  // The two passes of a rebuild, per axis: sizes from the children up, then
  // placement down into the children.
  virtual void CalculateLayoutInput(int axis) = 0;
  virtual void SetLayout(int axis) = 0;

protected:
  LayoutGroup() = default;
  template <class V>
  void GroupFields(V& v) {
    v("padding", padding);
    v("childAlignment", childAlignment);
  }
  void SetTotals(int axis, float mn, float pref, float flex) { total_[axis][0] = mn; total_[axis][1] = pref; total_[axis][2] = flex; }
  float AlignmentOnAxis(int axis) const;
  void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) const;
  void SetChildAlongAxisKeepSize(RectTransform* child, int axis, float pos) const;
  float StartOffset(int axis, float requiredSpace) const;

  float total_[2][3] = {{0, 0, 0}, {0, 0, 0}};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
  float spacing = 0;  // canvas units between children
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool reverseArrangement = false;

  void CalculateLayoutInput(int axis) override { CalcAlongAxis(axis, vertical_); }
  void SetLayout(int axis) override { SetChildrenAlongAxis(axis, vertical_); }

protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
  template <class V>
  void HVFields(V& v) {
    GroupFields(v);
    v("spacing", spacing);
    v("childForceExpandWidth", childForceExpandWidth);
    v("childForceExpandHeight", childForceExpandHeight);
    v("childControlWidth", childControlWidth);
    v("childControlHeight", childControlHeight);
    v("reverseArrangement", reverseArrangement);
  }

private:
  void GetChildSizes(RectTransform* child, int axis, bool control, bool expand, float& mn, float& pref,
                     float& flex) const;
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);
  bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  DROVIK_COMPONENT(HorizontalLayoutGroup)
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
  template <class V>
  void Fields(V& v) { HVFields(v); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  DROVIK_COMPONENT(VerticalLayoutGroup)
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
  template <class V>
  void Fields(V& v) { HVFields(v); }
};

}  // namespace engine
