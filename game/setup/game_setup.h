// Registers the game's components and scenes with the engine.
#pragma once

namespace game {

void InitGame();

}  // namespace game
