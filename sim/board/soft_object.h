// SoftObject: makes a piece soft. At wake-up it builds a ring of small
// jointed bodies as direct children of the piece (a circle collider, a
// rigid body and a spring to the piece's body each); they lag behind and
// spring back as the piece moves and is hit, and SoftSprite bends the
// picture with them. A piece's own parts never collide with each other, and
// the joints (on their own layer) touch only the box, never other pieces:
// those meet the firm outline. A piece that has lain still for a while
// rests its joints (they stop being simulated and ride along at their rest
// places) until it moves or is hit again.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "sim/board/soft_object_joint.h"

namespace engine {
class Collision2D;
class PolygonCollider2D;
}  // namespace engine

namespace Quorbex {

struct BoardModel;

class SoftObject final : public engine::Component {
  DROVIK_COMPONENT(SoftObject)

  SoftObject() = default;

  int jointCount = 6;                       // bodies on the ring (6..16 keep it soft; each costs solver time)
  engine::Vector2 ringRadius{0.8f, 0.76f};  // piece-local units: half axes of the ring of joint centres
  float jointRadius = 0.25f;                // piece-local units
  float frequency = 4.5f;                   // Hz of each spring
  float dampingRatio = 0.45f;               // 0 rings for ever, 1 barely wobbles
  float jointMassRatio = 0.03f;             // each joint's mass as a share of the piece's mass
  // A joint farther than this from its rest point (in ring radii) was caught
  // by another piece in a hard landing; it is put back on its spring.
  float maxStray = 1.0f;
  // Linear drag of each joint (1/s). A spring pulls a joint only along the
  // line to its rest point; the drag calms the sideways swing that the
  // spring leaves free, so that a still piece really lies still.
  float jointDrag = 2.0f;
  // Physics layer of the joints (0..15, not the piece's own layer).
  int jointLayer = 9;
  // The joints rest once the piece and its joints have moved slower than
  // restSpeed (world units per second) for restTime seconds (0: never).
  // They wake when the piece moves faster than wakeSpeed or is hit at more
  // than wakeSpeed; a gentle touch in a settling pile leaves them resting.
  float restSpeed = 0.2f;
  float restTime = 0.2f;
  float wakeSpeed = 0.8f;

  bool resting() const { return resting_; }
  // Puts the joints back on their springs at once (a no-op when awake).
  void WakeJoints();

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
    v("jointDrag", jointDrag);
    v("jointLayer", jointLayer);
    v("restSpeed", restSpeed);
    v("restTime", restTime);
    v("wakeSpeed", wakeSpeed);
  }

protected:
  void Awake() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

private:
  // Takes the piece's shape, ring size and rest timing from the board model.
  void ApplyModel(const BoardModel& model);
  void BuildJoints();
  bool StillEnoughToRest() const;
  bool MovingEnoughToWake() const;
  // Fastest speed of any point of the ring (world units per second); needs body_.
  float RimSpeed() const;
  void CheckRest();
  void RestJoints();
  std::vector<SoftObjectJoint> joints_;
  engine::Rigidbody2D* body_ = nullptr;  // the piece's own, found at wake-up
  engine::PolygonCollider2D* shape_ = nullptr;
  bool collidersOn_ = true;
  bool resting_ = false;
  float stillFor_ = 0;  // seconds the piece has been still enough to rest
  uint32_t checkTick_ = 0;
};

}  // namespace Quorbex
