/*
 * Stores a chain of points unchecked and turns it into separate segments when geometry is built.
 * Bad points are therefore reported at build time, and the collider then gets no shapes.
 */
#include "engine/physics/edge_collider2d.h"

#include <cmath>

#include "engine/core/debug.h"
#include "engine/physics/physics_world.h"

namespace engine {

void EdgeCollider2D::SetPoints(std::vector<Vector2> pts) {
  points_ = std::move(pts);
  ShapeChanged();
}

bool EdgeCollider2D::BuildGeometry(physics_detail::LocalGeometry& out) const {
  Vector2 o = offset();
  if (points_.size() < 2) {
    Debug::LogWarning("PHYSICS: " + Describe() + " has fewer than 2 points; the collider is skipped");
    return false;
  }
  // The offset is checked again because ColliderFields hands offset_ to its visitor directly,
  // bypassing SetOffset.
  for (Vector2 p : points_)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(o.x) || !std::isfinite(o.y)) {
      Debug::LogWarning("PHYSICS: " + Describe() + " has a point that is not finite; the collider is skipped");
      return false;
    }
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    if (points_[i] == points_[i + 1]) continue;  // a repeated point joins nothing
    // Points (0,0), (0,0), (1,0) with offset (0,2) give one edge, from (0,2) to (1,2).
    out.edges.push_back({points_[i] + o, points_[i + 1] + o});
  }
  if (out.edges.empty()) {
    Debug::LogWarning("PHYSICS: " + Describe() + " has no segment of any length; the collider is skipped");
    return false;
  }
  return true;
}

}  // namespace engine
