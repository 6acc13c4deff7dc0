// A board for tests of the money flow only. With the setting "testOnly.board"
// set to "large-pieces" the board draws only the two kinds below the largest
// candy, so the bot makes a real largest candy (a real merge on the real board
// and physics, which the game reports and the server counts as any other pass)
// within seconds instead of the forty minutes of play a new player needs. The
// same table the server re-plays proofs on with --proof-board large-pieces.
//
// Off unless set: no settings file sets it, and a start with it set logs a
// warning on every board it changes. Never for players.
#pragma once
#include <string>

namespace app {

inline constexpr const char* TEST_BOARD_SETTING = "testOnly.board";

// Reads "testOnly.board": empty does nothing; "large-pieces" changes the spawn
// table of every board scene loaded from now on. Any other value: false, with
// `why` saying so, and nothing installed.
bool InstallTestBoard(std::string* why);

}  // namespace app
