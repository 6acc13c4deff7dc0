// SoftObject: makes a piece soft. At wake-up it builds a ring of small
// jointed bodies as direct children of the piece (a circle collider, a
// rigid body and a spring to the piece's body each); they lag behind and
// spring back as the piece moves and is hit, and SoftSprite bends the
// picture with them. A piece's own parts never collide with each other.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "game/board/soft_object_joint.h"

namespace Quorbex {

class SoftObject : public engine::Component {
  DROVIK_COMPONENT(SoftObject)

  SoftObject() = default;
  // A copy builds (or finds) its own joints.
  SoftObject(const SoftObject& o);

  int jointCount = 10;                  // bodies on the ring (8..16 keep it soft and cheap)
  engine::Vector2 ringRadius{0.8f, 0.76f};  // piece-local units: half axes of the ring of joint centres
  float jointRadius = 0.25f;            // piece-local units
  float frequency = 4.5f;               // Hz of each spring
  float dampingRatio = 0.45f;           // 0 rings for ever, 1 barely wobbles
  float jointMassRatio = 0.03f;         // each joint's mass as a share of the piece's mass
  // A joint farther than this from its rest point (in ring radii) was caught
  // by another piece in a hard landing; it is put back on its spring.
  float maxStray = 1.0f;

  const std::vector<SoftObjectJoint>& joints() const { return joints_; }
  std::vector<SoftObjectJoint>& joints() { return joints_; }

  template <class V>
  void Fields(V& v) {
    v("jointCount", jointCount);
    v("ringRadius", ringRadius);
    v("jointRadius", jointRadius);
    v("frequency", frequency);
    v("dampingRatio", dampingRatio);
    v("jointMassRatio", jointMassRatio);
    v("maxStray", maxStray);
  }

protected:
  void Awake() override;
  void FixedUpdate() override;
  void LateUpdate() override;

private:
  void BuildJoints();
  std::vector<SoftObjectJoint> joints_;
  bool collidersOn_ = true;
};

}  // namespace Quorbex
