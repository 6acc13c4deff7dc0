/*
 * Measures and places the children of layout groups, one axis at a time (0 horizontal, 1
 * vertical). LayoutUtility answers size queries from a LayoutElement first, then a nested group,
 * then, for preferred sizes, the graphics. CalcAlongAxis sums these into the group's totals, and
 * SetChildrenAlongAxis reads the totals back to share out the real size, so measuring has to come
 * first on an axis. Nested groups are read through their own totals and therefore need measuring
 * before their parent. ContentSizeFitter uses the same queries to size its own rect.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
LayoutElement* ElementOf(const RectTransform* rt) {
  auto* e = rt->gameObject()->GetComponent<LayoutElement>();
  // A disabled element counts as absent, so its sizes and its ignoreLayout flag have no effect.
  return e && e->enabled() ? e : nullptr;
}
LayoutGroup* GroupOf(const RectTransform* rt) {
  auto* g = rt->gameObject()->GetComponent<LayoutGroup>();
  return g && g->enabled() ? g : nullptr;
}
float GraphicPreferred(const RectTransform* rt, int axis) {
  // Starting from 0 turns the negative "none" answer of a graphic into no preference.
  float best = 0;
  for (Graphic* g : rt->gameObject()->GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    Vector2 p = g->PreferredSize();
    best = std::max(best, axis == 0 ? p.x : p.y);
  }
  return best;
}
}  // namespace

float LayoutUtility::GetMinSize(const RectTransform* rt, int axis) {
  if (!rt) return 0;
  if (LayoutElement* e = ElementOf(rt)) {
    float v = axis == 0 ? e->minWidth : e->minHeight;
    // A negative value means not set and falls through to the group; an explicit 0 is honoured.
    if (v >= 0) return v;
  }
  if (LayoutGroup* g = GroupOf(rt)) return g->minSize(axis);
  return 0;
}

float LayoutUtility::GetPreferredSize(const RectTransform* rt, int axis) {
  if (!rt) return 0;
  float mn = GetMinSize(rt, axis);
  if (LayoutElement* e = ElementOf(rt)) {
    float v = axis == 0 ? e->preferredWidth : e->preferredHeight;
    // The preferred size never drops below the minimum: a minimum of 50 with a preferred 30 gives
    // 50.
    if (v >= 0) return std::max(mn, v);
  }
  float pref = 0;
  if (LayoutGroup* g = GroupOf(rt)) pref = g->preferredSize(axis);
  else pref = GraphicPreferred(rt, axis);
  return std::max(mn, pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rt, int axis) {
  if (!rt) return 0;
  if (LayoutElement* e = ElementOf(rt)) {
    float v = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
    if (v >= 0) return v;
  }
  if (LayoutGroup* g = GroupOf(rt)) return g->flexibleSize(axis);
  return 0;
}

// ---- LayoutGroup ----------------------------------------------------------------

RectTransform* LayoutGroup::rectTransform() const { return ComponentCast<RectTransform>(transform()); }

std::vector<RectTransform*> LayoutGroup::rectChildren() const {
  std::vector<RectTransform*> out;
  for (Transform* c : transform()->children()) {
    auto* rt = ComponentCast<RectTransform>(c);
    if (!rt || !rt->gameObject()->activeInHierarchy()) continue;
    if (LayoutElement* e = ElementOf(rt); e && e->ignoreLayout) continue;
    out.push_back(rt);
  }
  return out;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
  int a = int(childAlignment);
  // Reads the value as a 3 x 3 grid, row by row: 5 gives column 2 and row 1, so 1.0 across and 0.5
  // down.
  return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
  RectTransform* rt = rectTransform();
  float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
  float available = rt ? (axis == 0 ? rt->rect().width : rt->rect().height) : 0;
  float surplus = available - required;
  // In a rect 200 wide with padding 10 on both sides and content of 100, the surplus is 80 and
  // centring starts at 50. A negative surplus lets centred content overflow on both sides.
  return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* c, int axis, float pos, float size) const {
  // Pins the child to the parent's top-left corner, so pos is a distance from the left or top edge
  // whatever anchors it had.
  c->SetAnchors({0, 1}, {0, 1});
  Vector2 sd = c->sizeDelta();
  Vector2 ap = c->anchoredPosition();
  Vector2 pv = c->pivot();
  if (axis == 0) {
    sd.x = size;
    ap.x = pos + size * pv.x;
  } else {
    sd.y = size;
    // Local y points up while pos counts down, hence the signs: pos 10, size 40 and pivot 0.5 give
    // -30.
    ap.y = -pos - size * (1 - pv.y);
  }
  c->SetSizeDelta(sd);
  c->SetAnchoredPosition(ap);
}

void LayoutGroup::SetChildAlongAxisKeepSize(RectTransform* c, int axis, float pos) const {
  SetChildAlongAxis(c, axis, pos, axis == 0 ? c->sizeDelta().x : c->sizeDelta().y);
}

// ---- HorizontalOrVerticalLayoutGroup ---------------------------------------------

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool control, bool expand,
                                                    float& mn, float& pref, float& flex) const {
  if (!control) {
    // A child whose size is not controlled reports its present size as both minimum and preferred,
    // so it is neither squeezed nor stretched.
    mn = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
    pref = mn;
    flex = 0;
  } else {
    mn = LayoutUtility::GetMinSize(child, axis);
    pref = LayoutUtility::GetPreferredSize(child, axis);
    flex = LayoutUtility::GetFlexibleSize(child, axis);
  }
  if (expand) flex = std::max(flex, 1.f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float pad = float(axis == 0 ? padding.horizontal() : padding.vertical());
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = pad, totalPref = pad, totalFlex = 0;
  // True when the axis runs across the stacking direction, as with axis 0 in a vertical group.
  // Sizes across take the largest child; sizes along it add up.
  bool alongOther = isVertical ^ (axis == 1);
  std::vector<RectTransform*> kids = rectChildren();
  for (RectTransform* c : kids) {
    float mn, pref, flex;
    GetChildSizes(c, axis, control, expand, mn, pref, flex);
    if (alongOther) {
      totalMin = std::max(mn + pad, totalMin);
      totalPref = std::max(pref + pad, totalPref);
      totalFlex = std::max(flex, totalFlex);
    } else {
      totalMin += mn + spacing;
      totalPref += pref + spacing;
      totalFlex += flex;
    }
  }
  if (!alongOther && !kids.empty()) {
    // The loop added a gap after each child, one too many: children of 30 and 50 with spacing 10
    // and padding 20 total 110.
    totalMin -= spacing;
    totalPref -= spacing;
  }
  totalPref = std::max(totalMin, totalPref);
  SetTotals(axis, totalMin, totalPref, totalFlex);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  float size = axis == 0 ? rt->rect().width : rt->rect().height;
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float pad = float(axis == 0 ? padding.horizontal() : padding.vertical());
  float align = AlignmentOnAxis(axis);
  bool alongOther = isVertical ^ (axis == 1);
  std::vector<RectTransform*> kids = rectChildren();
  if (reverseArrangement) std::reverse(kids.begin(), kids.end());
  float inner = size - pad;
  if (alongOther) {
    for (RectTransform* c : kids) {
      float mn, pref, flex;
      GetChildSizes(c, axis, control, expand, mn, pref, flex);
      // A flexible child fills the inner size, others stop at their preferred size: with 180
      // inside, minimum 20 and preferred 60, the results are 180 and 60. The inner std::max keeps
      // the upper bound at or above mn, which std::clamp requires.
      float required = std::clamp(inner, mn, flex > 0 ? std::max(mn, size) : std::max(mn, pref));
      float start = StartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(c, axis, start, required);
      } else {
        float own = axis == 0 ? c->sizeDelta().x : c->sizeDelta().y;
        SetChildAlongAxisKeepSize(c, axis, start + (required - own) * align);
      }
    }
    return;
  }
  float pos = float(axis == 0 ? padding.left : padding.top);
  float flexMul = 0;
  float surplus = size - preferredSize(axis);
  if (surplus > 0) {
    // Without flexible children the block is aligned as a whole; pad is taken off because
    // StartOffset adds the padding itself. Otherwise the surplus is shared by weight: 90 over
    // weights 1 and 2 gives 30 and 60.
    if (flexibleSize(axis) == 0) pos = StartOffset(axis, preferredSize(axis) - pad);
    else if (flexibleSize(axis) > 0) flexMul = surplus / flexibleSize(axis);
  }
  float lerp = 0;
  // Equal totals would divide by zero. With a minimum of 100, a preferred 200 and a size of 150,
  // lerp is 0.5, so a child ranging from 20 to 60 gets 40.
  if (minSize(axis) != preferredSize(axis))
    lerp = std::clamp((size - minSize(axis)) / (preferredSize(axis) - minSize(axis)), 0.f, 1.f);
  for (RectTransform* c : kids) {
    float mn, pref, flex;
    GetChildSizes(c, axis, control, expand, mn, pref, flex);
    float childSize = mn + (pref - mn) * lerp + flex * flexMul;
    if (control) {
      SetChildAlongAxis(c, axis, pos, childSize);
    } else {
      float own = axis == 0 ? c->sizeDelta().x : c->sizeDelta().y;
      SetChildAlongAxisKeepSize(c, axis, pos + (childSize - own) * align);
    }
    // Advances by the allotted slot, not the child's own size, so a child kept at its size still
    // occupies its full share.
    pos += childSize + spacing;
  }
}

// ---- ContentSizeFitter -------------------------------------------------------------

void ContentSizeFitter::SetLayout(int axis) {
  auto* rt = ComponentCast<RectTransform>(transform());
  if (!rt) return;
  FitMode m = axis == 0 ? horizontalFit : verticalFit;
  if (m == FitMode::Unconstrained) return;
  // Modes other than Unconstrained and MinSize take the preferred size.
  float s = m == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
  rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, s);
}

}  // namespace engine
