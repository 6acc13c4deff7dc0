// The box fitted to the screen and the aim line, on the real game scene.
#include "tests/sim/board/board_fixture.h"

#include "engine/render/sprite_renderer.h"
#include "engine/ui/rect_transform.h"
#include "sim/board/line_manager.h"

namespace boardtest {
namespace {

// Loads the real game scene and checks what is fitted around the board. One test reloads it at
// several resolutions and compares the border lines and the background with sizes worked out from
// the screen's proportions. The others wait for a hanging piece, press and move the pointer, and
// read the aim line after each step. Both helpers go through the current scene's manager, so a
// pointer they gave must be fetched again after a reload.
class GuideLinesTest : public BoardTest {
protected:
  static Quorbex::LineManager* lm() { return gm()->m_LineManager.get(); }
  static engine::RectTransform* aim() { return dynamic_cast<engine::RectTransform*>(lm()->m_Aimline.get()); }
};

TEST_F(GuideLinesTest, WallsStandOnTheScreenEdgesAndTheBackgroundCoversIt) {
  // The camera shows 16 world units of height; the background is 10.8 × 19.2.
  struct Case {
    int w, h;
    float halfWidth;    // world units
    float background;   // expected scale factor
  };
  // With 16 units of height the width is 16 × w / h. 600x800 gives 12, so each wall stands 6 from
  // the centre and the background grows by 12 / 10.8, plus 0.01 to spare. 450x800 gives 9, less
  // than 10.8, so the scale stays 1.
  for (Case c : {Case{450, 800, 4.5f, 1.f}, Case{600, 800, 6.f, 12.f / 10.8f + 0.01f},
                 Case{360, 800, 3.6f, 1.f}, Case{1080, 1200, 7.2f, 14.4f / 10.8f + 0.01f}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    engine::Engine::Reset();
    engine::Screen::SetResolution(c.w, c.h);
    LoadGame();
    ASSERT_TRUE(lm()->m_BorderLine_Left && lm()->m_BorderLine_Right);
    EXPECT_NEAR(lm()->m_BorderLine_Left->position().x, -c.halfWidth, 1e-4);
    EXPECT_NEAR(lm()->m_BorderLine_Right->position().x, c.halfWidth, 1e-4);
    EXPECT_EQ(lm()->m_BorderLine_Left->position().y, 0) << "only x moves";
    engine::GameObject* bg = engine::GameObject::Find("Background");
    ASSERT_NE(bg, nullptr);
    EXPECT_NEAR(bg->transform()->localScale().x, c.background, 1e-4);
    EXPECT_NEAR(bg->transform()->localScale().y, c.background, 1e-4);
  }
}

TEST_F(GuideLinesTest, AimLineTakesThePieceWidthUntilThePointerGoesDown) {
  Quorbex::Fruit* f = WaitForHangingPiece();
  ASSERT_NE(f, nullptr);
  StepFrames(1);
  ASSERT_NE(aim(), nullptr);
  // Candy sprites are 256 pixels wide; the canvas is scaled by 0.01.
  EXPECT_FLOAT_EQ(aim()->rect().width, 256 + 256 * 0.01f * 100);
  EXPECT_FLOAT_EQ(aim()->position().x, 0) << "at the sprite's own centre";
  const float aimY = aim()->position().y;

  // The piece stands off-centre; the untouched line does not follow it.
  f->transform()->SetPosition({1.5f, f->transform()->position().y, 0});
  StepFrames(1);
  EXPECT_FLOAT_EQ(aim()->position().x, 0);

  engine::Vector2 hud = HudButtonPoint();
  if (hud.x < 0) GTEST_SKIP() << "the HUD has no button in this build";
  Down(hud);
  EXPECT_FALSE(fm()->isMove) << "a press on the HUD also ends the re-sizing";
  EXPECT_FLOAT_EQ(aim()->position().x, 1.5f) << "the line goes to the piece";
  EXPECT_FLOAT_EQ(aim()->position().y, aimY);
  EXPECT_FLOAT_EQ(f->transform()->position().x, 1.5f) << "the piece itself does not move";
  Up(hud);
  // 40 differs from the width checked above, so any re-sizing in the next three frames would
  // overwrite it and show.
  aim()->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, 40);
  StepFrames(3);
  EXPECT_FLOAT_EQ(aim()->rect().width, 40) << "no re-sizing until the next piece";
}

TEST_F(GuideLinesTest, AimLineFollowsTheDraggedPieceAndStaysAfterRelease) {
  Quorbex::Fruit* f = WaitForHangingPiece();
  ASSERT_NE(f, nullptr);
  Down(BoardPoint(SCREEN_W * 0.5f));
  Move(BoardPoint(SCREEN_W * 0.7f));
  Move(BoardPoint(SCREEN_W * 0.75f));
  const float x = f->transform()->position().x;
  // The piece must really have left the centre, or the line could match it without having
  // followed.
  EXPECT_GT(x, 0.5f);
  EXPECT_FLOAT_EQ(aim()->position().x, x);
  Up(BoardPoint(SCREEN_W * 0.75f));
  StepFrames(10);
  EXPECT_FLOAT_EQ(aim()->position().x, x) << "the line stays where the piece was let go";
}

}  // namespace
}  // namespace boardtest
