// The process-wide random source. Seeded from the clock at start, or by
// --seed for repeatable runs; every game draw goes through it.
#pragma once
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
  static void InitState(uint64_t seed);
  static uint64_t seed();
  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // Float in [0, 1].
  static float value();
  static std::mt19937_64& Generator();
};

}  // namespace engine
