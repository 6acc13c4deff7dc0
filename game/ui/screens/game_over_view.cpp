#include "game/ui/screens/game_over_view.h"

#include "engine/core/scene.h"
#include "game/ui/framework/ui_manager.h"

void GameOverView::OnEnter() {
  if (playAgainBtn) playAgainBtn->onClick.AddListener([this] { PlayAgain(); });
}

void GameOverView::PlayAgain() {
  UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None);
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name);
}
