/*
 * Hands the board's component types to the engine's ComponentRegistry in a single call, one
 * Register per type.
 */
#include "game/board/board_module.h"

#include "engine/assets/component_registry.h"
#include "game/board/background_scaler.h"
#include "game/board/effect.h"
#include "game/board/fruit.h"
#include "game/board/game_config.h"
#include "game/board/game_scene_loader.h"
#include "game/board/game_start.h"
#include "game/board/soft_object_sound_helper.h"
#include "game/board/soft_object.h"
#include "game/board/soft_sprite.h"

namespace Quorbex {

void RegisterBoardModule() {
  engine::ComponentRegistry::Register<GameStart>();
  engine::ComponentRegistry::Register<GameConfig>();
  engine::ComponentRegistry::Register<GameSceneLoader>();
  // Fruit and Effect are also put on objects in code, through AddComponent in the piece and effect
  // managers.
  engine::ComponentRegistry::Register<Fruit>();
  engine::ComponentRegistry::Register<Effect>();
  engine::ComponentRegistry::Register<SoftObject>();
  engine::ComponentRegistry::Register<SoftSprite>();
  engine::ComponentRegistry::Register<BackgroundScaler>();
  // No header above bears this type's name; its declaration comes in through one of them.
  engine::ComponentRegistry::Register<SoftCandySounds>();
  engine::ComponentRegistry::Register<SoftObjectSoundHelper>();
}

}  // namespace Quorbex
