/*
 * Rebuilds the live physics world as a second, plain Box2D world, so the same scene can be stepped
 * with and without the engine around it. The live bodies first get fresh proxies, then bodies and
 * fixtures are copied, and joints last, since they need both copied bodies. User data and the
 * contact listener are not carried over, so stepping the copy never calls back into the engine.
 */
#include "engine/physics/physics_bench.h"

#include <box2d/box2d.h>

#include <unordered_map>

#include "engine/physics/physics_world.h"

namespace engine::physics_bench {

namespace {

// A bare copy of a Box2D world: bodies with their pose, velocity, damping and
// mass, fixtures with their shapes, material and filter, distance joints.
std::unique_ptr<b2World> CopyWorld(const b2World& from) {
  auto to = std::make_unique<b2World>(from.GetGravity());
  to->SetAllowSleeping(from.GetAllowSleeping());
  to->SetContinuousPhysics(from.GetContinuousPhysics());
  std::unordered_map<const b2Body*, b2Body*> bodies;
  // The list includes the world's ground body, so joints anchored to it find their copy too.
  for (const b2Body* b = from.GetBodyList(); b; b = b->GetNext()) {
    b2BodyDef def;
    def.type = b->GetType();
    def.position = b->GetPosition();
    def.angle = b->GetAngle();
    def.linearVelocity = b->GetLinearVelocity();
    def.angularVelocity = b->GetAngularVelocity();
    def.linearDamping = b->GetLinearDamping();
    def.angularDamping = b->GetAngularDamping();
    def.gravityScale = b->GetGravityScale();
    def.awake = b->IsAwake();
    def.fixedRotation = b->IsFixedRotation();
    def.bullet = b->IsBullet();
    def.enabled = b->IsEnabled();
    b2Body* copy = to->CreateBody(&def);
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      b2FixtureDef fd;
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.density = f->GetDensity();
      fd.isSensor = f->IsSensor();
      fd.filter = f->GetFilterData();
      fd.shape = f->GetShape();  // CreateFixture clones it
      copy->CreateFixture(&fd);
    }
    // Must follow the fixtures: CreateFixture recomputes mass from density, which would replace a
    // mass set by ApplyMass.
    b2MassData md;
    b->GetMassData(&md);
    if (def.type == b2_dynamicBody) copy->SetMassData(&md);
    bodies[b] = copy;
  }
  for (const b2Joint* j = from.GetJointList(); j; j = j->GetNext()) {
    if (j->GetType() != b2JointType::e_distanceJoint) continue;
    // Box2D's body getters are not const; nothing is changed through them.
    auto* dj = static_cast<b2DistanceJoint*>(const_cast<b2Joint*>(j));
    b2DistanceJointDef def;
    def.bodyA = bodies[dj->GetBodyA()];
    def.bodyB = bodies[dj->GetBodyB()];
    def.localAnchorA = dj->GetLocalAnchorA();
    def.localAnchorB = dj->GetLocalAnchorB();
    def.length = dj->GetLength();
    def.minLength = dj->GetMinLength();
    def.maxLength = dj->GetMaxLength();
    def.stiffness = dj->GetStiffness();
    def.damping = dj->GetDamping();
    def.collideConnected = dj->GetCollideConnected();
    to->CreateJoint(&def);
  }
  return to;
}

}  // namespace

// Does not call Sync, so changes still on the dirty list are missing from the copy.
std::unique_ptr<b2World> CopyToBareWorld() {
  b2World& native = physics_detail::PhysicsWorld::Get().native();
  for (b2Body* b = native.GetBodyList(); b; b = b->GetNext()) {
    // Toggling a disabled body would leave it enabled.
    if (!b->IsEnabled()) continue;
    // Disabling destroys the body's contacts as well; EndContact then forgets those touches, so
    // the live world's next steps report them as new.
    b->SetEnabled(false);
    b->SetEnabled(true);
  }
  return CopyWorld(native);
}

// The pointer is kept, not read once: it must stay valid until null is set.
void SetStepClock(double* seconds) { physics_detail::PhysicsWorld::SetStepClock(seconds); }

}  // namespace engine::physics_bench
