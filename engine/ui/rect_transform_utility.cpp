/*
 * Carries a screen point through a chain: to a world point on the rect's z plane, then to the
 * rect's local space, then to a containment test. A failure at one step makes the later ones
 * return false. The two conversions clear their output first, so a failed call leaves a zero point
 * and not a stale one.
 */
#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace engine {

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
  worldPoint = {};
  if (!rect || !std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return false;
  float planeZ = rect->position().z;
  if (!camera) {
    worldPoint = {screenPoint.x, screenPoint.y, planeZ};
    return true;
  }
  // Orthographic views look straight down +z, so the plane is hit at the
  // same x, y for every depth.
  float depth = planeZ - camera->transform()->position().z;
  // The depth is measured along z from the camera: a rect at z 5 and a camera at z -10 give 15.
  Vector3 w = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, depth});
  if (!w.IsFinite()) return false;
  // Putting planeZ back keeps rounding in the camera's conversion from shifting the point off the
  // plane.
  worldPoint = {w.x, w.y, planeZ};
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
  localPoint = {};
  Vector3 w;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, w)) return false;
  // The inverse transform removes the rect's position, rotation and scale, so the result can be
  // compared directly with rect(), whose origin is the pivot.
  Vector3 l = rect->InverseTransformPoint(w);
  localPoint = {l.x, l.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  return rect->rect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
  if (!camera) return {worldPoint.x, worldPoint.y};
  Vector3 s = camera->WorldToScreenPoint(worldPoint);
  return {s.x, s.y};
}

}  // namespace engine
