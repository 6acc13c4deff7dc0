// Command-line options of the drovik executable. Each option is one row of
// the table in options.cpp (its name, the value it takes, its help line and
// how it is stored), so a new option is one row and one field here.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/bot/bot_aim.h"
#include "engine/core/debug.h"

namespace app {

struct Options {
  bool help = false;
  bool headless = false;
  std::optional<int> frames;       // run this many frames, then exit
  std::optional<uint64_t> seed;
  std::string scene;               // scene name or build index; default: build index 0
  std::string dataDir;
  std::string assetsDir;
  std::string configFile;          // default: config/drovik.json of the source tree
  std::vector<std::string> sets;   // --set key=value
  std::string screenshot;          // PNG of the last frame
  int screenshotEvery = 0;         // also every N frames, numbered after `screenshot`; 0: off
  bool autoplay = false;
  bool fullFlow = false;           // the bot plays the whole game from the login screen (app/flow_bot.h)
  std::string report;              // JSON report of an autoplay run
  std::string record;              // write a replay log of the run
  std::string replay;              // play a replay log back and compare
  int simulate = 0;                // play this many bot games headless and sum them up
  int jobs = 0;                    // processes for --simulate; 0: one per core
  std::string outDir = "simulation";  // where --simulate writes its summary and plots
  int gameSeconds = 600;           // --simulate stops a game after this many simulated seconds
  std::optional<BotAim> bot;       // --bot: how the board bot aims; none given: at random
  bool printSettings = false;
  bool serverCheck = false;        // check the configured game server and exit
  bool serverCheckWrite = false;   // --write: the check sends the calls that move money too
  engine::LogType logLevel = engine::LogType::Warning;  // what reaches stderr
  std::string error;               // set when the command line is wrong (exit 2)
};

Options ParseOptions(int argc, char** argv);
std::string UsageText();

// The file a numbered screenshot of `frame` goes to: "shot.png" gives
// "shot-000120.png" for frame 120.
std::string NumberedScreenshot(const std::string& file, int frame);

}  // namespace app
