/*
 * Holds a spring's settings and passes each accepted change to the physics world, which keeps the
 * joint itself. Setters that affect how the rest length is measured first clear the measured flag
 * in the joint's state, then call Changed, so the world sees the cleared flag when it reacts.
 * Refused values leave both the settings and the joint alone.
 */
#include "engine/physics/spring_joint2d.h"

#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"

namespace engine {

using physics_detail::PhysicsWorld;

namespace {

// Returns the value of bad, so a setter can test, warn and leave in one line. Nothing is logged
// for good input.
bool Refused(const SpringJoint2D* j, bool bad, const char* what) {
  if (!bad) return false;
  GameObject* go = j->gameObject();
  Debug::LogWarning(std::string("PHYSICS: SpringJoint2D on '") + (go ? go->name : "?") + "' refused " + what);
  return true;
}

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

SpringJoint2D::SpringJoint2D() = default;


physics_detail::JointState* SpringJoint2D::State() const {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->Joint(state_) : nullptr;
}

SpringJoint2D::~SpringJoint2D() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Release(*this);
}

void SpringJoint2D::OnEnable() { PhysicsWorld::Get().AddJoint(*this); }
void SpringJoint2D::OnDisable() { PhysicsWorld::Get().RemoveJoint(*this); }

void SpringJoint2D::Changed() { PhysicsWorld::Get().JointChanged(*this); }

void SpringJoint2D::SetConnectedBody(Rigidbody2D* body) {
  connectedBody_ = Ref<Rigidbody2D>(body);
  // A new partner changes the distance between the anchors, so an earlier measurement no longer
  // holds. Without a state there is no measurement to clear.
  if (auto* s = State()) s->measured = false;
  Changed();
}

void SpringJoint2D::SetAnchor(Vector2 a) {
  if (Refused(this, !Finite(a), "an anchor that is not finite")) return;
  anchor_ = a;
  if (auto* s = State()) s->measured = false;
  Changed();
}

void SpringJoint2D::SetConnectedAnchor(Vector2 a) {
  if (Refused(this, !Finite(a), "a connected anchor that is not finite")) return;
  connectedAnchor_ = a;
  if (auto* s = State()) s->measured = false;
  Changed();
}

void SpringJoint2D::SetDistance(float d) {
  if (Refused(this, !std::isfinite(d) || d < 0, "a distance that is negative or not finite")) return;
  distance_ = d;
  // Turning measuring off before Changed lets the world see the given length and the switch
  // together.
  autoConfigureDistance_ = false;  // an explicit length wins over measuring
  Changed();
}

void SpringJoint2D::SetFrequency(float hz) {
  if (Refused(this, !std::isfinite(hz) || hz < 0, "a frequency that is negative or not finite")) return;
  frequency_ = hz;
  Changed();
}

void SpringJoint2D::SetDampingRatio(float r) {
  if (Refused(this, !std::isfinite(r) || r < 0, "a damping ratio that is negative or not finite")) return;
  dampingRatio_ = r;
  Changed();
}

void SpringJoint2D::SetAutoConfigureDistance(bool on) {
  autoConfigureDistance_ = on;
  if (auto* s = State()) s->measured = false;
  Changed();
}

void SpringJoint2D::SetEnableCollision(bool on) {
  enableCollision_ = on;
  Changed();
}

bool SpringJoint2D::isBuilt() const {
  physics_detail::JointState* s = State();
  // A state can be present while its joint is still null, so both are checked.
  return s && s->joint;
}

float SpringJoint2D::currentLength() const {
  if (!isBuilt()) return 0;
  // isBuilt has just shown that the state and joint exist. The cast is unchecked and relies on the
  // world making distance joints for springs. The result is in world units: at scale 2, a distance
  // setting of 3 corresponds to a length of 6.
  auto* dj = static_cast<b2DistanceJoint*>(State()->joint);
  return dj->GetCurrentLength();
}

}  // namespace engine
