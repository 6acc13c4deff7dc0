#include "game/util/view_random.h"

#include <cstdint>
#include <random>

#include "engine/core/random.h"

namespace ViewRandom {

namespace {

struct State {
  bool seeded = false;
  uint64_t seed = 0;  // the engine's seed this stream was started from
  std::mt19937_64 gen;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

int Range(int lo, int hi) {
  State& s = S();
  if (!s.seeded || s.seed != engine::Random::seed()) {
    s.seeded = true;
    s.seed = engine::Random::seed();
    // Another stream from the same seed: the golden-ratio constant keeps it apart from the board's.
    s.gen.seed(s.seed ^ 0x9e3779b97f4a7c15ULL);
  }
  if (hi <= lo) return lo;
  const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
  return int(int64_t(lo) + int64_t(s.gen() % span));
}

}  // namespace ViewRandom
