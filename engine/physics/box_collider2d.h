// BoxCollider2D: an axis-aligned box in its object's own space (walls, floors).
#pragma once
#include "engine/physics/collider2d.h"

namespace engine {

class BoxCollider2D : public Collider2D {
  DROVIK_COMPONENT(BoxCollider2D)

  BoxCollider2D() = default;

  // Full width and height in object units, both > 0 (default (1, 1)).
  Vector2 size() const { return size_; }
  void SetSize(Vector2 s);

  template <class V>
  void Fields(V& v) {
    ColliderFields(v);
    v("size", size_);
  }

protected:
  bool BuildGeometry(physics_detail::LocalGeometry& out) const override;

private:
  Vector2 size_{1, 1};
};

}  // namespace engine
