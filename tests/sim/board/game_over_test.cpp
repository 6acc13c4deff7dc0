// The game-over judgement on the real scene: thresholds, the one-second
// count, which pieces count, what game over freezes, and reloading.
#include "tests/sim/board/board_fixture.h"

#include "sim/board/score_manager.h"
#include "sim/board/line_manager.h"
#include "sim/board/effect_manager.h"
#include "sim/board/audio_manager.h"
#include "engine/ui/button.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_over_view.h"

namespace boardtest {
namespace {

using Quorbex::FruitSeriesType;

// A piece whose collider is a square with its top edge at y = 0.5, so gaps
// to a line at y = 3 are exact in floating point.
Quorbex::Fruit* PieceWithGap(float gap) {
  const float lineY = 3.f;
  // Moving the line is a side effect that callers rely on: after this call it stands at y = 3 for
  // the rest of the test.
  gm()->m_Warningline->SetPosition({0, lineY, 0});
  Quorbex::Fruit* f = fm()->SpawnFruit(FruitSeriesType::SoftCandy3, {0, 0, 0}, fm()->m_SpawnFruitPosTrans.get(), false);
  f->m_CircleCollider2D()->SetPoints({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
  f->EnableFruit();
  // A static body keeps the gap constant however many frames are stepped.
  f->m_Rigidbody2D()->SetBodyType(engine::RigidbodyType2D::Static);
  // The top edge is 0.5 above the piece's position, so a gap of 0.25 puts the piece at y = 2.25
  // and its top at 2.75. A negative gap puts the top above the line.
  f->transform()->SetPosition({-2.f, lineY - 0.5f - gap, 0});
  return f;
}

class GameOverTest : public BoardTest {};

struct GapCase {
  float gap;
  bool warning;
  bool over;
};

TEST_F(GameOverTest, WarningAndOverThresholds) {
  // The cases fix both boundaries: a gap of exactly 1.5 does not warn yet, while a gap of exactly
  // 0 already counts as over. All the gaps are binary fractions, so no rounding blurs the edges.
  const GapCase cases[] = {
      {2.0f, false, false}, {1.5f, false, false}, {1.25f, true, false},
      {0.25f, true, false}, {0.0f, true, true},   {-0.5f, true, true},
  };
  for (const GapCase& c : cases) {
    Quorbex::Fruit* f = PieceWithGap(c.gap);
    EXPECT_EQ(gm()->IsGameOverWarning(), c.warning) << "gap " << c.gap;
    EXPECT_EQ(gm()->IsJudgeGameOver(), c.over) << "gap " << c.gap;
    // Removed at once, since no frame is stepped between cases and a leftover piece would be
    // judged together with the next one.
    engine::DestroyImmediate(f->gameObject());
  }
}

TEST_F(GameOverTest, CountRestartsAfterOneFrameLapse) {
  Quorbex::Fruit* f = PieceWithGap(0.f);
  StepFrames(54);  // 0.9 s of both conditions
  EXPECT_FALSE(gm()->m_IsGameOVer);
  EXPECT_GT(gm()->m_OverTimer, 0.85f);

  // Disabling the collider takes the piece out of the judgement without moving it, so the same gap
  // is back as soon as it is enabled again.
  f->m_CircleCollider2D()->SetEnabled(false);  // one frame without the condition
  StepFrames(1);
  EXPECT_EQ(gm()->m_OverTimer, 0.f);
  f->m_CircleCollider2D()->SetEnabled(true);

  // If the first 0.9 s were still counted, the total would reach 1.8 s and end the game here. From
  // zero, the 54 frames stay below one second and the following 12 bring the count to 1.1 s.
  StepFrames(54);
  EXPECT_FALSE(gm()->m_IsGameOVer) << "the count must start again from zero";
  StepFrames(12);
  EXPECT_TRUE(gm()->m_IsGameOVer);
}

TEST_F(GameOverTest, DroppedCurrentPieceCountsForOverOnly) {
  Quorbex::Fruit* cur = WaitForHangingPiece();
  ASSERT_NE(cur, nullptr);
  Down(BoardPoint(SCREEN_W / 2.f));
  Up(BoardPoint(SCREEN_W / 2.f));
  ASSERT_EQ(fm()->CurFruit(), cur);
  // The dropped current piece alone pokes above the line.
  cur->m_Rigidbody2D()->SetBodyType(engine::RigidbodyType2D::Static);
  // The line is set by hand because PieceWithGap would add a second piece, and that one could
  // raise the warning.
  gm()->m_Warningline->SetPosition({0, 3.f, 0});
  cur->transform()->SetPosition({2.f, 3.f, 0});
  // Both answers are checked first, so that the timer staying at zero can only come from the
  // missing warning.
  ASSERT_TRUE(gm()->IsJudgeGameOver());
  ASSERT_FALSE(gm()->IsGameOverWarning());
  StepFrames(40);  // the next piece arrives meanwhile; cur stays current until then
  EXPECT_FALSE(gm()->m_IsGameOVer);
  EXPECT_EQ(gm()->m_OverTimer, 0.f);
}

TEST_F(GameOverTest, DroppedCurrentPlusWarningPieceEndsTheGame) {
  Quorbex::Fruit* cur = WaitForHangingPiece();
  ASSERT_NE(cur, nullptr);
  Down(BoardPoint(SCREEN_W / 2.f));
  Up(BoardPoint(SCREEN_W / 2.f));
  cur->m_Rigidbody2D()->SetBodyType(engine::RigidbodyType2D::Static);
  // The gap of 1.0 lies between the two thresholds. The call also moves the line to y = 3, where
  // the next statement puts the dropped piece, so the two conditions are met by different pieces.
  PieceWithGap(1.0f);  // warns, is not over by itself
  cur->transform()->SetPosition({2.f, 3.f, 0});
  StepFrames(30);
  EXPECT_FALSE(gm()->m_IsGameOVer);
  // Pin the over condition to the dropped piece: keep it current.
  for (int i = 0; i < 60 && !gm()->m_IsGameOVer; ++i) {
    // Repeated before each step because the arrival of the next piece would replace the current
    // one and interrupt the count.
    fm()->m_CurFruit = engine::Ref<Quorbex::Fruit>(cur);
    StepFrames(1);
  }
  EXPECT_TRUE(gm()->m_IsGameOVer);
}

TEST_F(GameOverTest, HangingPieceAboveTheLineNeverEndsTheGame) {
  Quorbex::Fruit* cur = WaitForHangingPiece();
  ASSERT_NE(cur, nullptr);
  PieceWithGap(1.0f);  // keeps the warning on; the line is now at y = 3
  ASSERT_GT(cur->transform()->position().y + cur->GetTopmostPoint().y, 3.f) << "the hanging piece is above the line";
  // Three seconds is three times the limit, so a hanging piece that counted would have ended the
  // game by now.
  StepFrames(180);
  EXPECT_FALSE(gm()->m_IsGameOVer);
  EXPECT_EQ(gm()->m_OverTimer, 0.f);
}

TEST_F(GameOverTest, GameOverFreezesEveryPieceAndTheHangingOneInPlace) {
  Quorbex::Fruit* cur = WaitForHangingPiece();
  ASSERT_NE(cur, nullptr);
  // The hanging piece's place is taken before game over, as it must not move at all. The falling
  // piece's place is read only after the freeze, because it drops until then.
  engine::Vector3 hangAt = cur->transform()->position();
  Quorbex::Fruit* falling = PlaceFallingPiece(FruitSeriesType::SoftCandy1, {-3.f, 0.f, 0});
  PieceWithGap(-0.25f);
  StepFrames(70);
  ASSERT_TRUE(gm()->m_IsGameOVer);
  for (engine::Transform* c : anchor()->children()) {
    auto* f = c->gameObject()->GetComponent<Quorbex::Fruit>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_Rigidbody2D()->bodyType(), engine::RigidbodyType2D::Static) << c->gameObject()->name;
    EXPECT_FALSE(f->m_CircleCollider2D()->enabled()) << c->gameObject()->name;
  }
  engine::Vector3 frozenAt = falling->transform()->position();
  // Pointer input does nothing any more.
  Down(BoardPoint(SCREEN_W * 0.9f));
  Move(BoardPoint(SCREEN_W * 0.1f));
  Up(BoardPoint(SCREEN_W * 0.1f));
  // Two seconds is longer than the one-second wait for a new piece, so a spawn that was still
  // possible would show in the count.
  StepFrames(120);
  EXPECT_EQ(fm()->CurFruit(), cur);
  EXPECT_EQ(cur->transform()->position(), hangAt);
  EXPECT_EQ(falling->transform()->position(), frozenAt);
  // The three are the hanging piece, the falling one and the one from PieceWithGap.
  EXPECT_EQ(PiecesOnBoard(), 3) << "no new piece after game over";
}

TEST_F(GameOverTest, WaitEndingAfterGameOverBringsNoPiece) {
  ASSERT_NE(WaitForHangingPiece(), nullptr);
  PieceWithGap(-0.25f);
  // These 30 frames are a head start for the over count. It fills about 28 frames after the
  // release, while the wait for the next piece needs about 60.
  StepFrames(30);
  // The release starts the one-second wait; the game ends half-way through it.
  Down(BoardPoint(SCREEN_W / 2.f));
  Up(BoardPoint(SCREEN_W / 2.f));
  StepFrames(40);
  ASSERT_TRUE(gm()->m_IsGameOVer);
  int pieces = PiecesOnBoard();
  // The wait would run out during these frames, so an unchanged count shows that its end was
  // ignored.
  StepFrames(120);
  EXPECT_EQ(PiecesOnBoard(), pieces);
  EXPECT_FALSE(fm()->m_IsCanSpawn);
}

TEST_F(GameOverTest, ReloadGivesNewManagersAndZeroScore) {
  // The old addresses are only compared after the reload, never followed. The GameManager instance
  // must survive it while the managers it holds are replaced.
  Quorbex::GameManager* before = gm();
  Quorbex::FruitManager* oldFruit = fm();
  Quorbex::LineManager* oldLine = gm()->m_LineManager.get();
  Quorbex::EffectManager* oldEffect = gm()->m_EffectManager.get();
  Quorbex::AudioManager* oldAudio = gm()->m_AudioManager.get();
  Quorbex::ScoreManager* oldScore = gm()->m_ScoreManager.get();
  // A score other than zero is needed for the later check to prove a reset.
  gm()->m_ScoreManager->SetScore(120);
  PieceWithGap(-1.f);
  StepFrames(70);
  ASSERT_TRUE(gm()->m_IsGameOVer);

  LoadGame();
  EXPECT_EQ(Quorbex::GameManager::Instance(), before);
  EXPECT_NE(fm(), oldFruit);
  EXPECT_NE(gm()->m_LineManager.get(), oldLine);
  EXPECT_NE(gm()->m_EffectManager.get(), oldEffect);
  EXPECT_NE(gm()->m_AudioManager.get(), oldAudio);
  EXPECT_NE(gm()->m_ScoreManager.get(), oldScore);
  EXPECT_EQ(gm()->m_ScoreManager->Score(), 0);
  EXPECT_FALSE(gm()->m_IsGameOVer);
  EXPECT_EQ(PiecesOnBoard(), 0);
  EXPECT_NE(WaitForHangingPiece(), nullptr) << "the new board brings pieces again";
}

TEST_F(GameOverTest, GameOverScreenOpensAndItsButtonStartsANewGame) {
  ASSERT_NE(WaitForHangingPiece(), nullptr);
  PieceWithGap(-0.25f);
  StepFrames(70);
  ASSERT_TRUE(gm()->m_IsGameOVer);
  GameOverView* over = UIManager::Instance()->GetView<GameOverView>(UIType::Game_Over_View);
  ASSERT_NE(over, nullptr);
  ASSERT_TRUE(over->playAgainBtn);
  // Read before the click, since fm() looks up the manager afresh on each call and would return
  // the new one afterwards.
  Quorbex::FruitManager* old = fm();
  // Invoking the handler directly tests what the button does, independent of its place on the
  // screen. The frames after it give the reload time to happen.
  over->playAgainBtn->onClick.Invoke();
  StepFrames(3);
  EXPECT_NE(fm(), old);
  EXPECT_FALSE(gm()->m_IsGameOVer);
  EXPECT_EQ(PiecesOnBoard(), 0);
  EXPECT_NE(WaitForHangingPiece(), nullptr);
}

}  // namespace
}  // namespace boardtest
