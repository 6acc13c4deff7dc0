#include "sim/board/game_start.h"

#include "engine/platform/application.h"
#include "sim/board/board_model.h"
#include "sim/board/game_manager.h"

namespace Quorbex {

void GameStart::Awake() {
  // Before any piece exists: the whole board steps on one model.
  ApplyBoardPhysics(CurrentBoardModel());
  GameManager::Instance()->Awake(this);
}

void GameStart::Start() {
  GameManager::Instance()->Start();
  engine::Application::SetTargetFrameRate(60);
}

void GameStart::Update() { GameManager::Instance()->Update(); }

void GameStart::OnDestroy() { GameManager::Instance()->Destroy(); }

}  // namespace Quorbex
