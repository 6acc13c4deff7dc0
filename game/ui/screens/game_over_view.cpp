/*
 * Shows a finished game's score beside the stored best and starts the next game by reloading the
 * scene. ShowScore fills the screen, and the button wired in OnEnter leads to PlayAgain.
 */
#include "game/ui/screens/game_over_view.h"

#include <algorithm>
#include <string>

#include "engine/core/scene.h"
#include "engine/storage/preference_store.h"
#include "game/ui/framework/ui_manager.h"
#include "game/util/funnel.h"

void GameOverView::OnEnter() {
  if (playAgainBtn) playAgainBtn->onClick.AddListener([this] { PlayAgain(); });
}

int32_t GameOverView::ShowScore(int32_t score) {
  const int32_t stored = engine::PreferenceStore::GetInt(BEST_SCORE_KEY, 0);
  const int32_t best = std::max(stored, score);
  // An equal or lower score skips the write; so does a first game ending at 0, since an absent key
  // reads as 0.
  if (best != stored) engine::PreferenceStore::SetInt(BEST_SCORE_KEY, best);
  if (scoreText) scoreText->SetText("得分 " + std::to_string(score));
  if (bestScoreText) bestScoreText->SetText("最高分 " + std::to_string(best));
  Funnel::Reached(Funnel::GAME_OVER, {{"score", score}, {"best", best}});
  return best;
}

void GameOverView::PlayAgain() {
  UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None);
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name);
}
