// CircleCollider2D: a circle; its radius grows with the larger of its
// object's world x and y scale.
#pragma once
#include "engine/physics/collider2d.h"

namespace engine {

class CircleCollider2D final : public Collider2D {
  DROVIK_COMPONENT(CircleCollider2D)

  CircleCollider2D() = default;

  // Object units, > 0 (default 0.5).
  float radius() const { return radius_; }
  void SetRadius(float r);

  template <class V>
  void Fields(V& v) {
    ColliderFields(v);
    v("radius", radius_);
  }

protected:
  bool BuildGeometry(physics_detail::LocalGeometry& out) const override;

private:
  float radius_ = 0.5f;
};

}  // namespace engine
