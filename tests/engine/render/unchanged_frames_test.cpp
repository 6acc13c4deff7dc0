// Frames whose drawing equals the picture already shown are left out (the
// window does this by default; here the off-screen target is asked to, so
// the pixels can be read): a still screen is drawn once, every change of
// position, colour, texture or clip is drawn, and what is read back is
// always the current picture.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

constexpr Color BLUE{0, 0, 1, 1};
constexpr Color RED{1, 0, 0, 1};
constexpr Color GREEN{0, 1, 0, 1};

// Compares each colour channel and leaves alpha out, like the tolerance used for the other frame
// tests.
bool Near(Color a, Color b) {
  return std::fabs(a.r - b.r) < 0.03f && std::fabs(a.g - b.g) < 0.03f && std::fabs(a.b - b.b) < 0.03f;
}

class UnchangedFramesTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(Graphics::EnableOffscreen(100, 200));
    // Set after the target is enabled: off-screen frames are all drawn unless this is asked for.
    Graphics::SetSkipUnchangedFrames(true);
    GameObject* go = GameObject::Create("Main Camera");
    go->transform()->SetPosition({0, 0, -10});
    cam = go->AddComponent<Camera>();
    cam->orthographicSize = 5;
    cam->backgroundColor = BLUE;
    GameObject* s = GameObject::Create("Sprite");
    sprite = s->AddComponent<SpriteRenderer>();
    SetTexture(Texture::Solid(20, 20, RED));
  }
  void TearDown() override {
    // nullopt hands the choice back to the default, so the setting does not reach the next test.
    Graphics::SetSkipUnchangedFrames(std::nullopt);
    Graphics::DisableOffscreen();
    EngineTest::TearDown();
  }
  // Makes a new Sprite each time. At 20 pixels a unit a 20 × 20 texture is 1 × 1 unit, so swapping
  // textures of that size changes the image but not the geometry.
  void SetTexture(std::shared_ptr<Texture> t) {
    sprite->sprite = Sprite::Create(t, {0, 0, float(t->width()), float(t->height())}, {0.5f, 0.5f}, 20);
  }
  // Steps one frame and says whether it was drawn.
  bool Drawn() {
    // Each call steps a frame, so asking twice is asking about two frames. The count must rise by
    // exactly one for a drawn frame.
    const int before = Graphics::framesDrawn();
    Frames(1);
    return Graphics::framesDrawn() == before + 1;
  }
  Color At(Vector3 world) {
    Vector3 p = cam->WorldToScreenPoint(world);
    return Graphics::ReadPixel(int(p.x), int(p.y));
  }
  Camera* cam = nullptr;
  SpriteRenderer* sprite = nullptr;
};

TEST_F(UnchangedFramesTest, AStillPictureIsDrawnOnceAndEveryChangeAgain) {
  EXPECT_TRUE(Drawn()) << "the first frame";
  const int skippedBefore = Graphics::framesSkipped();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(Drawn()) << "frame " << i << " shows the same picture";
  EXPECT_EQ(Graphics::framesSkipped(), skippedBefore + 10);
  EXPECT_TRUE(Near(At({0, 0, 0}), RED)) << "what is read is the picture shown";

  // Holds the id of the current overlay pass, shared by the changes below through their reference
  // captures and used again for the removal at the end.
  int overlay = 0;
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes run in this order and stay in effect, so each starts from the picture the one
  // before left. After the last, a white texture tinted green stands at x = 2 on a red background
  // with a clipped green overlay. The clip change needs the overlay added just before it, since it
  // removes that pass first.
  const Change changes[] = {
      {"the sprite moves", [&] { sprite->transform()->SetPosition({2, 0, 0}); }},
      {"its tint changes", [&] { sprite->color = GREEN; }},
      {"the camera's background changes", [&] { cam->backgroundColor = RED; }},
      {"another texture of the same size", [&] { SetTexture(Texture::Solid(20, 20, Color::white())); }},
      {"an overlay draws", [&] { overlay = Graphics::AddOverlayPass(0, [] { Graphics::FillRect({0, 0, 10, 10}, GREEN); }); }},
      {"the overlay clips", [&] {
         Graphics::RemoveOverlayPass(overlay);
         overlay = Graphics::AddOverlayPass(0, [] {
           Graphics::SetClipRect(Rect{0, 0, 5, 5});
           Graphics::FillRect({0, 0, 10, 10}, GREEN);
           Graphics::SetClipRect(std::nullopt);
         });
       }},
      {"a redraw is asked for", [] { Graphics::RequestRedraw(); }},
  };
  for (const Change& c : changes) {
    c.apply();
    EXPECT_TRUE(Drawn()) << c.what;
    // A second frame with nothing new must be left out, which shows that a change is drawn once
    // and not from then on.
    EXPECT_FALSE(Drawn()) << c.what << ", then still";
  }
  EXPECT_TRUE(Near(Graphics::ReadPixel(2, 2), GREEN)) << "the picture shown has the clipped overlay";
  Graphics::RemoveOverlayPass(overlay);
  // Taking a pass away is a change of picture too, so this frame must be drawn before the pixels
  // below are read.
  EXPECT_TRUE(Drawn());
  EXPECT_TRUE(Near(At({2, 0, 0}), GREEN)) << "the white texture, tinted, where the sprite moved";
  EXPECT_TRUE(Near(Graphics::ReadPixel(2, 2), RED)) << "the overlay is gone, the red background shows";
}

TEST_F(UnchangedFramesTest, AStillPictureIsDrawnAgainAfterASecondOfFrames) {
  ASSERT_TRUE(Drawn());
  int drawn = 0;
  // The frame asserted above starts the count. The 120 still frames after it then hold two
  // redraws, at a rate of one in sixty. The other tests keep their still runs to ten frames or
  // fewer, well short of that.
  for (int i = 0; i < 120; ++i) drawn += Drawn() ? 1 : 0;
  EXPECT_EQ(drawn, 2) << "one frame in sixty";
}

TEST_F(UnchangedFramesTest, TheOffscreenTargetDrawsEveryFrameUnlessAsked) {
  // Undoes what SetUp asked for, leaving the off-screen target's own default: three still frames,
  // three drawings.
  Graphics::SetSkipUnchangedFrames(std::nullopt);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Drawn());
}

}  // namespace
