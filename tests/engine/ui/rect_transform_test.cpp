// RectTransform placement: anchors, pivots, sizes, offsets, reparenting and
// the canvas scaler on several screens.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/prefab_loader.h"
#include "engine/core/scene.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

::testing::AssertionResult Near(Vector3 got, Vector2 want, float tol = 0.01f) {
  // Compares x and y only, so a wrong z passes. A NaN makes the comparison false and falls through
  // to the failure, which prints both points.
  if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ") want (" << want.x << ", " << want.y << ")";
}

// One screen size and match value; the parameterised test runs once for each.
struct ScreenCase {
  int width, height;
  float match;  // CanvasScaler.matchWidthOrHeight
};

class ScaledScreenTest : public UITest, public ::testing::WithParamInterface<ScreenCase> {};

// Screen pixels of the element corners, worked out by hand from the scale
// factor: s = pow(2, lerp(log2(w/1080), log2(h/1920), match)).
TEST_P(ScaledScreenTest, AnchorsAndPivotsPlaceRectsOnScreen) {
  const ScreenCase c = GetParam();
  Screen::SetResolution(c.width, c.height);
  Canvas* canvas = MakeCanvas("Canvas", 0, true);
  // Set after the canvas exists, so the forced update below is needed before scaleFactor() can
  // reflect it.
  canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = c.match;
  Canvas::ForceUpdateCanvases();
  const float w = float(c.width), h = float(c.height);
  // The blend is done on logarithms, which makes it geometric. For 1080 × 2340 at match 0.5 the
  // ratios are 1 and 1.21875, so s is the square root of 1.21875, about 1.104.
  const float s = std::pow(2.f, std::log2(w / 1080) + (std::log2(h / 1920) - std::log2(w / 1080)) * c.match);
  // A fatal check, since all the expected corners below are multiples of s.
  ASSERT_NEAR(canvas->scaleFactor(), s, 1e-4f);
  Transform* root = canvas->transform();

  // Corners are in screen pixels with the origin at the bottom left and y pointing up.
  struct Expect {
    RectTransform* rt;
    Vector2 bottomLeft, topRight;
  };
  // At 450 × 800, s is 5/12, so "Top" runs from x 162.5 to 287.5 and its lower edge is at 800 -
  // 62.5 = 737.5. On a stretched axis the size is added to the anchor span: the -200 of "RightBar"
  // takes 100 units off each end.
  std::vector<Expect> cases = {
      // Top centre, hanging 50 units below the top edge.
      {MakeRect("Top", root, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -50}, {300, 100}),
       {w / 2 - 150 * s, h - 150 * s}, {w / 2 + 150 * s, h - 50 * s}},
      // Stretched over the whole screen with a 10-unit margin.
      {[&] {
         RectTransform* r = MakeRect("Stretch", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
         // Each offset is measured from its own anchor corner, so a margin needs a positive
         // minimum and a negative maximum.
         r->SetOffsetMin({10, 10});
         r->SetOffsetMax({-10, -10});
         return r;
       }(),
       {10 * s, 10 * s}, {w - 10 * s, h - 10 * s}},
      // Bottom-left corner, pivot at its own corner.
      {MakeRect("Corner", root, {0, 0}, {0, 0}, {0, 0}, {20, 30}, {100, 50}), {20 * s, 30 * s}, {120 * s, 80 * s}},
      // Right edge stretched vertically, pivot on the right.
      {MakeRect("RightBar", root, {1, 0}, {1, 1}, {1, 0.5f}, {-5, 0}, {40, -200}),
       {w - 45 * s, 100 * s}, {w - 5 * s, h - 100 * s}},
  };
  for (const Expect& e : cases) {
    Vector3 corners[4];
    // Corners run from bottom left through top left and top right to bottom right, so 0 and 2 are
    // opposite and fix the whole rect.
    e.rt->GetWorldCorners(corners);
    EXPECT_TRUE(Near(corners[0], e.bottomLeft, 0.05f)) << e.rt->gameObject()->name;
    EXPECT_TRUE(Near(corners[2], e.topRight, 0.05f)) << e.rt->gameObject()->name;
  }
}

