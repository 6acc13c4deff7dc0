// EdgeCollider2D: an open chain of line segments, solid from both sides
// (walls, floors). Edges have no area and add no mass.
#pragma once
#include <vector>

#include "engine/physics/collider2d.h"

namespace engine {

class EdgeCollider2D : public Collider2D {
  DROVIK_COMPONENT(EdgeCollider2D)

  EdgeCollider2D() = default;

  // At least 2 points in object units (default (-0.5, 0) to (0.5, 0)).
  const std::vector<Vector2>& points() const { return points_; }
  void SetPoints(std::vector<Vector2> pts);
  int pointCount() const { return int(points_.size()); }
  int edgeCount() const { return points_.size() < 2 ? 0 : int(points_.size()) - 1; }

  template <class V>
  void Fields(V& v) {
    ColliderFields(v);
    v("points", points_);
  }

protected:
  bool BuildGeometry(physics_detail::LocalGeometry& out) const override;

private:
  std::vector<Vector2> points_{{-0.5f, 0}, {0.5f, 0}};
};

}  // namespace engine
