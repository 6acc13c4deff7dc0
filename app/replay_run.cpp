/*
 * Turns a replay log's header into run options and the options of a recorded run back into a
 * header, and takes the snapshot that marks where a board game began. It also makes and removes
 * the temporary data folder of a replayed run.
 */
#include "app/replay_run.h"

#include <stdlib.h>

#include <filesystem>

#include "app/options.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/server/user_data.h"
#include "game/ui/screens/rewards/newbie_guide_view.h"

namespace app {

// The values fill BoardStart by position, so their order must follow the order of its fields.
BoardStart BoardStartNow() {
  const engine::Vector3 pointer = engine::Input::mousePosition();
  return {engine::Time::timeAsDouble(), engine::Time::realtimeSinceStartupAsDouble(), engine::Time::frameCount(),
          engine::Engine::fixedStepRemainder(), UserData::inst()->PassNumToday, engine::Input::GetMouseButton(0),
          pointer.x, pointer.y, NewbieGuideView::Showing(), UserData::inst()->CurLevel,
          UserData::inst()->TaskCollection};
}

bool UseReplayLog(Options& opt, ReplayLog& log, std::string& error) {
  if (!ReadReplayFile(opt.replay, log, error)) return false;
  const ReplayHeader& h = log.header;
  // Nothing in `opt` has been changed up to here, so a refused log leaves the options as they
  // were.
  if (std::string why = BoardVersionRefusal(h.board); !why.empty()) {
    error = opt.replay + " (" + why + ")";
    return false;
  }
  opt.seed = h.seed;
  opt.scene = h.scene;
  opt.headless = true;
  opt.autoplay = false;  // the recorded events stand in for the bot
  opt.frames.reset();
  // This replaces any --set values already in `opt`, so the window size has to be appended after
  // it; a width of 720 becomes "window.width=720".
  opt.sets = h.sets;
  opt.sets.push_back("window.width=" + std::to_string(h.width));
  opt.sets.push_back("window.height=" + std::to_string(h.height));
  return true;
}

std::string FreshReplayDataDir() {
  std::string dir = (std::filesystem::temp_directory_path() / "drovik-replay-XXXXXX").string();
  // mkdtemp writes the chosen name over the XXXXXX in place, so `dir` then names the folder it
  // made.
  return ::mkdtemp(dir.data()) ? dir : std::string();
}

void RemoveReplayDataDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

ReplayHeader HeaderFor(const Options& opt, uint64_t seed, int width, int height) {
  ReplayHeader h;
  h.seed = seed;
  h.scene = opt.scene;
  h.width = width;
  h.height = height;
  h.sets = opt.sets;
  h.autoplay = opt.autoplay;
  return h;
}

}  // namespace app
