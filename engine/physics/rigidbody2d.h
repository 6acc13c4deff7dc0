// Rigidbody2D: puts its object under 2D physics. The body follows the
// object's transform when game code moves it, and writes its pose back to the
// transform after every physics step (see docs/physics.md for the rules).
#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/physics/physics_handle.h"
#include "engine/core/math.h"

class b2Body;

namespace engine {

namespace physics_detail {
struct BodyState;
class PhysicsWorld;
}  // namespace physics_detail

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

// Body types in prefab files are names ("Dynamic", "Kinematic", "Static");
// an unknown name is a load error rather than a silent default.
template <>
struct FieldCodec<RigidbodyType2D> {
  static void Read(const FieldSource& src, RigidbodyType2D& v, LoadContext& ctx, const std::string& path);
};

enum class ForceMode2D { Force = 0, Impulse = 1 };

class Rigidbody2D final : public Component {
  DROVIK_COMPONENT(Rigidbody2D)

  Rigidbody2D();
  ~Rigidbody2D() override;

  // Dynamic (default), Kinematic or Static; may be switched at any time.
  RigidbodyType2D bodyType() const { return bodyType_; }
  void SetBodyType(RigidbodyType2D type);

  // World units per second. Before the body exists the value is kept and
  // applied when it is made. Static bodies do not move.
  Vector2 velocity() const;
  void SetVelocity(Vector2 v);
  // Degrees per second, counter-clockwise (like Transform rotation).
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);

  // Mass in kilograms (default 1). With useAutoMass the mass comes from the
  // colliders' area × density and SetMass only stores the value.
  float mass() const;
  void SetMass(float kilograms);
  bool useAutoMass() const { return useAutoMass_; }
  void SetUseAutoMass(bool on);

  // Multiplier on the world's gravity (default 1).
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float s);
  // Linear damping, 1/s (default 0).
  float drag() const { return drag_; }
  void SetDrag(float d);
  // Angular damping, 1/s (default 0.05).
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  // False takes the body out of the simulation: it neither moves nor touches.
  bool simulated() const { return simulated_; }
  void SetSimulated(bool on);
  // When true, colliders of this object and of every object below it never
  // collide with each other (Physics2D::IgnoreCollisionsWithin on this object).
  bool ignoreCollisionsWithin() const { return ignoreCollisionsWithin_; }

  bool IsSleeping() const;
  bool IsAwake() const { return !IsSleeping(); }
  void WakeUp();
  void Sleep();

  // Force in newtons (Force) or an impulse in newton-seconds (Impulse),
  // applied at the centre of mass. Non-finite values are refused.
  void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
  // Torque in newton-metres (Force) or an angular impulse (Impulse).
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  // The body's pose as the physics world has it (world units, degrees).
  Vector2 position() const;
  float rotation() const;
  Vector2 worldCenterOfMass() const;

  template <class V>
  void Fields(V& v) {
    v("bodyType", bodyType_);
    v("useAutoMass", useAutoMass_);
    v("mass", mass_);
    v("gravityScale", gravityScale_);
    v("drag", drag_);
    v("angularDrag", angularDrag_);
    v("simulated", simulated_);
    v("ignoreCollisionsWithin", ignoreCollisionsWithin_);
  }

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  friend class physics_detail::PhysicsWorld;
  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  bool useAutoMass_ = false;
  float mass_ = 1;
  float gravityScale_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool simulated_ = true;
  bool ignoreCollisionsWithin_ = false;
  Vector2 pendingVelocity_;
  float pendingAngularVelocity_ = 0;  // degrees per second
  PhysicsHandle state_;  // into the physics world's tables
  physics_detail::BodyState* State() const;
  b2Body* NativeBody() const;  // null without a live body
};

}  // namespace engine
