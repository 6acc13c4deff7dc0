/*
 * Checks the settings shared by 2D colliders and reports changes to the physics world, which owns
 * the live state. The collider holds only a handle, so each query looks its state up again and has
 * a plain answer when nothing is found: null, 0, false or empty bounds. A setter refuses bad input
 * with a warning and keeps the old value, otherwise it stores the new one before telling the
 * world.
 */
#include "engine/physics/collider2d.h"

#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"

namespace engine {

using physics_detail::PhysicsWorld;

Collider2D::Collider2D() = default;


// Null when there is no current world or the handle finds nothing, so callers test the result.
physics_detail::ColliderState* Collider2D::State() const {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->Collider(state_) : nullptr;
}

// Asks for the current world, which may be null, because a collider can be destroyed when no world
// exists.
Collider2D::~Collider2D() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Release(*this);
}

void Collider2D::OnEnable() { PhysicsWorld::Get().AddCollider(*this); }
void Collider2D::OnDisable() { PhysicsWorld::Get().RemoveCollider(*this); }

std::string Collider2D::Describe() const {
  GameObject* go = gameObject();
  return std::string(TypeName()) + " on '" + (go ? go->name : std::string("?")) + "'";
}

// The flag separates changes that alter the geometry (true) from changes of friction, bounciness
// or density (false).
void Collider2D::ShapeChanged() { PhysicsWorld::Get().ColliderChanged(*this, true); }
void Collider2D::MaterialChanged() { PhysicsWorld::Get().ColliderChanged(*this, false); }

void Collider2D::SetFriction(float f) {
  if (!std::isfinite(f) || f < 0) {
    Debug::LogWarning("PHYSICS: " + Describe() + " refused a friction that is negative or not finite");
    return;
  }
  friction_ = f;
  MaterialChanged();
}

void Collider2D::SetBounciness(float b) {
  if (!std::isfinite(b) || b < 0 || b > 1) {
    Debug::LogWarning("PHYSICS: " + Describe() + " refused a bounciness outside [0, 1]");
    return;
  }
  bounciness_ = b;
  MaterialChanged();
}

void Collider2D::SetDensity(float d) {
  if (!std::isfinite(d) || d < 0) {
    Debug::LogWarning("PHYSICS: " + Describe() + " refused a density that is negative or not finite");
    return;
  }
  density_ = d;
  MaterialChanged();
}

void Collider2D::SetOffset(Vector2 o) {
  if (!std::isfinite(o.x) || !std::isfinite(o.y)) {
    Debug::LogWarning("PHYSICS: " + Describe() + " refused an offset that is not finite");
    return;
  }
  offset_ = o;
  ShapeChanged();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  physics_detail::ColliderState* s = State();
  if (!s || !s->registered || !s->body) return nullptr;
  return s->body->rigidbody;
}

int Collider2D::shapeCount() const {
  physics_detail::ColliderState* s = State();
  return s ? int(s->fixtures.size()) : 0;
}

bool Collider2D::IsTouching(const Collider2D* other) const {
  physics_detail::ColliderState* s = State();
  if (!other || !s || s->fixtures.empty() || !s->body || !s->body->body) return false;
  // The contact list belongs to the body, so it also holds contacts of other colliders on that
  // body; the owner test below picks out this pair.
  for (b2ContactEdge* ce = s->body->body->GetContactList(); ce; ce = ce->next) {
    b2Contact* c = ce->contact;
    // Box2D keeps a contact as soon as two bounding boxes overlap, so its existence alone does not
    // mean the shapes touch.
    if (!c->IsTouching()) continue;
    auto* a = PhysicsWorld::StateOf(c->GetFixtureA());
    auto* b = PhysicsWorld::StateOf(c->GetFixtureB());
    if (!a || !b) continue;
    // Either collider can be fixture A, so both orders are tested.
    if ((a->owner == this && b->owner == other) || (a->owner == other && b->owner == this)) return true;
  }
  return false;
}

Bounds Collider2D::bounds() const {
  physics_detail::ColliderState* s = State();
  if (!s || s->fixtures.empty() || !s->body || !s->body->body) return {};
  b2AABB box;  // set from the first part below
  box.lowerBound.SetZero();
  box.upperBound.SetZero();
  bool first = true;
  const b2Transform& xf = s->body->body->GetTransform();
  for (b2Fixture* f : s->fixtures)
    for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
      b2AABB part;
      f->GetShape()->ComputeAABB(&part, xf, i);
      // The first part replaces the zero box; combining with it would stretch the bounds to the
      // world origin. Parts spanning x 2..4 and 3..7 give 2..7: center 4.5, extent 2.5 (half the
      // width).
      if (first) box = part;
      else box.Combine(part);
      first = false;
    }
  b2Vec2 c = box.GetCenter(), e = box.GetExtents();
  Bounds out;
  out.center = {c.x, c.y, 0};
  out.extents = {e.x, e.y, 0};
  return out;
}

}  // namespace engine
