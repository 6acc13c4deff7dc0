/*
 * Checks a box's size and turns it, with the collider's offset, into one four-corner polygon.
 */
#include "engine/physics/box_collider2d.h"

#include <cmath>

#include "engine/core/debug.h"
#include "engine/physics/physics_world.h"

namespace engine {

void BoxCollider2D::SetSize(Vector2 s) {
  if (!std::isfinite(s.x) || !std::isfinite(s.y) || s.x <= 0 || s.y <= 0) {
    Debug::LogWarning("PHYSICS: " + Describe() + " refused a size that is not positive");
    return;
  }
  size_ = s;
  ShapeChanged();
}

bool BoxCollider2D::BuildGeometry(physics_detail::LocalGeometry& out) const {
  Vector2 o = offset();
  // Checked again because Fields hands `size_` to its visitor directly, without passing through
  // SetSize.
  if (!std::isfinite(size_.x) || !std::isfinite(size_.y) || size_.x <= 0 || size_.y <= 0 || !std::isfinite(o.x) ||
      !std::isfinite(o.y)) {
    Debug::LogWarning("PHYSICS: " + Describe() + " has a size or offset that is not valid; the collider is skipped");
    return false;
  }
  float hx = size_.x / 2, hy = size_.y / 2;
  // Size (2, 1) at offset (1, 0) gives (0, -0.5), (2, -0.5), (2, 0.5), (0, 0.5).
  out.polygons.push_back({{o.x - hx, o.y - hy}, {o.x + hx, o.y - hy}, {o.x + hx, o.y + hy}, {o.x - hx, o.y + hy}});
  return true;
}

}  // namespace engine
