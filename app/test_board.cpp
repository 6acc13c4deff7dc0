#include "app/test_board.h"

#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "sim/board/fruit_series_type.h"
#include "sim/board/game_config.h"

namespace app {

namespace {

constexpr const char* LARGE_PIECES = "large-pieces";
constexpr const char* BOARD_SCENE = "Game";

void DrawOnlyLargePieces() {
  Quorbex::GameConfig* config = Quorbex::GameConfig::Instance();
  if (!config) return;  // the board scene without its tuning record: the loader has said so
  // Every kind keeps its row (a merge needs the row of the kind it makes); only the two kinds
  // below the largest are drawn.
  for (Quorbex::FruitSpawnConfig& row : config->FruitSpawnConfig)
    row.spawnWeight = row.fruitType == Quorbex::FruitSeriesType::SoftCandy8   ? 1
                      : row.fruitType == Quorbex::FruitSeriesType::SoftCandy9 ? 3
                                                                              : 0;
  engine::Debug::LogWarning(std::string("TEST ONLY: ") + TEST_BOARD_SETTING + "=" + LARGE_PIECES +
                            ": this board draws only the two candies below the largest; never set it for players");
}

}  // namespace

bool InstallTestBoard(std::string* why) {
  const std::string board = engine::Settings::GetString(TEST_BOARD_SETTING, "");
  if (board.empty()) return true;
  if (board != LARGE_PIECES) {
    *why = std::string(TEST_BOARD_SETTING) + " is '" + board + "'; the only test board is " + LARGE_PIECES;
    return false;
  }
  // Once each board scene is built, before its first frame chooses a piece.
  engine::SceneManager::AddSceneLoadedListener([](engine::Scene& scene) {
    if (scene.name == BOARD_SCENE) DrawOnlyLargePieces();
  });
  return true;
}

}  // namespace app
