// The verifier of big-merge proofs: re-plays a board game's replay log
// headless with the board library and the engine alone (the board, its
// physics, the null renderer; no screen) and reports on which frames the
// largest candy was made. What the screens did to the board (holding the
// pointer) comes from the log's frames. It runs in worker processes of the
// server (drovik-server --verify-worker, started by ProofWorkerPool; the
// board scene without the game around it) and directly in tests and the
// benchmark (on whatever the process has set up around the board).
//
// What the log must be: a replay log (docs/replay.md) of the board scene
// "Game" started afresh from the ticket's seed, no --set overrides; every
// frame's board hash must equal the re-played one. docs/proof.md.
#pragma once

#include <cstdint>
#include <string>

#include "sim/bot/bot_aim.h"
#include "backend/replay_proof.h"

namespace app {
struct BoardStart;
}

namespace backend {

// The board a proof is re-played on: "" (the scene's own spawn table) or
// "large-pieces", a table used only by tests and the benchmark that spawns
// the two kinds below the largest, so that a bot game makes the largest
// candy within seconds. The recorder and the verifier must use the same one.
bool IsProofBoard(const std::string& board);

// Starts a board game on the running engine as a proof expects it: engine
// state reset, the screen size, the seed, the board scene loaded, `board`
// applied. With `start` (a board game that began inside a session), the
// scene is built at once, then the seed and the clock are set as `start`
// says, so that frame 1 re-plays the first frame after the scene was built.
// False when the scene does not load.
bool StartProofBoard(std::uint64_t seed, int width, int height, const std::string& board,
                     const app::BoardStart* start = nullptr);
// Applies `board`'s spawn table to the loaded board scene (nothing for "").
void ApplyProofBoard(const std::string& board);

// Re-plays `job` on the running engine (headless, started with InitEngine
// and InitGame) and checks every claim. Never throws; a bad log is a verdict.
ProofVerdict VerifyBoardLog(const ProofJob& job, const std::string& board);

// A bot game for tests and the benchmark: `seed` on `board`, recorded as a
// replay log, played until game over, `maxSeconds` of game time, or (with
// `stopAfterBigMerge`) one second after the first largest-candy merge.
// `bigMerges` gets the frames on which the largest candy was made. The bot
// aims as `aim` says.
std::string RecordBoardGame(std::uint64_t seed, const std::string& board, double maxSeconds,
                            bool stopAfterBigMerge, std::vector<int>* bigMerges,
                            app::BotAim aim = app::BotAim::Random);

// drovik-server --verify-worker FD [--proof-board NAME] [--assets DIR]: starts
// the engine headless and answers jobs on FD until it closes. Returns the exit status.
int RunVerifyWorker(int argc, char** argv);

}  // namespace backend