// 768 × 1024 appears with both extremes: match 0 scales by width, 768 / 1080 = 0.711, and match 1
// by height, 1024 / 1920 = 0.533.
INSTANTIATE_TEST_SUITE_P(Screens, ScaledScreenTest,
                         ::testing::Values(ScreenCase{1080, 1920, 0}, ScreenCase{450, 800, 0},
                                           ScreenCase{1080, 2340, 0}, ScreenCase{768, 1024, 0},
                                           ScreenCase{768, 1024, 1}, ScreenCase{1080, 2340, 0.5f}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so match is
                           // written in tenths: 0.5 gives "1080x2340_match5". The suffix also
                           // keeps names unique where a resolution is used twice.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                  "_match" + std::to_string(int(info.param.match * 10));
                         });

TEST_F(UITest, ResizingTheScreenRefitsTheCanvasAndItsChildren) {
  Canvas* canvas = MakeCanvas("Canvas", 0, true);
  RectTransform* top = MakeRect("Top", canvas->transform(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {100, 100});
  // Both sides are halved, so the scale is 0.5 whatever the match value. The 100-unit rect becomes
  // 50 pixels wide, hence the 25 to the left of centre below.
  Screen::SetResolution(540, 960);
  Frames(1);
  Vector3 c[4];
  top->GetWorldCorners(c);
  EXPECT_TRUE(Near(c[1], {270 - 25, 960}));
  // The position is in canvas units, so a change of scale must leave it untouched.
  EXPECT_EQ(top->anchoredPosition(), (Vector2{0, 0}));
}

TEST_F(UITest, MovingTheTransformUpdatesAnchoredPosition) {
  Canvas* canvas = MakeCanvas();
  RectTransform* r = MakeRect("R", canvas->transform(), {0, 1}, {0, 1}, {0, 1}, {10, -10}, {50, 50});
  // The canvas is 1080 × 1920 with its pivot in the middle, so the top-left anchor is at (-540, 960).
  EXPECT_TRUE(Near(r->localPosition(), {-530, 950}));
  // Relative to the anchor at (-540, 960) this is (40, -60), which the anchored position must now
  // show.
  r->SetLocalPosition({-500, 900, 0});
  EXPECT_EQ(r->anchoredPosition(), (Vector2{40, -60}));
  r->SetPosition({100, 100, 0});  // world = screen pixels on an overlay canvas
  EXPECT_TRUE(Near(Vector3(r->anchoredPosition()), {100 - 0.f, 100 - 1920.f}));
}

TEST_F(UITest, OffsetsAndSizeDeltaAgree) {
  Canvas* canvas = MakeCanvas();
  // The offsets follow from position, pivot and size: the minimum is (7 - 0.25 × 20, -3 - 0.75 ×
  // 40) = (2, -33) and the maximum is (22, 7), which differ by (20, 40).
  RectTransform* r = MakeRect("R", canvas->transform(), {0.2f, 0.2f}, {0.8f, 0.6f}, {0.25f, 0.75f}, {7, -3}, {20, 40});
  Vector2 mn = r->offsetMin(), mx = r->offsetMax();
  EXPECT_EQ(mx - mn, r->sizeDelta());
  r->SetOffsetMin(mn + Vector2{5, 5});
  // Puts the maximum at its old value, so only the minimum corner has moved and the size shrinks
  // by 5 on each axis.
  r->SetOffsetMax(mx);
  EXPECT_EQ(r->sizeDelta(), (Vector2{15, 35}));
  Rect rect = r->rect();
  // The anchors span 0.6 of the width, 648 units, and sizeDelta adds 15, giving 663.
  EXPECT_NEAR(rect.width, 1080 * 0.6f + 15, 1e-3f);
  EXPECT_NEAR(rect.height, 1920 * 0.4f + 35, 1e-3f);
}

TEST_F(UITest, ReparentingKeepsAnchoredPositionUnlessTheWorldPoseIsKept) {
  Canvas* canvas = MakeCanvas();
  RectTransform* a = MakeRect("A", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 200});
  RectTransform* b = MakeRect("B", canvas->transform(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {400, 400});
  RectTransform* item = MakeRect("Item", a, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {50, 20});
  // With false, the anchored position is kept and applied to the new parent, so the item moves on
  // screen.
  item->SetParent(b, false);
  EXPECT_EQ(item->anchoredPosition(), (Vector2{0, -10}));
  Vector3 c[4];
  item->GetWorldCorners(c);
  // B covers x 680 to 1080 and its top is at 1920. The item hangs from B's top centre at x 880, so
  // its left edge is at 855 and its top at 1910.
  EXPECT_TRUE(Near(c[1], {1080 - 200 - 25, 1920 - 10}));
  Vector3 before = item->position();
  // With true, the world position is kept instead, so the anchored position has to change to suit
  // A's anchors.
  item->SetParent(a, true);
  EXPECT_TRUE(Near(item->position(), {before.x, before.y}));
}

TEST_F(UITest, InstantiatedTemplateHangsOnItsNewParentsAnchors) {
  Canvas* canvas = MakeCanvas();
  GameObject* tmpl = GameObject::Create("Row");
  auto* rt = tmpl->AddComponent<RectTransform>();
  rt->SetAnchors({0.5f, 1}, {0.5f, 1});
  rt->SetPivot({0.5f, 1});
  // Set while there is no parent; it must be kept as an offset from the anchor and take effect
  // under the canvas, at 1920 - 100 = 1820.
  rt->SetAnchoredPosition({0, -100});
  GameObject* copy = Instantiate(tmpl, canvas->transform());
  // transform() is typed as the base class, so the cast also checks that the copy kept a
  // RectTransform.
  auto* crt = dynamic_cast<RectTransform*>(copy->transform());
  ASSERT_NE(crt, nullptr);
  EXPECT_EQ(crt->anchoredPosition(), (Vector2{0, -100}));
  EXPECT_TRUE(Near(crt->position(), {540, 1820}));
}

TEST_F(UITest, RectTransformLoadsFromPrefabJson) {
  auto doc = nlohmann::json::parse(R"({
    "name": "Panel", "transform": {"type": "RectTransform", "sizeDelta": [400, 300]},
    "children": [{"name": "Title", "transform": {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                  "pivot": [0.5, 1], "anchoredPosition": [0, -20], "sizeDelta": [-40, 60], "position": [0, 0, 5]}}]
  })");
  GameObject* root = PrefabLoader::BuildPrefab(doc, SceneManager::GetActiveScene(), "test");
  ASSERT_NE(root, nullptr);
  auto* title = dynamic_cast<RectTransform*>(root->transform()->Find("Title"));
  ASSERT_NE(title, nullptr);
  // The anchors span the parent's 400 units and sizeDelta takes 40 off. Vertically they coincide,
  // so the height is the plain 60.
  EXPECT_EQ(title->rect().width, 360);
  EXPECT_EQ(title->rect().height, 60);
  // Parent rect: (-200, -150) to (200, 150); the top edge is at 150.
  EXPECT_TRUE(Near(title->localPosition(), {0, 130}));
  // Only z is taken from "position"; x and y come from the anchors, which is why y is 130 and not
  // the 0 given there.
  EXPECT_EQ(title->localPosition().z, 5);
}

TEST_F(UITest, NonFiniteValuesAreRefused) {
  Canvas* canvas = MakeCanvas();
  RectTransform* r = MakeRect("R", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {1, 2}, {3, 4});
  // Created after the rect, so only warnings from the three setters below are counted.
  testsupport::LogRecorder log;
  r->SetAnchoredPosition({NAN, 0});
  // One bad component refuses the whole vector: the valid 1 must not reach the height, which stays
  // 4.
  r->SetSizeDelta({INFINITY, 1});
  r->SetPivot({0, NAN});
  EXPECT_EQ(r->anchoredPosition(), (Vector2{1, 2}));
  EXPECT_EQ(r->sizeDelta(), (Vector2{3, 4}));
  EXPECT_EQ(r->pivot(), (Vector2{0, 0}));
  EXPECT_EQ(log.Count(LogType::Warning), 3);
}

}  // namespace
