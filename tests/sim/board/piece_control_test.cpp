// Touch control of the hanging piece, the drop, and what pieces do when they touch.
#include "tests/sim/board/board_fixture.h"

#include "engine/physics/physics2d.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/physics/circle_collider2d.h"
#include "sim/board/soft_object.h"
#include "sim/board/tools.h"
#include "game/ui/framework/ui_manager.h"

namespace boardtest {
namespace {

using Quorbex::FruitSeriesType;

// Follows a piece from hanging to dropped: the pointer is driven through the fixture's Down, Move
// and Up, and the tests read the piece's position, body type and collider along with the manager's
// flags. Other tests skip the pointer and place pieces directly, to look at outlines, contacts and
// joints on their own.
class PieceControlTest : public BoardTest {
protected:
  float ScreenX(float worldX) {
    return fm()->m_MainCamera->WorldToScreenPoint({worldX, 0, 0}).x;
  }
};

// While it hangs, the piece has a static body and a disabled collider, so it neither falls nor
// touches the pile; TapDropsFromWhereItHangs checks that the drop reverses both.
TEST_F(PieceControlTest, FirstPieceComesOneSecondAfterStart) {
  EXPECT_EQ(fm()->CurFruit(), nullptr);
  StepFrames(50);
  EXPECT_EQ(fm()->CurFruit(), nullptr);
  Quorbex::Fruit* f = WaitForHangingPiece();
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(engine::Time::time(), 1.0f, 0.1f);
  EXPECT_TRUE(fm()->isMove);
  EXPECT_EQ(f->m_Rigidbody2D()->bodyType(), engine::RigidbodyType2D::Static);
  EXPECT_FALSE(f->m_CircleCollider2D()->enabled());
  EXPECT_NEAR(f->transform()->position().x, anchor()->position().x, 1e-5f);
}

TEST_F(PieceControlTest, PressFrameNeverMovesThePiece) {
  Quorbex::Fruit* f = WaitForHangingPiece();
  ASSERT_NE(f, nullptr);
  float x0 = f->transform()->position().x;
  Down(BoardPoint(SCREEN_W * 0.8f));
  EXPECT_EQ(f->transform()->position().x, x0) << "the frame of the press";
  StepFrames(1);  // still down, no motion: now it follows the finger
  EXPECT_NEAR(f->transform()->position().x,
              Quorbex::Tools::ScreenPosToWorldPos(f->transform(), fm()->m_MainCamera, BoardPoint(SCREEN_W * 0.8f)).x, 1e-4f);
  // isMove is true while a new piece hangs untouched and ends with the press.
  EXPECT_FALSE(fm()->isMove);
}

TEST_F(PieceControlTest, TapDropsFromWhereItHangs) {
  Quorbex::Fruit* f = WaitForHangingPiece();
  ASSERT_NE(f, nullptr);
  engine::Vector3 p0 = f->transform()->position();
  Down(BoardPoint(SCREEN_W * 0.9f));
  // No frame passes between press and release, so the piece never gets to follow the finger to 0.9
  // of the width and falls from its old x.
  Up(BoardPoint(SCREEN_W * 0.9f));
  EXPECT_EQ(f->m_Rigidbody2D()->bodyType(), engine::RigidbodyType2D::Dynamic);
  EXPECT_TRUE(f->m_CircleCollider2D()->enabled());
  EXPECT_NEAR(f->transform()->position().x, p0.x, 1e-3f);
  EXPECT_TRUE(fm()->m_IsFalled);
  EXPECT_FALSE(fm()->m_IsCanSpawn) << "the wait for the next piece has begun";
}

TEST_F(PieceControlTest, DropGivesFallVelocityToPieceAndJoints) {
  Quorbex::Fruit* f = WaitForHangingPiece();
  ASSERT_NE(f, nullptr);
  engine::Vector2 v = Quorbex::GameConfig::Instance()->FallVelocity;
  // A zero velocity in the config would let the comparisons below pass without Fall setting
  // anything.
  ASSERT_NE(v, engine::Vector2{});
  // Called directly and followed by no step, so gravity has not yet changed the velocities and
  // they can be compared exactly.
  f->Fall();
  EXPECT_EQ(f->m_Rigidbody2D()->velocity(), v);
  int joints = 0;
  for (engine::Transform* c : f->transform()->children())
    if (auto* rb = c->GetComponent<engine::Rigidbody2D>()) {
      EXPECT_EQ(rb->velocity(), v);
      ++joints;
    }
  // Guards against the loop finding no bodies at all and so checking nothing.
  EXPECT_GE(joints, 6);
}

struct EdgeCase {
  const char* what;
  float pointerX;  // screen pixels
  bool left;
  float scale;     // the hanging piece's scale: the clamp ignores it
};

// The clamp adds the outline's extreme point to the piece's x without its scale. With a leftmost
// point of -0.7 and a limit of -4.5 the piece stops at -3.8, whether its scale is 1 or 2.
TEST_F(PieceControlTest, DragPastAnEdgeClampsOnTheUnscaledOutline) {
  const EdgeCase cases[] = {
      {"left", -500.f, true, 1.f},
      {"right", SCREEN_W + 500.f, false, 1.f},
      {"left, scaled piece", -50.f, true, 2.f},
      {"right, scaled piece", SCREEN_W + 50.f, false, 0.5f},
  };
  Quorbex::Fruit* f = WaitForHangingPiece();
  ASSERT_NE(f, nullptr);
  for (const EdgeCase& c : cases) {
    f->transform()->SetLocalScale({c.scale, c.scale, 1});
    float y0 = f->transform()->position().y;
    Down(BoardPoint(SCREEN_W / 2.f));
    // The press frame alone moves nothing, so a Move has to follow Down before the clamp can be
    // seen.
    Move(BoardPoint(c.pointerX));
    float x = f->transform()->position().x;
    if (c.left)
      EXPECT_NEAR(x + f->GetLeftmostPoint().x, fm()->m_FruitXLeftLimitValue, 1e-4f) << c.what;
    else
      EXPECT_NEAR(x + f->GetRightmostPoint().x, fm()->m_FruitXRightLimitValue, 1e-4f) << c.what;
    EXPECT_EQ(f->transform()->position().y, y0) << c.what << ": the piece moves only sideways";
    // Lift the finger over a HUD-free spot would drop it; keep it hanging instead.
    fm()->m_IsFalled = false;
    engine::Input::Reset();
    StepFrames(1);
  }
}

// The extreme points follow the outline as it is now (one after the other on
// the same piece), and of equal points the first in the list wins.
TEST_F(PieceControlTest, ExtremePointsFollowTheOutlineAndTheFirstPointWinsATie) {
  struct Case {
    std::vector<engine::Vector2> outline;
    engine::Vector2 left, right, top;
  };
  // In the square, (0, 0) and (0, 1) share the smallest x and the earlier (0, 0) is the left
  // point; (1, 1) comes before (0, 1) and is the top. In the triangle (-2, 1) and (2, 1) are
  // equally high, so the first is the top.
  const Case cases[] = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 0}, {1, 0}, {1, 1}},
      {{{-2, 1}, {2, 1}, {0, -1}}, {-2, 1}, {2, 1}, {-2, 1}},
      {{{0, 3}, {-1, 0}, {1, 0}, {0, 3}}, {-1, 0}, {1, 0}, {0, 3}},
  };
  Quorbex::Fruit* f = WaitForHangingPiece();
  ASSERT_NE(f, nullptr);
  for (const Case& c : cases) {
    f->m_CircleCollider2D()->SetPoints(c.outline);
    const engine::Vector2 got[] = {f->GetLeftmostPoint(), f->GetRightmostPoint(), f->GetTopmostPoint()};
    const engine::Vector2 want[] = {c.left, c.right, c.top};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(got[k].x, want[k].x) << "case " << (&c - cases) << ", point " << k;
      EXPECT_EQ(got[k].y, want[k].y) << "case " << (&c - cases) << ", point " << k;
    }
  }
}

