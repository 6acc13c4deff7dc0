// ColorTarget: what a component that has a tint colour exposes, so clips
// and tweens can fade it without knowing its type (sprite renderers, UI
// images and texts).
#pragma once
#include "engine/core/math.h"

namespace engine {

class ColorTarget {
public:
  virtual ~ColorTarget() = default;
  virtual Color GetColor() const = 0;
  virtual void SetColor(Color c) = 0;
};

}  // namespace engine
