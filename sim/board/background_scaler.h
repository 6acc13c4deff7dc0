// BackgroundScaler: stretches the board's background sprite at creation so
// that it covers the screen (height first, then width), whatever its shape.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class SpriteRenderer;
}

namespace Quorbex {

class BackgroundScaler : public engine::Component {
  DROVIK_COMPONENT(BackgroundScaler)
  static constexpr float Offset = 0.01f;  // a little overscan so no edge shows

  engine::SpriteRenderer* background = nullptr;
  engine::Vector2 sizeInWorld;  // the screen in world units

protected:
  void Awake() override;
};

}  // namespace Quorbex
