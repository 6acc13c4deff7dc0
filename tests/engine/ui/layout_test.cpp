// Layout groups, content size fitters and immediate rebuilds.
#include <gtest/gtest.h>

#include "engine/ui/content_size_fitter.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/layout_rebuilder.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

// Checks layout results on rect trees built by hand under one canvas. Each test sets up a parent
// with a layout group, adds children, calls ForceRebuildLayoutImmediate on the parent and then
// reads back positions and sizes. Nothing is measured before that call, because the expected
// places exist only once a rebuild has run. The inset helpers turn a child's pivot-based position
// into distances from its parent's top and left edges, so the expected numbers can be written as
// padding, sizes and spacing.
class LayoutTest : public UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    canvas = MakeCanvas();
  }
  // Top edge of a child in its parent's space, from the parent's top.
  static float TopInset(RectTransform* child) {
    RectTransform* p = child->parentRect();
    Vector3 c[4];
    child->GetLocalCorners(c);
    // localPosition is where the child's pivot lies and c[1] is the top-left corner relative to
    // it, so their sum is the top edge in the parent's space. This holds for unrotated, unscaled
    // children.
    float top = child->localPosition().y + c[1].y;
    return p->rect().yMax() - top;
  }
  static float LeftInset(RectTransform* child) {
    RectTransform* p = child->parentRect();
    Vector3 c[4];
    child->GetLocalCorners(c);
    return child->localPosition().x + c[0].x - p->rect().xMin();
  }
  Canvas* canvas = nullptr;
};

TEST_F(LayoutTest, VerticalGroupStacksChildrenWithPaddingAndSpacing) {
  RectTransform* list = MakeRect("List", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 1000});
  auto* g = list->gameObject()->AddComponent<VerticalLayoutGroup>();
  // The order is left, right, top, bottom: the checks below find 10 on the left, 30 on top and 40
  // at the bottom.
  g->padding = {10, 20, 30, 40};
  g->spacing = 5;
  g->childForceExpandHeight = false;
  g->childForceExpandWidth = false;
  std::vector<RectTransform*> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(MakeRect("Row", list, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {100, 50.f + 10 * i}));
  GameObject* hidden = MakeRect("Hidden", list, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {100, 100})->gameObject();
  // An inactive child must take no room. If it counted, the preferred height would grow by 100 +
  // 5.
  hidden->SetActive(false);
  LayoutRebuilder::ForceRebuildLayoutImmediate(list);

  const float tops[3] = {30, 30 + 50 + 5, 30 + 50 + 5 + 60 + 5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(TopInset(rows[i]), tops[i], 1e-3f) << i;
    EXPECT_NEAR(LeftInset(rows[i]), 10, 1e-3f) << i;
    EXPECT_EQ(rows[i]->sizeDelta().x, 100);  // sizes not controlled
  }
  // Axis 1 is vertical. Three visible rows have two gaps, giving 260, far less than the list's own
  // height of 1000.
  EXPECT_NEAR(g->preferredSize(1), 30 + 50 + 60 + 70 + 2 * 5 + 40, 1e-3f);
}

TEST_F(LayoutTest, HorizontalGroupControllingSizeSharesTheWidth) {
  RectTransform* bar = MakeRect("Bar", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 100});
  auto* g = bar->gameObject()->AddComponent<HorizontalLayoutGroup>();
  g->childControlWidth = true;
  g->childControlHeight = true;
  g->spacing = 10;
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 3; ++i) cells.push_back(MakeRect("Cell", bar, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {10, 10}));
  // With its width controlled, a cell's own 10 units don't count. Only this cell reports a
  // preferred width; the others count as 0.
  cells[1]->gameObject()->AddComponent<LayoutElement>()->preferredWidth = 100;
  LayoutRebuilder::ForceRebuildLayoutImmediate(bar);
  // Preferred 0 + 100 + 0 plus spacing 20 leaves 480 to share evenly (force expand).
  EXPECT_NEAR(cells[0]->rect().width, 160, 1e-3f);
  EXPECT_NEAR(cells[1]->rect().width, 260, 1e-3f);
  EXPECT_NEAR(cells[2]->rect().width, 160, 1e-3f);
  EXPECT_NEAR(LeftInset(cells[2]), 160 + 10 + 260 + 10, 1e-3f);
  for (auto* c : cells) EXPECT_NEAR(c->rect().height, 100, 1e-3f);
}

TEST_F(LayoutTest, ChildAlignmentCentresTheBlock) {
  RectTransform* box = MakeRect("Box", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {500, 500});
  auto* g = box->gameObject()->AddComponent<VerticalLayoutGroup>();
  // Without forced expansion the block stays 100 × 100, leaving (500 - 100) / 2 = 200 on each
  // side.
  g->childForceExpandHeight = g->childForceExpandWidth = false;
  g->childAlignment = TextAnchor::MiddleCenter;
  RectTransform* only = MakeRect("Only", box, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  LayoutRebuilder::ForceRebuildLayoutImmediate(box);
  EXPECT_NEAR(TopInset(only), 200, 1e-3f);
  EXPECT_NEAR(LeftInset(only), 200, 1e-3f);
}

TEST_F(LayoutTest, ContentSizeFitterGrowsWithItsRows) {
  // Anchored along the top edge with a top pivot, the content starts at zero height and grows
  // downwards.
  RectTransform* content = MakeRect("Content", canvas->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
  auto* g = content->gameObject()->AddComponent<VerticalLayoutGroup>();
  g->childForceExpandHeight = false;
  g->spacing = 10;
  content->gameObject()->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 4; ++i) MakeRect("Row", content, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {300, 120});
  LayoutRebuilder::ForceRebuildLayoutImmediate(content);
  EXPECT_NEAR(content->rect().height, 4 * 120 + 3 * 10, 1e-3f);
  // The canvas rebuilds on its own in the frame loop after a change.
  MakeRect("Row", content, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {300, 120});
  Frames(1);
  // The fifth row adds 120 plus one gap of 10, taking the height from 510 to 640.
  EXPECT_NEAR(content->rect().height, 5 * 120 + 4 * 10, 1e-3f);
}

}  // namespace
