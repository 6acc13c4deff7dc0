// Collider2D: the shared part of every 2D collider (material, offset, the
// body it belongs to). A collider belongs to the Rigidbody2D of its own
// object, else to the nearest one up the parent chain, else to a static body
// of its own. A disabled collider has no shapes and touches nothing.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/physics/physics_handle.h"
#include "engine/core/math.h"

namespace engine {

class Rigidbody2D;

namespace physics_detail {
struct ColliderState;
struct LocalGeometry;
class PhysicsWorld;
}  // namespace physics_detail

class Collider2D : public Component {
public:
  ~Collider2D() override;

  // Coulomb friction, >= 0 (default 0.4). Two touching colliders use the
  // square root of the product of theirs.
  float friction() const { return friction_; }
  void SetFriction(float f);
  // Restitution in [0, 1] (default 0); the larger of two touching colliders wins.
  float bounciness() const { return bounciness_; }
  void SetBounciness(float b);
  // Kilograms per square world unit, >= 0 (default 1); used by useAutoMass bodies.
  float density() const { return density_; }
  void SetDensity(float d);
  // Shift of the shape in the object's own units (default (0, 0)).
  Vector2 offset() const { return offset_; }
  void SetOffset(Vector2 o);

  // The Rigidbody2D this collider moves with; null when it has a static body
  // of its own or no shapes yet.
  Rigidbody2D* attachedRigidbody() const;
  // Number of physics shapes built for this collider (0 while disabled, not
  // yet built or skipped because of bad input).
  int shapeCount() const;
  // True while any shape of this collider touches any shape of `other`.
  bool IsTouching(const Collider2D* other) const;
  // World-space box around the built shapes (zero size when there are none).
  Bounds bounds() const;

protected:
  Collider2D();

  void OnEnable() override;
  void OnDisable() override;

  // Fills `out` with the collider's shapes in its object's own units, before
  // world scale, offset included. Returns false (after logging why) when the
  // collider's settings are unusable; it then has no shapes.
  virtual bool BuildGeometry(physics_detail::LocalGeometry& out) const = 0;
  // Derived colliders call this when their shape settings change.
  void ShapeChanged();
  // Name used in log lines, e.g. "CircleCollider2D on 'Piece'".
  std::string Describe() const;

  template <class V>
  void ColliderFields(V& v) {
    v("friction", friction_);
    v("bounciness", bounciness_);
    v("density", density_);
    v("offset", offset_);
  }

private:
  friend class physics_detail::PhysicsWorld;
  void MaterialChanged();
  float friction_ = 0.4f;
  float bounciness_ = 0;
  float density_ = 1;
  Vector2 offset_;
  PhysicsHandle state_;  // into the physics world's tables
  physics_detail::ColliderState* State() const;
};

}  // namespace engine
