/*
 * Registers the board's component types with the engine's component registry, one call for each
 * type. The function keeps no state of its own; its whole result lies in the registry. A component
 * newly written for the board needs its own call in this list to be registered along with the
 * others.
 */
#include "sim/board/board_module.h"

#include "engine/assets/component_registry.h"
#include "sim/board/background_scaler.h"
#include "sim/board/effect.h"
#include "sim/board/fruit.h"
#include "sim/board/game_config.h"
#include "sim/board/game_scene_loader.h"
#include "sim/board/game_start.h"
#include "sim/board/soft_object_sound_helper.h"
#include "sim/board/soft_object.h"
#include "sim/board/soft_sprite.h"

namespace Quorbex {

void RegisterBoardModule() {
  engine::ComponentRegistry::Register<GameStart>();
  engine::ComponentRegistry::Register<GameConfig>();
  engine::ComponentRegistry::Register<GameSceneLoader>();
  engine::ComponentRegistry::Register<Fruit>();
  engine::ComponentRegistry::Register<Effect>();
  engine::ComponentRegistry::Register<SoftObject>();
  engine::ComponentRegistry::Register<SoftSprite>();
  engine::ComponentRegistry::Register<BackgroundScaler>();
  engine::ComponentRegistry::Register<SoftCandySounds>();
  engine::ComponentRegistry::Register<SoftObjectSoundHelper>();
}

}  // namespace Quorbex
