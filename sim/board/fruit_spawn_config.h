// FruitSpawnConfig: one row of the board's spawn table (a kind, its weight in
// the random choice, its limit and how many pieces of it this scene has made).
#pragma once
#include <cstdint>

#include "sim/board/fruit_series_type.h"

namespace Quorbex {

struct FruitSpawnConfig {
  FruitSeriesType fruitType = FruitSeriesType::SoftCandy;
  int32_t spawnWeight = 0;         // relative chance; 0 or less keeps the kind out of the choice
  int32_t maxSpawnCount = -1;      // limit on spawnedFruitsCount for the choice; negative: none
  int32_t spawnedFruitsCount = 0;  // pieces of this kind created in this scene (random or merged)

  template <class V>
  void Fields(V& v) {
    v("fruitType", fruitType);
    v("spawnWeight", spawnWeight);
    v("maxSpawnCount", maxSpawnCount);
    v("spawnedFruitsCount", spawnedFruitsCount);
  }
};

}  // namespace Quorbex
