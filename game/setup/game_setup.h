// Registers the game's components and scenes with the engine.
#pragma once

namespace game {

void InitGame();

// Every button's click plays the click sound on the game-sound group from
// now on (the game does this at start; tests that listen for it too).
// Returns the listener's id in engine::Button::anyClicked(), for removing it.
int InstallClickSound();

// Every funnel step (game/util/funnel.h) is sent as an analytics tracking
// event from now on (the game does this at start). Returns the listener's id
// in Funnel, for removing it.
int InstallAnalyticsFunnel();

}  // namespace game
