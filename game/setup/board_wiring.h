// The board's events (sim/board/board_events.h) turned into the game: the
// board opens no view and makes no server call itself.
#pragma once

namespace game {

// From now on: each new board opens the HUD, a game over opens the game-over
// screen with the score, a counted pass sends the pass calls through the
// server facade, and the first drop and each pass are funnel steps. Once per
// process (InitGame calls it); a second call does nothing.
void InstallBoardWiring();

}  // namespace game
