// The process-wide random source. Seeded from the clock at start, or by
// --seed for repeatable runs; every game draw goes through it.
#pragma once
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
  // `repeatable`: the seed was chosen (--seed, a test), not taken from the clock.
  static void InitState(uint64_t seed, bool repeatable = true);
  static uint64_t seed();
  // True when the current seed was chosen rather than taken from the clock.
  static bool seeded();
  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // Float in [0, 1].
  static float value();
  static std::mt19937_64& Generator();
};

}  // namespace engine
