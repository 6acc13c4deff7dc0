/*
 * Loads the scene chosen by sceneIndex once the component starts.
 */
#include "sim/board/game_scene_loader.h"

#include "engine/core/scene.h"

namespace Quorbex {

void GameSceneLoader::Start() { engine::SceneManager::LoadScene(sceneIndex); }

}  // namespace Quorbex
