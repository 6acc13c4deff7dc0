#include "sim/board/game_config.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"

namespace Quorbex {

GameConfig::GameConfig() : floatingImageSprites(FLOATING_IMAGE_COUNT) {}

void GameConfig::Awake() {
  // A scene may list fewer images; the board indexes all nine slots.
  if (floatingImageSprites.size() < size_t(FLOATING_IMAGE_COUNT)) floatingImageSprites.resize(FLOATING_IMAGE_COUNT);
}

GameConfig* GameConfig::Instance() {
  if (GameConfig* cached = instance_.get(); cached && !cached->IsDestroyRequested()) return cached;
  GameConfig* found = engine::FindObjectOfType<GameConfig>(true);
  instance_ = engine::Ref<GameConfig>(found);
  if (!found) engine::Debug::LogError("GameConfig instance not found in the scene.");
  return found;
}

}  // namespace Quorbex