TEST_F(PieceControlTest, LimitsAreTheScreenEdgesAtTheAnchorsDepth) {
  engine::Camera* cam = fm()->m_MainCamera;
  // orthographicSize is half the visible height, so multiplying by width over height gives half
  // the width: 8 × 450 / 800 = 4.5.
  float half = cam->orthographicSize * float(SCREEN_W) / float(SCREEN_H);
  EXPECT_NEAR(fm()->m_FruitXLeftLimitValue, cam->transform()->position().x - half, 1e-4f);
  EXPECT_NEAR(fm()->m_FruitXRightLimitValue, cam->transform()->position().x + half, 1e-4f);
}

TEST_F(PieceControlTest, ReleasesDuringTheWaitDoNothing) {
  Quorbex::Fruit* first = WaitForHangingPiece();
  ASSERT_NE(first, nullptr);
  Down(BoardPoint(SCREEN_W / 2.f));
  Up(BoardPoint(SCREEN_W / 2.f));
  for (int i = 0; i < 3; ++i) {
    StepFrames(10);
    Down(BoardPoint(SCREEN_W * 0.3f));
    Up(BoardPoint(SCREEN_W * 0.3f));
  }
  Quorbex::Fruit* second = WaitForHangingPiece();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // Time for a further piece to appear if the releases during the wait had been stored up. The two
  // counted are the dropped piece and the one now hanging.
  StepFrames(90);
  EXPECT_EQ(PiecesOnBoard(), 2) << "one release, one new piece";
  EXPECT_EQ(fm()->CurFruit(), second);
}

