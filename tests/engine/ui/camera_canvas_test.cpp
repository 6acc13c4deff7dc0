// Canvases seen through a camera: fitting to the view, screen ↔ local
// conversions and hit testing, and placing HUD elements at world points.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform_utility.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

// Checks that canvases seen through a camera agree with it on where things are on screen. For each
// listed view, SetUp builds a camera and a canvas fitted to it, and the tests carry points through
// RectTransformUtility in both directions or tap where a button should appear. The last test does
// without that setup: its world-space canvas keeps its own size and finds its camera by tag.
struct ViewCase {
  int width, height;
  float orthographicSize;
  Vector3 cameraPosition;
};

class CameraCanvasTest : public UITest, public ::testing::WithParamInterface<ViewCase> {
protected:
  void SetUp() override {
    UITest::SetUp();
    const ViewCase& c = GetParam();
    Screen::SetResolution(c.width, c.height);
    GameObject* camGo = GameObject::Create("UICamera");
    camGo->transform()->SetPosition(c.cameraPosition);
    cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = c.orthographicSize;
    canvas = MakeCanvas("Canvas", 0, true);
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = Ref<Camera>(cam);
    canvas->planeDistance = 50;
    // Fits the canvas now, so that the tests do not measure a rect from before the camera was
    // assigned.
    Canvas::ForceUpdateCanvases();
  }
  Camera* cam = nullptr;
  Canvas* canvas = nullptr;
};

TEST_P(CameraCanvasTest, CanvasCoversTheCameraView) {
  auto* rt = canvas->rectTransform();
  Vector3 corners[4];
  rt->GetWorldCorners(corners);
  Vector2 bl = RectTransformUtility::WorldToScreenPoint(cam, corners[0]);
  Vector2 tr = RectTransformUtility::WorldToScreenPoint(cam, corners[2]);
  EXPECT_NEAR(bl.x, 0, 0.05f);
  EXPECT_NEAR(bl.y, 0, 0.05f);
  EXPECT_NEAR(tr.x, GetParam().width, 0.05f);
  EXPECT_NEAR(tr.y, GetParam().height, 0.05f);
  // The plane lies planeDistance in front of the camera: from z = -10 it lands at 40.
  EXPECT_NEAR(rt->position().z, GetParam().cameraPosition.z + 50, 1e-4f);
}

TEST_P(CameraCanvasTest, ScreenPointToLocalPointRoundTrips) {
  // Corner anchors, an off-centre pivot and an uneven scale bring the whole transform into the
  // conversion; a centred, unscaled rect would hide mistakes in it.
  RectTransform* target = MakeRect("Target", canvas->transform(), {0, 1}, {0, 1}, {0.3f, 0.7f}, {200, -300}, {250, 120});
  target->SetLocalScale({1.5f, 0.5f, 1});
  const float w = float(GetParam().width), h = float(GetParam().height);
  for (Vector2 p : {Vector2{0, 0}, Vector2{w / 2, h / 2}, Vector2{w * 0.13f, h * 0.91f}, Vector2{w, h}}) {
    Vector2 local;
    // Succeeds for points outside the rect too: the result is a position in its plane, not a hit
    // test.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(target, p, cam, local));
    Vector3 world = target->TransformPoint({local.x, local.y, 0});
    Vector2 back = RectTransformUtility::WorldToScreenPoint(cam, world);
    EXPECT_NEAR(back.x, p.x, 0.05f) << p.x << "," << p.y;
    EXPECT_NEAR(back.y, p.y, 0.05f) << p.x << "," << p.y;
  }
  // The screen centre is the canvas's own origin.
  Vector2 centre;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(canvas->rectTransform(), {w / 2, h / 2}, cam, centre));
  EXPECT_NEAR(centre.x, 0, 1e-2f);
  EXPECT_NEAR(centre.y, 0, 1e-2f);
}

TEST_P(CameraCanvasTest, HudElementFollowsAWorldPoint) {
  // A world object seen by the same camera; the HUD marker is put over it.
  const Vector3 world{1.25f, -2.5f, 0};
  RectTransform* marker = MakeRect("Marker", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40});
  Vector3 screen = cam->WorldToScreenPoint(world);
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(canvas->rectTransform(), {screen.x, screen.y},
                                                                       cam, local));
  // Works without an offset because the marker's anchors and pivot are centred and the canvas's
  // local origin is its centre; other anchors would shift the marker.
  marker->SetAnchoredPosition(local);
  Vector2 shown = RectTransformUtility::WorldToScreenPoint(cam, marker->position());
  EXPECT_NEAR(shown.x, screen.x, 0.05f);
  EXPECT_NEAR(shown.y, screen.y, 0.05f);
}

TEST_P(CameraCanvasTest, ButtonsOnACameraCanvasAreClicked) {
  int clicks = 0;
  Image* img = MakeBox("Button", canvas->transform(), {100, 100}, {200, 200});
  img->gameObject()->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Vector2 centre = RectTransformUtility::WorldToScreenPoint(cam, img->transform()->position());
  Tap(centre);
  EXPECT_EQ(clicks, 1);
  Tap(centre + Vector2{0, float(GetParam().height) * 0.3f});
  EXPECT_EQ(clicks, 1);
}

// Two views share the 9:16 shape at different sizes, one is narrower and one wider, and three of
// the cameras stand off the z axis.
INSTANTIATE_TEST_SUITE_P(Views, CameraCanvasTest,
                         ::testing::Values(ViewCase{1080, 1920, 9.6f, {0, 0, -10}}, ViewCase{450, 800, 5, {3, -2, -10}},
                                           ViewCase{1080, 2340, 7, {0, 1, -20}}, ViewCase{768, 1024, 4, {-1, 0, -5}}),
                         [](const auto& info) {
                           // The name is the size alone, so a second case with the same size would
                           // give a duplicate test name, which gtest refuses.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace

namespace {

TEST_F(UITest, WorldSpaceCanvasIsHitThroughTheMainCamera) {
  GameObject* camGo = GameObject::Create("Main Camera");
  // The canvas gets no worldCamera below, so its event camera has to be found by this tag.
  camGo->tag = "MainCamera";
  camGo->transform()->SetPosition({0, 0, -10});
  Camera* cam = camGo->AddComponent<Camera>();
  cam->orthographicSize = 9.6f;
  Canvas* canvas = MakeCanvas();
  canvas->renderMode = RenderMode::WorldSpace;
  auto* rt = canvas->rectTransform();
  rt->SetSizeDelta({400, 200});
  // Makes the 400 × 200 rect 4 × 2 world units, so a button 100 units right of the centre lies at
  // x = 2 + 100 × 0.01 = 3 and is one world unit wide.
  rt->SetLocalScale({0.01f, 0.01f, 1});
  rt->SetPosition({2, 3, 0});
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(rt->sizeDelta(), (Vector2{400, 200}));  // world-space canvases keep their own rect
  EXPECT_EQ(canvas->GetEventCamera(), cam);

  int clicks = 0;
  Image* img = MakeBox("Button", canvas->transform(), {100, 0}, {100, 100});
  img->gameObject()->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Vector2 at = RectTransformUtility::WorldToScreenPoint(cam, {3, 3, 0});  // the button's centre in world units
  Tap(at);
  EXPECT_EQ(clicks, 1);
  // Still on the canvas, but two world units left of the button's centre.
  Tap(RectTransformUtility::WorldToScreenPoint(cam, {1, 3, 0}));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
