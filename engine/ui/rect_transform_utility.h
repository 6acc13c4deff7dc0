// Conversions between screen pixels, world points and UI rects. A null
// camera means an overlay canvas (world position = screen pixels).
#pragma once
#include "engine/core/math.h"

namespace engine {

class Camera;
class RectTransform;

class RectTransformUtility {
public:
  // The point in `rect`'s local space (canvas units from its pivot) under
  // `screenPoint`, on the rect's plane. False when there is no such point
  // (no rect, or a non-finite input).
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* camera,
                                                 Vector2& localPoint);
  // The world point on `rect`'s plane under `screenPoint`.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* camera,
                                                 Vector3& worldPoint);
  static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint, const Camera* camera);
  // Screen pixels of a world point (through `camera`, or as is without one).
  static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
};

}  // namespace engine
