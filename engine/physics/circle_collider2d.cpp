/*
 * Checks a circle's radius and passes it on, unscaled, with the offset as its centre.
 */
#include "engine/physics/circle_collider2d.h"

#include <cmath>

#include "engine/core/debug.h"
#include "engine/physics/physics_world.h"

namespace engine {

void CircleCollider2D::SetRadius(float r) {
  // NaN would pass `r <= 0` alone, hence isfinite; a refused radius leaves the old shape.
  if (!std::isfinite(r) || r <= 0) {
    Debug::LogWarning("PHYSICS: " + Describe() + " refused a radius that is not a positive number");
    return;
  }
  radius_ = r;
  ShapeChanged();
}

bool CircleCollider2D::BuildGeometry(physics_detail::LocalGeometry& out) const {
  Vector2 o = offset();
  // Fields exposes `radius_` without SetRadius's check, so it is repeated here.
  if (!std::isfinite(radius_) || radius_ <= 0 || !std::isfinite(o.x) || !std::isfinite(o.y)) {
    Debug::LogWarning("PHYSICS: " + Describe() + " has a radius or offset that is not valid; the collider is skipped");
    return false;
  }
  out.circles.push_back({o, radius_});
  return true;
}

}  // namespace engine
