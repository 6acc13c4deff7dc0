// SpringJoint2D: a spring between this object's Rigidbody2D and another one
// (or a fixed point in the world). Anchors and the rest distance are in the
// objects' own units, so they shrink and grow with the objects' world scale.
#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/physics/physics_handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Rigidbody2D;

namespace physics_detail {
struct JointState;
class PhysicsWorld;
}  // namespace physics_detail

class SpringJoint2D final : public Component {
  DROVIK_COMPONENT(SpringJoint2D)

  SpringJoint2D();
  ~SpringJoint2D() override;

  // The other body; empty joins the spring to the fixed point connectedAnchor
  // in world coordinates.
  Rigidbody2D* connectedBody() const { return connectedBody_.get(); }
  void SetConnectedBody(Rigidbody2D* body);
  // Attachment point on this object, in its own units (default (0, 0)).
  Vector2 anchor() const { return anchor_; }
  void SetAnchor(Vector2 a);
  // Attachment point on the connected object in its own units, or a world
  // point when there is no connected body (default (0, 0)).
  Vector2 connectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(Vector2 a);
  // Rest length in this object's own units (world units at scale 1), >= 0.
  // With autoConfigureDistance it is measured when the spring is made.
  float distance() const { return distance_; }
  void SetDistance(float d);
  // Oscillation frequency in hertz, >= 0 (default 1); 0 makes a rigid rod.
  float frequency() const { return frequency_; }
  void SetFrequency(float hz);
  // 0 (no damping, default) to 1 (critical damping) and above.
  float dampingRatio() const { return dampingRatio_; }
  void SetDampingRatio(float r);
  // Measure the distance between the anchors when the spring is made (default true).
  bool autoConfigureDistance() const { return autoConfigureDistance_; }
  void SetAutoConfigureDistance(bool on);
  // Whether the two joined bodies still collide with each other (default false).
  bool enableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool on);

  // The spring's current length between the anchors, in world units (0 while
  // the spring does not exist).
  float currentLength() const;
  bool isBuilt() const;

  template <class V>
  void Fields(V& v) {
    v("connectedBody", connectedBody_);
    v("anchor", anchor_);
    v("connectedAnchor", connectedAnchor_);
    v("distance", distance_);
    v("frequency", frequency_);
    v("dampingRatio", dampingRatio_);
    v("autoConfigureDistance", autoConfigureDistance_);
    v("enableCollision", enableCollision_);
  }

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  friend class physics_detail::PhysicsWorld;
  void Changed();
  Ref<Rigidbody2D> connectedBody_;
  Vector2 anchor_;
  Vector2 connectedAnchor_;
  float distance_ = 1;
  float frequency_ = 1;
  float dampingRatio_ = 0;
  bool autoConfigureDistance_ = true;
  bool enableCollision_ = false;
  PhysicsHandle state_;  // into the physics world's tables
  physics_detail::JointState* State() const;
};

}  // namespace engine
