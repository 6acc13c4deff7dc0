/*
 * Turns a screen point into a world point by borrowing the depth of a reference transform, since a
 * pixel alone fits a whole line of points.
 */
#include "sim/board/tools.h"

#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace Quorbex {

engine::Vector3 Tools::ScreenPosToWorldPos(const engine::Transform* refTran, const engine::Camera* refCamera,
                                           engine::Vector2 screenPos) {
  float depth = refCamera->WorldToScreenPoint(refTran->position()).z;
  return refCamera->ScreenToWorldPoint(engine::Vector3(screenPos.x, screenPos.y, depth));
}

}  // namespace Quorbex
