/*
 * Switches a piece between hanging and falling, passes velocities to its body and direct children,
 * and turns touches into merge callbacks. Init leaves the piece hanging with its kind and callback
 * stored; Fall or EnableFruit releases it, and OnCollisionEnter2D then decides whether a touch is
 * reported. The outline's extreme points are cached and scanned again when the collider's version
 * changes.
 */
#include "sim/board/fruit.h"

#include "engine/core/game_object.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "sim/board/game_config.h"

namespace Quorbex {

namespace {

// Without a GameConfig the velocity is zero, so a dropped piece starts from rest.
engine::Vector2 FallVelocityOrZero() {
  GameConfig* config = GameConfig::Instance();
  return config ? config->FallVelocity : engine::Vector2{};
}

}  // namespace


engine::Rigidbody2D* Fruit::m_Rigidbody2D() {
  // Only a found body is kept, so a failed lookup is tried again at the next call.
  if (!rigidbody_) rigidbody_ = engine::Ref<engine::Rigidbody2D>(GetComponent<engine::Rigidbody2D>());
  return rigidbody_.get();
}

engine::PolygonCollider2D* Fruit::m_CircleCollider2D() {
  if (!collider_) collider_ = engine::Ref<engine::PolygonCollider2D>(GetComponent<engine::PolygonCollider2D>());
  return collider_.get();
}

void Fruit::Init(FruitSeriesType kind, CompoundAction onCompoundAction) {
  DisableFruit();
  m_OnCompoundAction = std::move(onCompoundAction);
  m_FruitSeriesType = kind;
}

void Fruit::EnableFruit() {
  if (auto* rb = m_Rigidbody2D()) rb->SetBodyType(engine::RigidbodyType2D::Dynamic);
  if (auto* col = m_CircleCollider2D()) col->SetEnabled(true);
}

void Fruit::DisableFruit() {
  if (auto* rb = m_Rigidbody2D()) rb->SetBodyType(engine::RigidbodyType2D::Static);
  if (auto* col = m_CircleCollider2D()) col->SetEnabled(false);
}

void Fruit::Fall() {
  // The body has to be dynamic before the velocity is set, since a static body does not move.
  EnableFruit();
  if (auto* rb = m_Rigidbody2D()) rb->SetVelocity(FallVelocityOrZero());
  AllChildrenFall(true);
}

void Fruit::AllChildrenFall(bool enableChildren) {
  engine::Vector2 v = enableChildren ? FallVelocityOrZero() : engine::Vector2{};
  // Copy: a velocity change never reparents, but the list must not move under us.
  std::vector<engine::Transform*> children = transform()->children();
  for (engine::Transform* child : children) {
    auto* rb = child->gameObject()->GetComponent<engine::Rigidbody2D>();
    if (!rb) continue;
    rb->SetVelocity(v);
  }
}

const Fruit::Extremes& Fruit::OutlineExtremes() {
  static const Extremes NONE;
  engine::PolygonCollider2D* col = m_CircleCollider2D();
  if (!col) return NONE;
  if (extremes_.pathsVersion == col->pathsVersion()) return extremes_;
  // Strict comparisons, so the first point wins a tie.
  const std::vector<engine::Vector2>& pts = col->points();
  Extremes e;
  e.pathsVersion = col->pathsVersion();
  // An outline without points still stores its version with zero extremes, so it is not scanned
  // again until it changes.
  if (!pts.empty()) {
    // For the points (-2, 0), (3, 1), (-2, 5) this gives left (-2, 0), as the third point only
    // ties with it, right (3, 1) and top (-2, 5).
    size_t left = 0, right = 0, top = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
      if (pts[i].x < pts[left].x) left = i;
      if (pts[i].x > pts[right].x) right = i;
      if (pts[i].y > pts[top].y) top = i;
    }
    e.left = pts[left];
    e.right = pts[right];
    e.top = pts[top];
  }
  extremes_ = e;
  return extremes_;
}

engine::Vector2 Fruit::GetLeftmostPoint() { return OutlineExtremes().left; }

engine::Vector2 Fruit::GetRightmostPoint() { return OutlineExtremes().right; }

engine::Vector2 Fruit::GetTopmostPoint() { return OutlineExtremes().top; }

void Fruit::OnCollisionEnter2D(const engine::Collision2D& col) {
  // This kind leaves before the speed is cleared, so it keeps its velocity at a touch and reports
  // no merge; a piece of another kind that it touches still stops in its own handler.
  if (m_FruitSeriesType == FruitSeriesType::SoftCandy10) return;
  engine::GameObject* other = col.gameObject();
  Fruit* otherFruit = other ? other->GetComponent<Fruit>() : nullptr;
  if (!otherFruit) return;

  // Every first touch between two pieces takes away their speed (spin stays).
  if (auto* rb = m_Rigidbody2D()) rb->SetVelocity(engine::Vector2{});
  AllChildrenFall(false);

  if (otherFruit->m_FruitSeriesType != m_FruitSeriesType) return;
  // The count may be 0 or 1 here, so a piece makes at most two calls one after the other.
  if (!m_OnCompoundAction || !isCollider || !otherFruit->isCollider || triggeredCompoundCount > 1) return;
  // Stored before the call so that the callback can read it; the piece's own position stands in
  // when there are no contact points.
  colliderV2 = col.contactCount() > 0 ? col.GetContact(0).point : engine::Vector2(transform()->position());
  m_OnCompoundAction(col, this);
  ++triggeredCompoundCount;
}

}  // namespace Quorbex
