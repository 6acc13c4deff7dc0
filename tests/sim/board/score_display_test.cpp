// The score a player sees: the HUD's running score follows the board, and
// the game-over screen shows the final score and the best one, kept in the
// preference store.
#include "tests/sim/board/board_fixture.h"

#include "engine/storage/preference_store.h"
#include "sim/board/score_manager.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"
#include "game/ui/screens/game_over_view.h"

namespace boardtest {
namespace {

// Works on the loaded game scene: the score is changed through play or through the score manager,
// and the test then reads the text objects of the views themselves.
class ScoreDisplayTest : public BoardTest {
protected:
  static GameMainView* Hud() { return UIManager::Instance()->GetView<GameMainView>(UIType::Game_Main_View); }
};

TEST_F(ScoreDisplayTest, HudShowsTheRunningScoreFromZero) {
  ASSERT_NE(Hud(), nullptr);
  ASSERT_TRUE(Hud()->scoreText);
  EXPECT_EQ(Hud()->scoreText->text(), "0");
  // Two pieces of kind 3 that touch merge for 30 points.
  Quorbex::Fruit* lower = PlaceStaticPiece(Quorbex::FruitSeriesType::SoftCandy3, {1.f, -4.f, 0});
  // Made at the lower piece's place first, because its own height must be known before it can be
  // set on top.
  Quorbex::Fruit* upper = PlaceFallingPiece(Quorbex::FruitSeriesType::SoftCandy3, {1.f, -4.f, 0});
  ASSERT_TRUE(lower && upper);
  // The two top extents add up to the distance between centres at which the outlines meet; the
  // extra 0.005 leaves a small gap, so the pieces meet by falling.
  upper->transform()->SetPosition({1.f, -4.f + lower->GetTopmostPoint().y + upper->GetTopmostPoint().y + 0.005f, 0});
  // Stops at the first frame with a score, so the check below sees one merge; 120 frames without a
  // score end in a failure, not a hang.
  for (int i = 0; i < 120 && gm()->m_ScoreManager->Score() == 0; ++i) StepFrames(1);
  ASSERT_EQ(gm()->m_ScoreManager->Score(), 30);
  EXPECT_EQ(Hud()->scoreText->text(), "30");
  gm()->m_ScoreManager->SetScore(1234);
  // No frame is stepped after SetScore, so the text must change within the call.
  EXPECT_EQ(Hud()->scoreText->text(), "1234");
}

TEST_F(ScoreDisplayTest, GameOverShowsTheScoreAndKeepsTheBest) {
  struct Case {
    int storedBest;  // -1: no best stored yet
    int score;
    int bestShown;
  };
  for (Case c : {Case{-1, 0, 0}, Case{-1, 250, 250}, Case{900, 250, 900}, Case{900, 900, 900}, Case{900, 1200, 1200}}) {
    // Each round's game over may write a best score, so the key is cleared before the case's own
    // value is stored.
    engine::PreferenceStore::DeleteKey(GameOverView::BEST_SCORE_KEY);
    if (c.storedBest >= 0) engine::PreferenceStore::SetInt(GameOverView::BEST_SCORE_KEY, c.storedBest);
    gm()->m_ScoreManager->SetScore(c.score);
    gm()->OnGameOver();
    auto* over = UIManager::Instance()->GetView<GameOverView>(UIType::Game_Over_View);
    ASSERT_NE(over, nullptr);
    ASSERT_TRUE(over->scoreText && over->bestScoreText);
    EXPECT_EQ(over->scoreText->text(), "得分 " + std::to_string(c.score)) << c.storedBest << " " << c.score;
    EXPECT_EQ(over->bestScoreText->text(), "最高分 " + std::to_string(c.bestShown)) << c.storedBest << " " << c.score;
    // With the default of 0, the case without a stored best and a score of 0 holds whether or not
    // the key was written.
    EXPECT_EQ(engine::PreferenceStore::GetInt(GameOverView::BEST_SCORE_KEY, 0), c.bestShown);
    UIManager::Instance()->CloseView(over->GetViewID(), UIViewAniType::None);
  }
  engine::PreferenceStore::DeleteKey(GameOverView::BEST_SCORE_KEY);
}

}  // namespace
}  // namespace boardtest
