// RectMask2D: clips the drawing and the pointer hits of everything below it
// to its own rect (scroll view viewports).
#pragma once
#include <optional>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Camera;
class Canvas;
class Transform;

class RectMask2D final : public Component {
  DROVIK_COMPONENT(RectMask2D)

  // Screen-pixel box of this mask's rect through `canvas`.
  Rect ScreenRect(const Canvas& canvas) const;
  // The intersection of every enabled mask above `t` (not on it), in
  // pixels; nullopt when there is none.
  static std::optional<Rect> ClipFor(const Transform* t, const Canvas& canvas);
  // False when a mask above `t` hides `screenPoint`.
  static bool PassesMasks(const Transform* t, Vector2 screenPoint, const Camera* camera);
};

}  // namespace engine
