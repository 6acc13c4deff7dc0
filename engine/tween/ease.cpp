/*
 * Computes easing progress from closed formulas and looks up easing names. EvaluateEase clamps its
 * input and settles both ends before choosing a formula, so the formulas only shape what lies
 * between. The bounce variants are all derived from one helper by mirroring and halving. A new
 * Ease value needs both a case in the switch and an entry in the name table.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {
constexpr float PI = 3.14159265358979323846f;
constexpr float BACK = 1.70158f;

// Four arcs of one parabola, each shifted so that neighbours meet at 1. Since n equals d * d, the
// first reaches 1 at t = 1 / d; the later ones dip to 0.75, 0.9375 and 0.984375. For t = 0.5 the
// second arc gives about 0.0156 + 0.75 = 0.7656.
float OutBounce(float t) {
  const float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

float EvaluateEase(Ease e, float t) {
  t = std::clamp(t, 0.f, 1.f);
  // Exact ends matter: InExpo would give 2^-10 at 0 and OutExpo 1 - 2^-10 at 1, and tweens set
  // their end value only on a progress of exactly 1.
  if (t == 0.f) return 0.f;
  if (t == 1.f) return 1.f;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * PI / 2);
    case Ease::OutSine: return std::sin(t * PI / 2);
    case Ease::InOutSine: return -(std::cos(PI * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The InOut forms run the In curve at double speed and half height, then its mirror image:
    // 0.25 gives 0.125 and 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.f) / 2;
    case Ease::InExpo: return std::pow(2.f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
    // Negative while t is below BACK / (BACK + 1), about 0.63; at 0.5 it is about -0.088. OutBack
    // mirrors this and rises to about 1.088 at 0.5.
    case Ease::InBack: return (BACK + 1) * t * t * t - BACK * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (BACK + 1) * u * u * u + BACK * u * u;
    }
    case Ease::InOutBack: {
      const float c = BACK * 1.525f;
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c + 1) * 2 * t - c)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    case Ease::InElastic: {
      const float c = 2 * PI / 3;
      return -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
    }
    case Ease::OutElastic: {
      const float c = 2 * PI / 3;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c) + 1;
    }
    case Ease::InOutElastic: {
      // One oscillation spans 4.5 / 20 = 0.225 of t. At t = 0.5 the sine is -1, so both halves
      // meet at 0.5.
      const float c = 2 * PI / 4.5f;
      return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                      : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
    }
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only by a value without a case, which then eases linearly.
  return t;
}

// Matches the whole name, case included. On failure out is left untouched.
bool ParseEase(const std::string& name, Ease& out) {
  static const std::pair<const char*, Ease> NAMES[] = {
      {"Linear", Ease::Linear},         {"InSine", Ease::InSine},         {"OutSine", Ease::OutSine},
      {"InOutSine", Ease::InOutSine},   {"InQuad", Ease::InQuad},         {"OutQuad", Ease::OutQuad},
      {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic},       {"OutCubic", Ease::OutCubic},
      {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},       {"OutQuart", Ease::OutQuart},
      {"InOutQuart", Ease::InOutQuart}, {"InExpo", Ease::InExpo},         {"OutExpo", Ease::OutExpo},
      {"InOutExpo", Ease::InOutExpo},   {"InBack", Ease::InBack},         {"OutBack", Ease::OutBack},
      {"InOutBack", Ease::InOutBack},   {"InElastic", Ease::InElastic},   {"OutElastic", Ease::OutElastic},
      {"InOutElastic", Ease::InOutElastic}, {"InBounce", Ease::InBounce}, {"OutBounce", Ease::OutBounce},
      {"InOutBounce", Ease::InOutBounce},
  };
  for (auto& [n, e] : NAMES)
    if (name == n) { out = e; return true; }
  return false;
}

}  // namespace engine
