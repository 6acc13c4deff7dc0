// The board simulator: many seeded headless bot games on several processes,
// summed up in a JSON summary (game length, score, merges by kind, big merges,
// the pass rewards a player would collect per day under the backend's reward
// rules) and PNG plots of the distributions (drawn by gnuplot).
//
//   drovik --simulate 1000 [--jobs 8] [--seed 1] [--out simulation]
//
// Game i plays seed + i, so the summary is the same for any number of jobs.
// No game reaches a server: the game's calls wait for ever, offline.
#pragma once
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/bot/bot_aim.h"

namespace backend {
struct EconomyRules;
}

namespace app {

struct GameResult {
  uint64_t seed = 0;
  double length = 0;      // simulated seconds until game over, or the cap
  bool ended = false;     // false: stopped at the cap
  int frames = 0;
  int score = 0;
  int drops = 0;
  int merges = 0;
  int bigMerges = 0;      // merges that made the largest candy (a pass each)
  std::vector<double> bigMergeTimes;  // simulated seconds into the game of each of them
  std::map<std::string, int> mergesByKind;  // kind made -> count
  // The pile at the game's end: pieces on the board, and how high it stands
  // (world units from the lowest piece's bottom to the pile's surface, the
  // median over 16 columns across it).
  int pieces = 0;
  double pileHeight = 0;

  nlohmann::json ToJson() const;
  static bool FromJson(const nlohmann::json& j, GameResult& out);
};

// One bot game on the running engine (headless, null renderer): loads the
// board scene, plays until game over or `maxSeconds` of game time.
GameResult PlayBoardGame(uint64_t seed, double maxSeconds, BotAim aim = BotAim::Random);

// How high the board's pile stands now (see GameResult::pileHeight); the
// number of pieces on it goes to `pieces`.
double PileHeight(int* pieces = nullptr);

struct SimulationOptions {
  int games = 0;
  int jobs = 0;                 // processes; 0: one per core
  uint64_t firstSeed = 1;
  std::string outDir = "simulation";
  std::string rulesFile;        // default: backend/rules.json of the source tree
  double maxSeconds = 600;      // a game longer than this is stopped
  BotAim aim = BotAim::Random;  // where the bot drops its pieces
  bool plots = true;
  bool progress = true;         // a progress line on stderr
};

// What a day of play pays under `rules`: a fresh player (balance 0) plays the
// games in seed order for `minutes` of game time a day, each big merge a pass.
nlohmann::json PassRewardsPerDay(const std::vector<GameResult>& games, const backend::EconomyRules& rules,
                                 double minutes, int days);

// The task stages of the game's cash reward table, rising (the stages the server pays).
std::vector<int> TaskStages();
// A new player who plays `minutes` a day and claims every task as its stage is reached, doubling
// each by the video, priced as the server pays: "minutesToFirstClaim", "dayOfFirstWithdrawal",
// "yuanPerDayFirstWeek", "tasksClaimed", "passes", "daysCounted".
nlohmann::json PlayerEconomy(const std::vector<GameResult>& games, const backend::EconomyRules& rules,
                             const std::vector<int>& stages, double minutes);

nlohmann::json Summarise(const std::vector<GameResult>& games, const backend::EconomyRules& rules);

// Runs the games on `jobs` child processes (the engine must be started) and
// writes <outDir>/summary.json, games.jsonl and the plots. Returns the exit
// status: 0 done, 1 a failure (the "SIMULATE:" line says which).
int RunSimulation(const SimulationOptions& opt, std::ostream& out);

}  // namespace app
