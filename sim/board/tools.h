// Tools: screen-to-world helpers of the board.
#pragma once
#include "engine/core/math.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace Quorbex {

class Tools {
public:
  // The world point under `screenPos` (pixels) in the plane of `refTran`:
  // the depth is refTran's world position as seen by refCamera.
  static engine::Vector3 ScreenPosToWorldPos(const engine::Transform* refTran, const engine::Camera* refCamera,
                                             engine::Vector2 screenPos);
};

}  // namespace Quorbex
