#include "game/setup/game_setup.h"

#include "engine/core/scene.h"
#include "game/board/board_module.h"
#include "game/resources/global_data.h"
#include "game/resources/resources_module.h"
#include "game/sdk/sdk_module.h"
#include "game/ui/ui_registration.h"

namespace game {

void InitGame() {
  globalData::LoadSettings();
  RegisterResourcesModule();
  RegisterUIModule();
  Quorbex::RegisterBoardModule();
  VantorSDK::RegisterSdkModule();
  // Scene 0 is the login scene, scene 1 the board.
  engine::SceneManager::RegisterScene(0, "Login", "Scenes/Login");
  engine::SceneManager::RegisterScene(1, "Game", "Scenes/Game");
}

}  // namespace game
