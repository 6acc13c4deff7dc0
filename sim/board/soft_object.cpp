#include "sim/board/soft_object.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/spring_joint2d.h"
#include "sim/board/board_model.h"

namespace Quorbex {

namespace {
const char* JOINT_NAME_PREFIX = "Joint_";
constexpr uint32_t CHECK_EVERY = 4;  // fixed steps between stray and rest checks
}  // namespace


void SoftObject::Awake() {
  body_ = GetComponent<engine::Rigidbody2D>();
  shape_ = GetComponent<engine::PolygonCollider2D>();
  ApplyModel(CurrentBoardModel());
  BuildJoints();
}

void SoftObject::ApplyModel(const BoardModel& model) {
  // The template's ring size says how large a piece is (its kind is set
  // only after it is made).
  const bool large = model.largeRing > 0 && std::max(ringRadius.x, ringRadius.y) >= model.largeRing;
  const float circleScale = large ? model.largeCircleScale : model.circleScale;
  const float ringScale = large ? model.largeRingScale : model.ringScale;
  if (shape_) {
    switch (model.pieceShape) {
      case PieceShape::Circle: shape_->SetStandIn(engine::PolygonStandIn::Circle, circleScale); break;
      case PieceShape::ConvexPart: shape_->SetStandIn(engine::PolygonStandIn::ConvexPart); break;
      default: shape_->SetStandIn(engine::PolygonStandIn::Outline); break;
    }
  }
  if (shape_ && model.friction >= 0) shape_->SetFriction(model.friction);
  if (body_ && model.angularDrag >= 0) body_->SetAngularDrag(model.angularDrag);
  if (model.smallJoints > 0 && std::max(ringRadius.x, ringRadius.y) < model.smallRing)
    jointCount = std::min(jointCount, model.smallJoints);
  // A copy of a live piece brings its ring, already made to the model.
  bool hasRing = false;
  for (engine::Transform* child : transform()->children())
    hasRing = hasRing || child->gameObject()->name.rfind(JOINT_NAME_PREFIX, 0) == 0;
  if (ringScale > 0 && !hasRing) ringRadius = ringRadius * ringScale;
  if (model.restTime >= 0) restTime = model.restTime;
  if (model.restSpeed >= 0) restSpeed = model.restSpeed;
}

void SoftObject::BuildJoints() {
  joints_.clear();
  resting_ = false;
  stillFor_ = 0;
  auto* body = body_;
  if (!body) return;
  // A copy of a live piece brings its joints along; they are taken over, not doubled.
  for (engine::Transform* child : transform()->children()) {
    engine::GameObject* go = child->gameObject();
    if (go->name.rfind(JOINT_NAME_PREFIX, 0) != 0) continue;
    SoftObjectJoint j;
    j.GameObject = engine::Ref<engine::GameObject>(go);
    j.Transform = engine::Ref<engine::Transform>(child);
    j.Rigidbody = engine::Ref<engine::Rigidbody2D>(go->GetComponent<engine::Rigidbody2D>());
    j.Collider = engine::Ref<engine::CircleCollider2D>(go->GetComponent<engine::CircleCollider2D>());
    j.Joint = engine::Ref<engine::SpringJoint2D>(go->GetComponent<engine::SpringJoint2D>());
    j.StartLocalPosition = child->localPosition();
    joints_.push_back(std::move(j));
  }
  if (!joints_.empty()) return;

  int n = std::clamp(jointCount, 0, 64);
  // The joints' mass follows the piece's own area, so big and small pieces wobble alike.
  float area = 0;
  if (auto* shape = GetComponent<engine::PolygonCollider2D>()) {
    const auto& pts = shape->points();
    for (size_t i = 0; i < pts.size(); ++i) {
      const auto& a = pts[i];
      const auto& b = pts[(i + 1) % pts.size()];
      area += a.x * b.y - b.x * a.y;
    }
    area = std::fabs(area) * 0.5f * shape->density();
  }
  float jointMass = std::max(1e-4f, (area > 0 ? area : body->mass()) * jointMassRatio);
  engine::Physics2D::IgnoreCollisionsWithin(gameObject());
  const int pieceLayer = gameObject()->layer();
  const bool ownLayer = jointLayer >= 0 && jointLayer < engine::Physics2D::LAYER_COUNT && jointLayer != pieceLayer;
  if (ownLayer) {
    engine::Physics2D::IgnoreLayerCollision(jointLayer, jointLayer);
    engine::Physics2D::IgnoreLayerCollision(jointLayer, pieceLayer);
  }
  for (int i = 0; i < n; ++i) {
    float a = 2 * engine::Mathf::PI * float(i) / float(n);
    engine::Vector3 local(ringRadius.x * std::cos(a), ringRadius.y * std::sin(a), 0);
    engine::GameObject* go = engine::GameObject::Create(JOINT_NAME_PREFIX + std::to_string(i), transform());
    go->transform()->SetLocalPosition(local);
    go->SetLayer(ownLayer ? jointLayer : pieceLayer);
    auto* rb = go->AddComponent<engine::Rigidbody2D>();
    rb->SetUseAutoMass(false);
    rb->SetMass(jointMass);
    rb->SetAngularDrag(1.f);
    rb->SetDrag(jointDrag);
    auto* circle = go->AddComponent<engine::CircleCollider2D>();
    circle->SetRadius(jointRadius);
    circle->SetFriction(0.3f);
    auto* spring = go->AddComponent<engine::SpringJoint2D>();
    spring->SetAutoConfigureDistance(false);
    spring->SetDistance(0);
    spring->SetFrequency(frequency);
    spring->SetDampingRatio(dampingRatio);
    spring->SetConnectedAnchor(engine::Vector2(local.x, local.y));
    spring->SetConnectedBody(body);

    SoftObjectJoint j;
    j.GameObject = engine::Ref<engine::GameObject>(go);
    j.Transform = engine::Ref<engine::Transform>(go->transform());
    j.Rigidbody = engine::Ref<engine::Rigidbody2D>(rb);
    j.Collider = engine::Ref<engine::CircleCollider2D>(circle);
    j.Joint = engine::Ref<engine::SpringJoint2D>(spring);
    j.StartLocalPosition = local;
    joints_.push_back(std::move(j));
  }
}

void SoftObject::FixedUpdate() {
  if (resting_) {
    // Anything that sets the piece moving (a push through the pile, a drop,
    // game code) wakes the joints; a hit wakes them in OnCollisionEnter2D.
    if (MovingEnoughToWake()) WakeJoints();
    return;
  }
  // A joint caught far from its place (a hard landing) is rare, and resting
  // is no hurry: looking every CHECK_EVERY steps is soon enough. The joints
  // are direct children, so the stray is measured in the piece's own units,
  // where the ring has its made size whatever the piece's scale.
  if (++checkTick_ % CHECK_EVERY != 0) return;
  for (auto& j : joints_) {
    if (!j.Transform || !j.Rigidbody) continue;
    float ring = engine::Vector2(j.StartLocalPosition).magnitude();
    engine::Vector3 off = j.Transform->localPosition() - j.StartLocalPosition;
    if (engine::Vector2(off).magnitude() <= maxStray * ring) continue;
    j.Transform->SetLocalPosition(j.StartLocalPosition);
    j.Rigidbody->SetVelocity(body_ ? body_->velocity() : engine::Vector2{});
  }
  CheckRest();
}

void SoftObject::CheckRest() {
  if (restTime <= 0 || joints_.empty()) return;
  stillFor_ = StillEnoughToRest() ? stillFor_ + CHECK_EVERY * engine::Time::fixedDeltaTime() : 0.f;
  if (stillFor_ >= restTime) RestJoints();
}

float SoftObject::RimSpeed() const {
  // The piece's own speed plus its spin (degrees per second) turned into
  // speed at the ring.
  float rim = std::max(ringRadius.x, ringRadius.y) * std::fabs(transform()->lossyScale().x);
  return body_->velocity().magnitude() + std::fabs(body_->angularVelocity()) * engine::Mathf::Deg2Rad * rim;
}

bool SoftObject::StillEnoughToRest() const {
  if (!body_ || RimSpeed() > restSpeed) return false;
  engine::Vector2 v = body_->velocity();
  for (const auto& j : joints_)
    if (j.Rigidbody && (j.Rigidbody->velocity() - v).magnitude() > restSpeed) return false;
  return true;
}

bool SoftObject::MovingEnoughToWake() const { return !body_ || RimSpeed() > wakeSpeed; }

void SoftObject::RestJoints() {
  resting_ = true;
  for (auto& j : joints_) {
    if (!j.Transform || !j.Rigidbody) continue;
    j.Rigidbody->SetSimulated(false);
    j.Transform->SetLocalPositionAndRotation(j.StartLocalPosition, 0);
  }
}

void SoftObject::WakeJoints() {
  stillFor_ = 0;
  if (!resting_) return;
  resting_ = false;
  engine::Vector2 v = body_ ? body_->velocity() : engine::Vector2{};
  for (auto& j : joints_) {
    if (!j.Rigidbody) continue;
    j.Rigidbody->SetSimulated(true);
    j.Rigidbody->SetVelocity(v);
  }
}

void SoftObject::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (collision.relativeVelocity().magnitude() > wakeSpeed) WakeJoints();
}

void SoftObject::LateUpdate() {
  // The joints touch things only while the piece itself does: a hanging or
  // frozen piece must not push the pile with its rim.
  bool on = shape_ && shape_->enabled();
  if (on == collidersOn_) return;
  collidersOn_ = on;
  for (auto& j : joints_)
    if (j.Collider) j.Collider->SetEnabled(on);
}

}  // namespace Quorbex
