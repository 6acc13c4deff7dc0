/*
 * Surrounds a piece's rigid body with small sprung bodies and keeps them in place while it moves.
 * Awake fills joints_ once, from children already there or by building new ones, and the later
 * callbacks work from that list. FixedUpdate compares each joint with its rest point, kept in the
 * piece's local space, and LateUpdate passes the polygon collider's on/off state to the joints'
 * circles. Without a rigid body the list stays empty.
 */
#include "game/board/soft_object.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/spring_joint2d.h"

namespace Quorbex {

namespace {
const char* JOINT_NAME_PREFIX = "Joint_";
}

// Copies the settings only: joints_ starts empty, so the copy never holds references to the
// source's joints.
SoftObject::SoftObject(const SoftObject& o)
    : engine::Component(o),
      jointCount(o.jointCount),
      ringRadius(o.ringRadius),
      jointRadius(o.jointRadius),
      frequency(o.frequency),
      dampingRatio(o.dampingRatio),
      jointMassRatio(o.jointMassRatio),
      maxStray(o.maxStray) {}

void SoftObject::Awake() { BuildJoints(); }

void SoftObject::BuildJoints() {
  joints_.clear();
  auto* body = GetComponent<engine::Rigidbody2D>();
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
  // Joints that were taken over keep the mass, radius and spring they came with; the settings
  // below shape new ones only.
  if (!joints_.empty()) return;

  int n = std::clamp(jointCount, 0, 64);
  // The joints' mass follows the piece's own area, so big and small pieces wobble alike.
  float area = 0;
  if (auto* shape = GetComponent<engine::PolygonCollider2D>()) {
    const auto& pts = shape->points();
    for (size_t i = 0; i < pts.size(); ++i) {
      const auto& a = pts[i];
      const auto& b = pts[(i + 1) % pts.size()];
      // Shoelace sum, twice the signed area: a unit square gives 2 or -2 depending on its winding,
      // hence the fabs and the half below.
      area += a.x * b.y - b.x * a.y;
    }
    area = std::fabs(area) * 0.5f * shape->density();
  }
  // Without a usable polygon area the body's own mass stands in. An area mass of 2 at ratio 0.03
  // gives 0.06 per joint; the floor keeps the mass above zero.
  float jointMass = std::max(1e-4f, (area > 0 ? area : body->mass()) * jointMassRatio);
  engine::Physics2D::IgnoreCollisionsWithin(gameObject());
  for (int i = 0; i < n; ++i) {
    // With 10 joints and half axes 0.8 and 0.76, joint 0 sits at (0.8, 0) and joint 5 at (-0.8,
    // 0). A count of 0 never reaches this division.
    float a = 2 * engine::Mathf::PI * float(i) / float(n);
    engine::Vector3 local(ringRadius.x * std::cos(a), ringRadius.y * std::sin(a), 0);
    engine::GameObject* go = engine::GameObject::Create(JOINT_NAME_PREFIX + std::to_string(i), transform());
    go->transform()->SetLocalPosition(local);
    go->layer = gameObject()->layer;
    auto* rb = go->AddComponent<engine::Rigidbody2D>();
    rb->SetUseAutoMass(false);
    rb->SetMass(jointMass);
    rb->SetAngularDrag(1.f);
    auto* circle = go->AddComponent<engine::CircleCollider2D>();
    circle->SetRadius(jointRadius);
    circle->SetFriction(0.3f);
    auto* spring = go->AddComponent<engine::SpringJoint2D>();
    spring->SetAutoConfigureDistance(false);
    // Rest length 0 pulls the joint onto its anchor, the ring point in the body's local space,
    // instead of holding it at a distance.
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
  auto* body = GetComponent<engine::Rigidbody2D>();
  engine::Transform* root = transform();
  const float scale = root->lossyScale().x;
  for (auto& j : joints_) {
    if (!j.Transform || !j.Rigidbody) continue;
    float ring = engine::Vector2(j.StartLocalPosition).magnitude();
    engine::Vector3 rest = root->TransformPoint(j.StartLocalPosition);
    engine::Vector3 at = j.Transform->position();
    // The limit is in world units, while ring is local. With ring 0.8, scale 0.5 and maxStray 1, a
    // joint may be 0.4 away before it is put back.
    if ((at - rest).magnitude() <= maxStray * ring * scale) continue;
    j.Transform->SetPosition(rest);
    // Taking the piece's velocity drops the speed the joint had when caught, so it does not shoot
    // off again.
    j.Rigidbody->SetVelocity(body ? body->velocity() : engine::Vector2{});
  }
}

void SoftObject::LateUpdate() {
  // The joints touch things only while the piece itself does: a hanging or
  // frozen piece must not push the pile with its rim.
  auto* shape = GetComponent<engine::PolygonCollider2D>();
  bool on = shape && shape->enabled();
  // Colliders are touched only when the state flips; collidersOn_ starts true.
  if (on == collidersOn_) return;
  collidersOn_ = on;
  for (auto& j : joints_)
    if (j.Collider) j.Collider->SetEnabled(on);
}

}  // namespace Quorbex
