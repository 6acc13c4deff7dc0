/*
 * Forwards the component's lifecycle to the shared GameManager instance; Awake also passes this
 * component along, and the frame-rate target is set after the manager's Start.
 */
#include "game/board/game_start.h"

#include "engine/platform/application.h"
#include "game/board/game_manager.h"

namespace Quorbex {

void GameStart::Awake() { GameManager::Instance()->Awake(this); }

void GameStart::Start() {
  GameManager::Instance()->Start();
  engine::Application::SetTargetFrameRate(60);
}

void GameStart::Update() { GameManager::Instance()->Update(); }

void GameStart::OnDestroy() { GameManager::Instance()->Destroy(); }

}  // namespace Quorbex
