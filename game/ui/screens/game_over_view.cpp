#include "game/ui/screens/game_over_view.h"

#include "engine/core/scene.h"
#include "game/ui/framework/ui_manager.h"

void GameOverView::OnEnter() {}

void GameOverView::PlayAgain() {
  UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None);
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name);
}
