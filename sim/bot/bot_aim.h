// BotAim: where the board bot drops each piece. Kept apart from the bot, so
// that the command line can name it without the game.
#pragma once
#include <string>

namespace app {

enum class BotAim {
  Random,    // a seeded random x across the screen
  SameKind,  // over the highest other piece of its own kind on the board, else a seeded random x
};

// "random", "same-kind".
inline const char* BotAimName(BotAim aim) { return aim == BotAim::SameKind ? "same-kind" : "random"; }

// False for a name that is not one of BotAimName's.
inline bool ParseBotAim(const std::string& name, BotAim& out) {
  for (BotAim a : {BotAim::Random, BotAim::SameKind})
    if (name == BotAimName(a)) {
      out = a;
      return true;
    }
  return false;
}

}  // namespace app
