// Named easing functions for tweens: each maps normalised time 0..1 to
// progress, starting at 0 and ending at exactly 1 (some overshoot between).
#pragma once
#include <string>

namespace engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InExpo, OutExpo, InOutExpo,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// Progress at normalised time t (clamped to 0..1).
float EvaluateEase(Ease ease, float t);
// "OutQuad" → Ease::OutQuad; false for an unknown name.
bool ParseEase(const std::string& name, Ease& out);

}  // namespace engine