TEST_F(PieceControlTest, ReleaseOverTheHudDoesNothing) {
  engine::Vector2 hud = HudButtonPoint();
  if (hud.x < 0) GTEST_SKIP() << "the HUD has no button in this build";
  Quorbex::Fruit* f = WaitForHangingPiece();
  ASSERT_NE(f, nullptr);
  Down(hud);
  Up(hud);
  StepFrames(80);
  EXPECT_EQ(f->m_Rigidbody2D()->bodyType(), engine::RigidbodyType2D::Static) << "not dropped";
  EXPECT_EQ(fm()->CurFruit(), f) << "no next piece";
  // The button opened its screen over the board; the player closes it again.
  UIManager* ui = UIManager::Instance();
  // Closes views from the top down until the main view is uncovered or none is left, since a
  // screen still open over the board would take the next press.
  while (BaseView* top = ui->GetTopView()) {
    if (top->GetUIType() == UIType::Game_Main_View) break;
    ui->CloseView(top->GetViewID(), UIViewAniType::None);
  }
  // Later drags still move it.
  float x0 = f->transform()->position().x;
  Down(BoardPoint(SCREEN_W * 0.2f));
  Move(BoardPoint(SCREEN_W * 0.2f));
  EXPECT_NE(f->transform()->position().x, x0);
}

struct ContactCase {
  const char* what;
  FruitSeriesType a, b;
  bool aKeepsSpeed, bKeepsSpeed;
};

// Two pieces pushed against each other with gravity off.
TEST_F(PieceControlTest, FirstContactTakesAwaySpeedExceptForTheLargest) {
  const ContactCase cases[] = {
      {"different kinds", FruitSeriesType::SoftCandy2, FruitSeriesType::SoftCandy4, false, false},
      {"largest against another", FruitSeriesType::SoftCandy10, FruitSeriesType::SoftCandy1, true, false},
  };
  for (const ContactCase& c : cases) {
    Quorbex::Fruit* a = PlaceFallingPiece(c.a, {-3.f, -2.f, 0});
    Quorbex::Fruit* b = PlaceFallingPiece(c.b, {2.5f, -2.f, 0});
    for (auto* f : {a, b}) {
      // Gravity is switched off for the joints as well as the body, or it would give back some
      // speed and the stopped pieces would not read exactly zero.
      f->m_Rigidbody2D()->SetGravityScale(0);
      for (engine::Transform* ch : f->transform()->children())
        if (auto* rb = ch->GetComponent<engine::Rigidbody2D>()) rb->SetGravityScale(0);
    }
    // The centres start 5.5 apart and close at 3 + 3 = 6 units per second, so the pieces meet in
    // under a second.
    a->m_Rigidbody2D()->SetVelocity({3, 0});
    b->m_Rigidbody2D()->SetVelocity({-3, 0});
    bool touched = false;
    for (int i = 0; i < 120 && !touched; ++i) {
      StepFrames(1);
      // The loop stops in the first frame that reports the touch, so the speeds are read before
      // later steps can change them.
      touched = a->m_CircleCollider2D()->IsTouching(b->m_CircleCollider2D());
    }
    ASSERT_TRUE(touched) << c.what;
    EXPECT_EQ(a->m_Rigidbody2D()->velocity() == engine::Vector2{}, !c.aKeepsSpeed) << c.what;
    EXPECT_EQ(b->m_Rigidbody2D()->velocity() == engine::Vector2{}, !c.bKeepsSpeed) << c.what;
    if (!c.bKeepsSpeed)
      for (engine::Transform* ch : b->transform()->children())
        if (auto* rb = ch->GetComponent<engine::Rigidbody2D>()) {
          EXPECT_EQ(rb->velocity(), engine::Vector2{}) << c.what;
        }
    EXPECT_TRUE(fm()->mergeLog.empty()) << c.what << ": different kinds never merge";
    engine::DestroyImmediate(a->gameObject());
    engine::DestroyImmediate(b->gameObject());
  }
}

TEST_F(PieceControlTest, JointsAreDirectChildrenThatNeverTouchTheirOwnPiece) {
  Quorbex::Fruit* f = PlaceFallingPiece(FruitSeriesType::SoftCandy6, {0, 0, 0});
  auto* soft = f->GetComponent<Quorbex::SoftObject>();
  ASSERT_NE(soft, nullptr);
  ASSERT_GE(soft->joints().size(), 6u);
  for (auto& j : soft->joints()) {
    ASSERT_TRUE(j.GameObject);
    // The drop and contact tests look for joint bodies among the piece's direct children only, so
    // a joint nested deeper would escape them.
    EXPECT_EQ(j.Transform->parent(), f->transform());
    EXPECT_TRUE(j.Rigidbody && j.Collider && j.Joint);
  }
  // Contacts come from physics steps, so some must run before the absence of touching means
  // anything.
  StepFrames(5);
  for (auto& j : soft->joints()) {
    EXPECT_FALSE(j.Collider->IsTouching(f->m_CircleCollider2D()));
    for (auto& k : soft->joints())
      if (&j != &k) {
        EXPECT_FALSE(j.Collider->IsTouching(k.Collider));
      }
  }
}

}  // namespace
}  // namespace boardtest
