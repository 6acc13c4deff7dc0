// The game's side of replay logs: --replay reads a log and sets the run's
// options from its header, --record writes the run's header, and a board
// game started inside a session records where it began (the board's own
// log code is in sim/replay/replay.h).
#pragma once
#include <cstdint>
#include <string>

#include "sim/replay/replay.h"

namespace app {

struct Options;

// The clock now, the session's pass count, the pointer and whether the newbie
// guide shows, as a BoardStart.
BoardStart BoardStartNow();

// --replay: reads the log named by opt.replay and sets the options from its
// header (seed, scene, screen, settings; headless, no bot). False with `error`.
bool UseReplayLog(Options& opt, ReplayLog& log, std::string& error);
// A new empty data folder for a replay (the replayed run starts from no
// saved preferences); empty when none could be made.
std::string FreshReplayDataDir();
void RemoveReplayDataDir(const std::string& dir);
// The header of a run recorded with `opt`.
ReplayHeader HeaderFor(const Options& opt, uint64_t seed, int width, int height);

}  // namespace app
