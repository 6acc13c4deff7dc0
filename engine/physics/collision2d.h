// Collision2D: what OnCollisionEnter2D receives when two colliders first
// touch. It is seen from one side: gameObject(), collider() and rigidbody()
// are the OTHER object's; otherCollider() is the receiving object's own.
// Events are delivered after the physics step, so handlers may create, move,
// disable and destroy bodies.
#pragma once
#include <array>
#include <span>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class GameObject;
class Transform;
class Collider2D;
class Rigidbody2D;

namespace physics_detail {
class PhysicsWorld;
}

struct ContactPoint2D {
  Vector2 point;         // world position on the touching surfaces
  Vector2 normal;        // unit normal, pointing from the other collider towards this one
  float separation = 0;  // world units; negative when the shapes overlap
};

class Collision2D {
public:
  static constexpr int MAX_CONTACTS = 2;

  // The other object, its collider and its body (null for a static collider
  // without a Rigidbody2D). Empty once destroyed.
  GameObject* gameObject() const;
  Transform* transform() const;
  Collider2D* collider() const { return collider_.get(); }
  Rigidbody2D* rigidbody() const { return rigidbody_.get(); }
  // The receiving object's own collider and body.
  Collider2D* otherCollider() const { return otherCollider_.get(); }
  Rigidbody2D* otherRigidbody() const { return otherRigidbody_.get(); }

  int contactCount() const { return contactCount_; }
  // Contact i (0 <= i < contactCount); a zero contact for any other index.
  ContactPoint2D GetContact(int i) const;
  std::span<const ContactPoint2D> contacts() const { return {contacts_.data(), size_t(contactCount_)}; }
  // Velocity of the other body relative to this one (other − this), in world
  // units per second, as it was before the contact was resolved.
  Vector2 relativeVelocity() const { return relativeVelocity_; }

private:
  friend class physics_detail::PhysicsWorld;
  Ref<Collider2D> collider_;
  Ref<Rigidbody2D> rigidbody_;
  Ref<Collider2D> otherCollider_;
  Ref<Rigidbody2D> otherRigidbody_;
  std::array<ContactPoint2D, MAX_CONTACTS> contacts_{};
  int contactCount_ = 0;
  Vector2 relativeVelocity_;
};

}  // namespace engine
