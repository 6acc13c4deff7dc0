/*
 * Turns spring components into Box2D distance joints. Adding or changing a spring queues it, and
 * SyncJoint then looks up the bodies at both ends and keeps, retunes, rebuilds or drops the joint.
 * A spring with no connected body set is tied to the world's ground body. Each registered spring
 * is listed in the watch of its own transform and, once known, that of the connected one, so
 * removal must leave both lists.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_util.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/spring_joint2d.h"

namespace engine::physics_detail {

// ---- joints ------------------------------------------------------------------

void PhysicsWorld::Release(SpringJoint2D& j) {
  // Removal needs the handle that Free gives up, so it comes first.
  RemoveJoint(j);
  jointTable_.Free(j.state_);
}

void PhysicsWorld::AddJoint(SpringJoint2D& j) {
  if (!Joint(j.state_)) j.state_ = jointTable_.Add();
  JointState& js = *Joint(j.state_);
  if (js.registered) return;
  js.owner = &j;
  js.registered = true;
  js.serial = nextSerial_++;
  // A spring that is enabled again measures its distance anew if it is set to do so.
  js.measured = false;
  js.warned = false;
  js.ownTransform = j.transform();
  js.ownWatch = WatchSlot(j.transform());
  watches_[js.ownWatch].joints.push_back(js.self);
  joints_.push_back(&js);
  Queue(js, JOINT_REBUILD);
}

void PhysicsWorld::RemoveJoint(SpringJoint2D& j) {
  JointState* js = Joint(j.state_);
  if (!js || !js->registered) return;
  DestroyJoint(*js);
  js->registered = false;
  js->a = js->b = nullptr;
  StopWaiting(*js, js->ownWatch, js->ownTransform);
  StopWaiting(*js, js->connectedWatch, js->connectedTransform);
  // Cleared so that SyncJoint registers with the connected object again after a new AddJoint; a
  // leftover transform would look as if it were already watched.
  js->connectedWatch = 0;
  js->connectedTransform = nullptr;
  std::erase(joints_, js);
}

// The transforms may be gone already: compared, never followed.
void PhysicsWorld::StopWaiting(JointState& js, uint32_t slot, const Transform* t) {
  if (Watch* w = WatchAt(slot, t))
    std::erase_if(w->joints, [&](PhysicsHandle h) { return h.index == js.self.index; });
  Unwatch(slot, t);
}

void PhysicsWorld::JointChanged(SpringJoint2D& j) {
  JointState* js = Joint(j.state_);
  if (!js) return;
  // A changed spring may warn again, even if it is disabled now.
  js->warned = false;
  if (js->registered) Queue(*js, JOINT_REBUILD);
}

void PhysicsWorld::DestroyJoint(JointState& js) {
  if (js.joint) world_->DestroyJoint(js.joint);
  // Clearing the pointer makes a second call harmless; SyncJoint relies on this on its early
  // exits.
  js.joint = nullptr;
}

void PhysicsWorld::SyncJoint(JointState& js, uint8_t bits) {
  SpringJoint2D& j = *js.owner;
  bool rebuild = (bits & JOINT_REBUILD) != 0;
  {
    Rigidbody2D* own = j.GetComponent<Rigidbody2D>();
    BodyState* ownState = own ? Body(own->state_) : nullptr;
    // Only a body that exists in Box2D counts; until then the spring has nothing to hold on to.
    BodyState* a = ownState && ownState->body ? ownState : nullptr;
    BodyState* b = nullptr;
    bool waiting = false;
    // A handle that is set but leads nowhere makes the spring wait, while one never set means the
    // ground.
    if (j.connectedBody_.RawHandle()) {  // set, but possibly gone or not yet simulated
      Rigidbody2D* other = j.connectedBody_.get();
      // Wait for its body where it lives: made or moved, it queues this spring.
      if (other && other->transform() != js.connectedTransform && other->transform() != js.ownTransform) {
        StopWaiting(js, js.connectedWatch, js.connectedTransform);
        js.connectedTransform = other->transform();
        js.connectedWatch = WatchSlot(other->transform());
        watches_[js.connectedWatch].joints.push_back(js.self);
      }
      BodyState* otherState = other ? Body(other->state_) : nullptr;
      if (otherState && otherState->body) b = otherState;
      else waiting = true;
    }
    if (a != js.a || b != js.b) rebuild = true;
    js.a = a;
    js.b = b;
    // The old joint must not outlive its bodies' pairing, so it goes even while merely waiting.
    // The message is for a missing Rigidbody2D only, not for a body still to come.
    if (!a || waiting) {
      DestroyJoint(js);
      if (!own && !js.warned)
        Debug::LogWarning("PHYSICS: SpringJoint2D on " + NameOf(&j) + " needs a Rigidbody2D on the same object");
      js.warned = true;
      return;
    }
    // Box2D does not accept a joint whose two ends are the same body.
    if (a == b) {
      DestroyJoint(js);
      if (!js.warned) Debug::LogWarning("PHYSICS: SpringJoint2D on " + NameOf(&j) + " is connected to its own body");
      js.warned = true;
      return;
    }
  }
  if (!js.a) return;
  Vector3 sA = js.a->transform->lossyScale();
  Vector3 sB = js.b ? js.b->transform->lossyScale() : Vector3::one();
  // Anchors and length have the scales worked in, so the joint can stay only while both scales
  // match those it was built with.
  if (!rebuild && js.joint && Vector2(sA) == js.builtScaleA && Vector2(sB) == js.builtScaleB) {
    if (bits & JOINT_STIFFNESS) {
      auto* dj = static_cast<b2DistanceJoint*>(js.joint);
      float stiffness, damping;
      // Stiffness and damping follow from the frequency and the masses of both bodies, so the same
      // frequency needs new numbers when a mass changes.
      b2LinearStiffness(stiffness, damping, j.frequency_, j.dampingRatio_, dj->GetBodyA(), dj->GetBodyB());
      if (j.frequency_ > 0) {
        dj->SetStiffness(stiffness);
        dj->SetDamping(damping);
      }
    }
    return;
  }
  DestroyJoint(js);
  js.builtScaleA = sA;
  js.builtScaleB = sB;
  auto bad = [](float v) { return !std::isfinite(v) || v < 0; };
  if (!InRange(j.anchor_) || !InRange(j.connectedAnchor_) || bad(j.distance_) || bad(j.frequency_) ||
      bad(j.dampingRatio_) || !InRange(Vector2(sA)) || !InRange(Vector2(sB))) {
    if (!js.warned)
      Debug::LogWarning("PHYSICS: SpringJoint2D on " + NameOf(&j) +
                        " has an anchor, distance, frequency, damping ratio or scale that is not finite or out of range; the spring is skipped");
    js.warned = true;
    return;
  }
  b2Body* ba = js.a->body;
  // The ground has no object and so no scale: its anchor is used as given, while a connected
  // body's anchor is scaled.
  b2Body* bb = js.b ? js.b->body : ground_;
  b2Vec2 localA(j.anchor_.x * sA.x, j.anchor_.y * sA.y);
  b2Vec2 localB = js.b ? b2Vec2(j.connectedAnchor_.x * sB.x, j.connectedAnchor_.y * sB.y)
                       : b2Vec2(j.connectedAnchor_.x, j.connectedAnchor_.y);
  // The distance is kept in the owner's units, using the larger axis. A measured gap of 6 at scale
  // (2, 3) is stored as 2; a rebuild at scale (4, 4) then gives a length of 8.
  float factor = std::max(std::fabs(sA.x), std::fabs(sA.y));
  // Measured once per registration. Measuring on each rebuild would take whatever stretch the
  // spring has at that moment as its rest length.
  if (j.autoConfigureDistance_ && !js.measured) {
    float d = b2Distance(ba->GetWorldPoint(localA), bb->GetWorldPoint(localB));
    j.distance_ = factor > 0 ? d / factor : 0;
    js.measured = true;
  }
  b2DistanceJointDef def;
  def.bodyA = ba;
  def.bodyB = bb;
  def.localAnchorA = localA;
  def.localAnchorB = localB;
  // Keeps the length above zero when the anchors coincide or the scale is zero.
  def.length = std::max(j.distance_ * factor, b2_linearSlop);
  def.collideConnected = j.enableCollision_;
  if (j.frequency_ > 0) {
    // A spring may stretch and shrink freely around its length; with frequency 0 both limits equal
    // the length, which makes a rigid rod.
    def.minLength = 0;
    def.maxLength = b2_maxFloat;
    b2LinearStiffness(def.stiffness, def.damping, j.frequency_, j.dampingRatio_, ba, bb);
  } else {
    def.minLength = def.length;
    def.maxLength = def.length;
  }
  def.userData.pointer = reinterpret_cast<uintptr_t>(&js);
  js.joint = world_->CreateJoint(&def);
  js.warned = false;
}

}  // namespace engine::physics_detail
