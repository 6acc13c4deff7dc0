// SoftObjectJoint: one jointed body of a soft piece: its collider, spring,
// object, body, how strongly each mesh vertex follows it, and where it sat
// relative to the piece when it was made.
#pragma once
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {
class CircleCollider2D;
class SpringJoint2D;
class Rigidbody2D;
}  // namespace engine

namespace Quorbex {

struct SoftObjectJoint {
  engine::Ref<engine::CircleCollider2D> Collider;
  engine::Ref<engine::SpringJoint2D> Joint;
  engine::Ref<engine::GameObject> GameObject;
  engine::Ref<engine::Rigidbody2D> Rigidbody;
  engine::Ref<engine::Transform> Transform;
  std::vector<float> Weights;          // one per mesh vertex
  engine::Vector3 StartLocalPosition;  // piece-local units
};

}  // namespace Quorbex
