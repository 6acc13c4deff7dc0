/*
 * Draws numbers from one shared generator, seeded from the clock until InitState sets a seed.
 */
#include "engine/core/random.h"

#include <chrono>

namespace engine {

namespace {
struct RandomState {
  uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  // Must stay declared after seed, which initialises it.
  std::mt19937_64 gen{seed};
  bool repeatable = false;
};
RandomState& R() {
  static RandomState r;
  return r;
}
}  // namespace

void Random::InitState(uint64_t seed, bool repeatable) {
  R().seed = seed;
  R().repeatable = repeatable;
  R().gen.seed(seed);
}
uint64_t Random::seed() { return R().seed; }
bool Random::seeded() { return R().repeatable; }
std::mt19937_64& Random::Generator() { return R().gen; }

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Modulo of 64 random bits: the same numbers on every standard library.
  uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
  // hi is excluded: Range(3, 6) has a span of 3 and gives 3, 4 or 5.
  return int(int64_t(lo) + int64_t(R().gen() % span));
}

float Random::Range(float lo, float hi) {
  if (hi <= lo) return lo;
  // The top 53 bits fill a double exactly, so u is at least 0 and below 1.
  double u = double(R().gen() >> 11) * (1.0 / 9007199254740992.0);
  return float(lo + (hi - lo) * u);
}

float Random::value() { return Range(0.f, 1.f); }

}  // namespace engine
