/*
 * Checks three helpers of the board away from the game scene, on small objects built by hand. The
 * outline container turns points or a sprite into segments and finds the segment at a distance
 * along them; it needs no engine fixture. The background scaler and the impact sound helper run on
 * an engine reset around each test, with just the objects they use. Both are judged by what they
 * leave on their object: the scale, or the sound source's volume and playing state.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "sim/board/background_scaler.h"
#include "sim/board/lines_container.h"
#include "sim/board/soft_object_sound_helper.h"
#include "tests/support/fixtures.h"

using namespace engine;
using namespace Quorbex;

namespace {

TEST(LinesContainerTest, UnitSquareMakesFourSegmentsAndWrapsAroundTheOutline) {
  LinesContainer c;
  c.Init(std::vector<Vector2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ASSERT_EQ(c.lines.size(), 4u);
  // Sum is the length of the outline up to the end of each segment, so sides of length 1 give 1,
  // 2, 3 and 4.
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.lines[i].Sum, float(i + 1));
  EXPECT_FLOAT_EQ(c.GetLength(), 4);
  struct Case {
    float value, offset;
    int segment;  // -1: none
  };
  // Value and offset are added and wrapped by the total length: 4.5 becomes 0.5, in segment 0, and
  // 1.5 + 1.0 gives 2.5, in segment 2. A point exactly on a corner, such as 2.0, belongs to the
  // segment that ends there. A negative distance finds nothing.
  for (Case k : {Case{4.5f, 0, 0}, Case{2.0f, 0, 1}, Case{0.5f, 0, 0}, Case{1.5f, 1.0f, 2}, Case{3.5f, 0, 3},
                 Case{-1.0f, 0, -1}}) {
    const Line* l = c.GetLine(k.value, k.offset);
    if (k.segment < 0) {
      EXPECT_EQ(l, nullptr) << k.value;
    } else {
      ASSERT_NE(l, nullptr) << k.value;
      // The result points into `lines`, so the difference is the segment's index.
      EXPECT_EQ(l - c.lines.data(), k.segment) << k.value << "+" << k.offset;
    }
  }
  EXPECT_EQ(c.lines[3].End, Vector2(0, 0)) << "the last segment closes the outline";
}

TEST(LinesContainerTest, SpriteWithoutOutlineLeavesItEmpty) {
  LinesContainer c;
  c.Init(Sprite::Create(Texture::Solid(64, 64, Color::white()), Rect(0, 0, 64, 64)));
  EXPECT_TRUE(c.lines.empty());
  EXPECT_TRUE(c.lines.empty());
  EXPECT_EQ(c.GetLine(0, 0), nullptr);
  LinesContainer none;
  none.Init(std::shared_ptr<Sprite>());
  EXPECT_EQ(none.GetLine(1, 0), nullptr);
}

class BoardUtilsTest : public testsupport::EngineTest {};

TEST_F(BoardUtilsTest, BackgroundIsScaledToCoverTheScreenHeightFirst) {
  // 450×800 pixels with an orthographic size of 8: the view is 9 × 16 world units.
  struct Case {
    float pixelsWide, pixelsHigh;
    float expectedFactor;
  };
  // At 100 pixels per unit, 900×1440 is 14.4 units high and needs 16 / 14.4 = 1 / 0.9, plus a
  // margin of 0.01. At 810×1440 the height's factor also makes the width enough, 8.1 × 1.121 =
  // 9.08, so it is not scaled twice. A picture larger than the view keeps its size.
  for (Case c : {Case{900, 1600, 1.f}, Case{900, 1440, 1 / 0.9f + 0.01f}, Case{810, 1600, 1 / 0.9f + 0.01f},
                 Case{810, 1440, 1 / 0.9f + 0.01f}, Case{1200, 2000, 1.f}}) {
    Engine::Reset();
    Screen::SetResolution(450, 800);
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->transform()->SetPosition({0, 0, -10});
    camGo->AddComponent<Camera>()->orthographicSize = 8;
    GameObject* bg = GameObject::Create("Background");
    // Kept inactive while it is put together, so the scaler first runs when its sprite is in
    // place. The scale is read with no frame stepped in between.
    bg->SetActive(false);
    bg->AddComponent<SpriteRenderer>()->sprite =
        Sprite::Create(Texture::Solid(int(c.pixelsWide), int(c.pixelsHigh), Color::white()), Rect(0, 0, c.pixelsWide, c.pixelsHigh));
    bg->AddComponent<BackgroundScaler>();
    bg->SetActive(true);
    EXPECT_NEAR(bg->transform()->localScale().x, c.expectedFactor, 1e-4) << c.pixelsWide << "x" << c.pixelsHigh;
    EXPECT_NEAR(bg->transform()->localScale().z, c.expectedFactor, 1e-4);
  }
}

TEST_F(BoardUtilsTest, ImpactVolumeFollowsSpeedAndOneSoundPlaysAtATime) {
  // Without gravity, the frame stepped below gives the piece no speed of its own.
  Physics2D::SetGravity({0, 0});
  GameObject* controller = GameObject::Create("Demo");
  auto* sounds = controller->AddComponent<SoftCandySounds>();
  auto clip = AudioClip::Load("Audios/collide_0");
  ASSERT_TRUE(clip);
  sounds->CollideSounds = {clip};

  struct Case {
    float speed;
    bool plays;
    float volume;
  };
  // The volume is the speed divided by 30 and at most 1: 15 gives 0.5 and 40 is capped. At 0.1 the
  // impact is too weak to sound, while 0.2 is enough.
  for (Case c : {Case{15, true, 0.5f}, Case{40, true, 1.f}, Case{0.1f, false, 0}, Case{0.2f, true, 0.2f / 30}}) {
    GameObject* piece = GameObject::Create("Piece");
    auto* body = piece->AddComponent<Rigidbody2D>();
    auto* helper = piece->AddComponent<SoftObjectSoundHelper>();
    helper->demo = sounds;
    helper->rigidbody = body;
    Frames(1);  // Start adds the sound source
    ASSERT_TRUE(helper->audioSource);
    body->SetVelocity({c.speed, 0});
    // Called directly with an empty collision, so the speed can only come from the body.
    helper->OnCollisionEnter2D(Collision2D{});
    EXPECT_EQ(helper->audioSource->isPlaying(), c.plays) << c.speed;
    if (c.plays) {
      EXPECT_NEAR(helper->audioSource->volume, c.volume, 1e-5) << c.speed;
      // Played anew, a speed of 5 would set the volume to about 0.17, so an unchanged volume shows
      // that the second impact was ignored.
      body->SetVelocity({5, 0});
      helper->OnCollisionEnter2D(Collision2D{});
      EXPECT_NEAR(helper->audioSource->volume, c.volume, 1e-5) << "a second impact while playing is silent";
    }
    DestroyImmediate(piece);
  }
}

}  // namespace
