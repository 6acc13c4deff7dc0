// Registers the game's components and scenes with the engine.
#pragma once

namespace game {

void InitGame();

// Every button's click plays the click sound on the game-sound group from
// now on (the game does this at start; tests that listen for it too).
// Returns the listener's id in engine::Button::anyClicked(), for removing it.
int InstallClickSound();

}  // namespace game
