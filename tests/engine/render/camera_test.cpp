// Camera conversions on phone-shaped screens, and which camera is the main one.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

struct AspectCase {
  const char* name;
  int width, height;
};

class CameraAspectTest : public testsupport::EngineTest, public ::testing::WithParamInterface<AspectCase> {
protected:
  Camera* MakeCamera(Vector3 pos, float size) {
    GameObject* go = GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    go->transform()->SetPosition(pos);
    Camera* cam = go->AddComponent<Camera>();
    cam->orthographicSize = size;
    return cam;
  }
};

TEST_P(CameraAspectTest, WorldScreenRoundTripsAndEdgesMeetTheViewWidth) {
  const AspectCase& c = GetParam();
  Screen::SetResolution(c.width, c.height);
  Camera* cam = MakeCamera({1.5f, -2.f, -10.f}, 6.f);
  float aspect = float(c.width) / float(c.height);
  EXPECT_NEAR(cam->aspect(), aspect, 1e-5f);

  for (Vector3 w : {Vector3{0, 0, 0}, Vector3{3.25f, 4.5f, 2.f}, Vector3{-7.f, -1.f, 0.5f}}) {
    Vector3 s = cam->WorldToScreenPoint(w);
    EXPECT_NEAR(s.z, w.z + 10.f, 1e-4f) << "depth is the distance from the camera plane";
    Vector3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(back.x, w.x, 1e-3f);
    EXPECT_NEAR(back.y, w.y, 1e-3f);
    EXPECT_NEAR(back.z, w.z, 1e-3f);
  }

  // The left and right screen edges at the depth of the plane z = 0 lie
  // half a view width either side of the camera.
  float halfWidth = 6.f * aspect;
  Vector3 left = cam->ScreenToWorldPoint({0, 0, 10.f});
  Vector3 right = cam->ScreenToWorldPoint({float(c.width), 0, 10.f});
  EXPECT_NEAR(left.x, 1.5f - halfWidth, 1e-4f);
  EXPECT_NEAR(right.x, 1.5f + halfWidth, 1e-4f);
  EXPECT_NEAR(left.y, -2.f - 6.f, 1e-4f) << "screen y = 0 is the bottom of the view";
  EXPECT_NEAR(left.z, 0.f, 1e-4f);

  // The camera's own position is the centre of the screen.
  Vector3 centre = cam->WorldToScreenPoint({1.5f, -2.f, 0});
  EXPECT_NEAR(centre.x, c.width / 2.f, 1e-3f);
  EXPECT_NEAR(centre.y, c.height / 2.f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(PhoneShapes, CameraAspectTest,
                         ::testing::Values(AspectCase{"Portrait9x16", 1080, 1920}, AspectCase{"Tablet3x4", 768, 1024},
                                           AspectCase{"Tall9x19_5", 1080, 2340}),
                         [](const auto& info) { return std::string(info.param.name); });

class CameraTest : public testsupport::EngineTest {};

TEST_F(CameraTest, RotatedCameraStillRoundTrips) {
  Screen::SetResolution(450, 800);
  GameObject* go = GameObject::Create("cam");
  go->transform()->SetPosition({2, 3, -10});
  go->transform()->SetRotation(30);
  Camera* cam = go->AddComponent<Camera>();
  Vector3 w{4, -1, 0};
  Vector3 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint(w));
  EXPECT_NEAR(back.x, 4, 1e-3f);
  EXPECT_NEAR(back.y, -1, 1e-3f);
  // A point straight "up" in the camera's rotated frame is above the screen centre.
  float a = 30 * Mathf::Deg2Rad;
  Vector3 up = cam->WorldToScreenPoint({2 - std::sin(a) * 2, 3 + std::cos(a) * 2, 0});
  EXPECT_NEAR(up.x, 225, 1e-2f);
  EXPECT_GT(up.y, 400);
}

TEST_F(CameraTest, ViewportPointsSpanTheCameraRect) {
  Screen::SetResolution(400, 800);
  Camera* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->transform()->SetPosition({0, 0, -10});
  cam->orthographicSize = 4;
  Vector3 topRight = cam->ViewportToWorldPoint({1, 1, 10});
  EXPECT_NEAR(topRight.x, 2, 1e-5f);
  EXPECT_NEAR(topRight.y, 4, 1e-5f);
  cam->rect = {0.5f, 0, 0.5f, 1};  // right half of the screen
  EXPECT_EQ(cam->pixelWidth(), 200);
  Vector3 s = cam->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(s.x, 300, 1e-3f);
}

TEST_F(CameraTest, NonFinitePointsAreRefused) {
  testsupport::LogRecorder log;
  Camera* cam = GameObject::Create("cam")->AddComponent<Camera>();
  for (Vector3 bad : {Vector3{NAN, 0, 0}, Vector3{0, INFINITY, 0}, Vector3{0, 0, -INFINITY}}) {
    EXPECT_FALSE(cam->WorldToScreenPoint(bad).IsFinite());
    EXPECT_FALSE(cam->ScreenToWorldPoint(bad).IsFinite());
  }
  EXPECT_TRUE(log.Contains("RENDER:"));
  EXPECT_TRUE(cam->WorldToScreenPoint({1, 1, 0}).IsFinite());
}

TEST_F(CameraTest, MainIsTheFirstTaggedEnabledCameraElseTheFirst) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* plain = GameObject::Create("plain")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), plain);
  GameObject* taggedGo = GameObject::Create("tagged");
  taggedGo->tag = "MainCamera";
  Camera* tagged = taggedGo->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), tagged);
  tagged->SetEnabled(false);
  EXPECT_EQ(Camera::main(), plain);
  taggedGo->SetActive(true);
  tagged->SetEnabled(true);
  plain->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::allCamerasCount(), 1);
  DestroyImmediate(taggedGo);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
