// AutoplayBot: plays the board headless the way a finger would. For every
// piece that comes it presses on the board, drags for a few frames to where
// it aims (a seeded random x, or over a piece of the same kind) and lets go,
// all through the simulated pointer. It keeps
// the facts of the run for a JSON report: score and best score, pieces made
// and on the board, every merge (time, kind made, place) and every praise
// text shown.
#pragma once
#include <cstdint>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/bot/bot_aim.h"
#include "sim/bot/drop_gesture.h"

namespace app {

// The screen x over the highest other piece of `piece`'s kind on the board, or
// `otherwise` when there is none (or no board to look at). Ties go to the
// earlier child, so the choice is the same on every run.
float SameKindAimX(Quorbex::FruitManager* board, Quorbex::Fruit* piece, float otherwise);

class AutoplayBot {
public:
  explicit AutoplayBot(BotAim aim = BotAim::Random);  // after the game's seed is set

  // Call once before each Engine::Step: queues this frame's pointer events.
  void BeforeFrame();
  // The report of the run so far. `seed` and `frames` are echoed as given.
  nlohmann::json Report(uint64_t seed, int frames) const;
  // Writes Report as indented JSON; false with a "BOARD:" error when the file cannot be written.
  bool WriteReport(const std::string& path, uint64_t seed, int frames) const;

  int drops() const { return drops_; }

private:
  float AimX(Quorbex::FruitManager* board, Quorbex::Fruit* piece);

  BotAim how_;
  DropGesture drop_;
  int drops_ = 0;
  double lastDropTime_ = 0;  // game seconds at the last release
  // The bot's own draws, seeded from the game's seed: where it aims never
  // shifts the game's random stream, so a recorded run replays without the bot.
  // One draw per piece whichever way it aims.
  std::mt19937_64 aim_;
};

}  // namespace app
