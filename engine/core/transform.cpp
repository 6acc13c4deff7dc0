/*
 * Holds each object's local pose and derives its world pose on demand. Setters refuse values that
 * are not finite, ignore values that change nothing, and otherwise call Touch, which marks this
 * transform and its descendants stale; the next world read goes through ValidateWorld, which
 * rebuilds stale ancestors first. World setters convert through the parent's inverse and then
 * store local values. Linking parents and children is left to AttachChild and DetachChild, while
 * SetParent goes through World::Reparent and can then recompute the local pose so that the object
 * stays in place.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {


void Transform::SetLocalPosition(Vector3 p) {
  if (!p.IsFinite()) {
    Debug::LogWarning("TRANSFORM: refused a position that is not finite", gameObject());
    return;
  }
  // An equal value must not bump the versions, or caches keyed on them would be rebuilt for
  // nothing.
  if (p == localPosition_) return;
  localPosition_ = p;
  Touch();
}

void Transform::SetLocalRotation(float deg) {
  if (!std::isfinite(deg)) {
    Debug::LogWarning("TRANSFORM: refused a rotation that is not finite", gameObject());
    return;
  }
  if (deg == localRotation_) return;
  localRotation_ = deg;
  Touch();
}

void Transform::SetLocalPositionAndRotation(Vector3 p, float deg) {
  if (!p.IsFinite() || !std::isfinite(deg)) {
    Debug::LogWarning("TRANSFORM: refused a position or rotation that is not finite", gameObject());
    return;
  }
  if (p == localPosition_ && deg == localRotation_) return;
  localPosition_ = p;
  localRotation_ = deg;
  Touch();
}

void Transform::SetLocalScale(Vector3 s) {
  if (!s.IsFinite()) {
    Debug::LogWarning("TRANSFORM: refused a scale that is not finite", gameObject());
    return;
  }
  if (s == localScale_) return;
  localScale_ = s;
  Touch();
}

void Transform::ValidateWorld() const {
  if (parent_ && !parent_->worldValid_) parent_->ValidateWorld();
  // Rotations change far less often than world poses are read (physics reads
  // and writes every body every step): keep the last sine and cosine.
  if (!(localRotation_ == trigRotation_)) {
    // The remembered angle starts as NaN, which equals nothing, so the first validation computes
    // both values.
    float r = localRotation_ * Mathf::Deg2Rad;
    trigCos_ = std::cos(r);
    trigSin_ = std::sin(r);
    trigRotation_ = localRotation_;
  }
  const float cs = trigCos_, sn = trigSin_;
  Affine m;
  // Scale applies first, then rotation, then the offset. With 90 degrees and scale (2, 1), a is
  // about 0 and b about 2, so local (1, 0) lands on (0, 2) before the offset.
  m.a = cs * localScale_.x;
  m.b = sn * localScale_.x;
  m.c = -sn * localScale_.y;
  m.d = cs * localScale_.y;
  m.tx = localPosition_.x;
  m.ty = localPosition_.y;
  m.sz = localScale_.z;
  m.tz = localPosition_.z;
  if (!parent_) {
    world_ = m;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  } else {
    const Affine& p = parent_->world_;
    // Parent matrix times local matrix. Under a parent at (10, 0) turned 90 degrees, a child at
    // local (1, 0) ends up at about (10, 1).
    world_.a = p.a * m.a + p.c * m.b;
    world_.b = p.b * m.a + p.d * m.b;
    world_.c = p.a * m.c + p.c * m.d;
    world_.d = p.b * m.c + p.d * m.d;
    world_.tx = p.a * m.tx + p.c * m.ty + p.tx;
    world_.ty = p.b * m.tx + p.d * m.ty + p.ty;
    world_.sz = p.sz * m.sz;
    world_.tz = p.sz * m.tz + p.tz;
    // Angles are summed without wrapping, so 350 under 20 reads as 370.
    worldRotation_ = localRotation_ + parent_->worldRotation_;
    worldScale_ = Vector3::Scale(localScale_, parent_->worldScale_);
  }
  worldValid_ = true;
}

void Transform::InvalidateWorld() {
  // Comes before the early return, so a watched transform that is already stale still reports a
  // further change.
  if (watch_ && watchHook_) watchHook_(*this, watch_);
  // A stale transform's descendants are stale too, and none of them has
  // been read since (reading one validates its parents): nothing to do there.
  if (!worldValid_ && worldVersion_ != 0) return;
  worldValid_ = false;
  // Drawn from one counter for all transforms, so no two changes get the same number. A new
  // transform has version 0 and is never skipped above, even though it starts out stale.
  worldVersion_ = ++worldSerial_;
  for (Transform* c : children_) c->InvalidateWorld();
}

Vector3 Transform::TransformPoint(Vector3 l) const {
  const Affine& m = WorldMatrix();
  return {m.a * l.x + m.c * l.y + m.tx, m.b * l.x + m.d * l.y + m.ty, m.sz * l.z + m.tz};
}

// Leaves out the offset, so moving the object does not affect the result.
Vector3 Transform::TransformVector(Vector3 l) const {
  const Affine& m = WorldMatrix();
  return {m.a * l.x + m.c * l.y, m.b * l.x + m.d * l.y, m.sz * l.z};
}

Vector3 Transform::InverseTransformVector(Vector3 w) const {
  const Affine& m = WorldMatrix();
  // The determinant is zero when a scale of 0 flattens the x-y plane; no inverse exists then, and
  // the result is the zero vector. With a = d = 2 and b = c = 0 it is 4, and (6, 4) maps back to
  // (3, 2).
  float det = m.a * m.d - m.b * m.c;
  if (std::fabs(det) < 1e-20f) return {};
  float x = (m.d * w.x - m.c * w.y) / det;
  float y = (-m.b * w.x + m.a * w.y) / det;
  float z = std::fabs(m.sz) < 1e-20f ? 0 : w.z / m.sz;
  return {x, y, z};
}

// Undoes the offset first and the rotation and scale after it, the reverse of TransformPoint.
Vector3 Transform::InverseTransformPoint(Vector3 w) const {
  const Affine& m = WorldMatrix();
  return InverseTransformVector({w.x - m.tx, w.y - m.ty, w.z - m.tz});
}

Vector3 Transform::position() const {
  if (!parent_) return localPosition_;
  const Affine& m = WorldMatrix();
  return {m.tx, m.ty, m.tz};
}

void Transform::SetPosition(Vector3 p) {
  // Checked before the conversion, because a parent with zero scale turns any input into zeros,
  // which the local setter would accept.
  if (!p.IsFinite()) {
    Debug::LogWarning("TRANSFORM: refused a position that is not finite", gameObject());
    return;
  }
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

float Transform::rotation() const {
  if (!parent_) return localRotation_;
  if (!worldValid_) ValidateWorld();
  return worldRotation_;
}

void Transform::SetRotation(float deg) {
  float pr = parent_ ? parent_->rotation() : 0.f;
  // A world angle of 90 under a parent at 30 is stored as 60.
  SetLocalRotation(deg - pr);
}

void Transform::SetPositionAndRotation(Vector3 p, float deg) {
  // The local setter refuses what is not finite (a NaN stays NaN through the parent's inverse).
  if (!parent_) SetLocalPositionAndRotation(p, deg);
  else SetLocalPositionAndRotation(parent_->InverseTransformPoint(p), deg - parent_->rotation());
}

// Multiplies scales axis by axis and ignores rotation, so under a turned, unevenly scaled parent
// it does not describe the true skewed shape.
Vector3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  if (!worldValid_) ValidateWorld();
  return worldScale_;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= int(children_.size())) return nullptr;
  return children_[i];
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return World::RootIndex(gameObject());
  const auto& list = parent_->children_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : int(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) {
    World::SetRootIndex(gameObject(), index);
    return;
  }
  auto& v = parent_->children_;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end()) return;
  v.erase(it);
  // Clamped after the removal, when the size is one smaller, so the largest index puts this
  // transform last.
  index = std::clamp(index, 0, int(v.size()));
  v.insert(v.begin() + index, this);
  // The order of children is part of the hierarchy (layouts, drawing, hits).
  if (Scene* s = gameObject() ? gameObject()->scene() : nullptr) ++s->journal_.hierarchy;
  Touch();
}

// Under a parent, the huge index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// A transform counts as a child of itself, which also lets SetParent refuse an object as its own
// parent.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

// Empty parts are skipped, so "a//b" equals "a/b" and an empty path returns this transform. Among
// siblings of one name the first is taken, with no return to the others if the rest of the path
// fails there.
Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (cur && start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject() && c->gameObject()->name == part) {
        next = c;
        break;
      }
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

// An index out of range, such as the default -1, appends. The child is not removed from a previous
// parent's list here.
void Transform::AttachChild(Transform* child, int index) {
  if (index < 0 || index > int(children_.size())) children_.push_back(child);
  else children_.insert(children_.begin() + index, child);
  child->parent_ = this;
  child->InvalidateWorld();
}

void Transform::DetachChild(Transform* child) {
  std::erase(children_, child);
  child->parent_ = nullptr;
  child->InvalidateWorld();
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  if (p == parent_) return;
  if (p && p->IsChildOf(this)) {
    Debug::LogError("TRANSFORM: cannot parent an object under its own descendant", gameObject());
    return;
  }
  // The world pose is read before the move, since afterwards it would be computed from the new
  // parent.
  Vector3 wp = position();
  float wr = rotation();
  Vector3 ws = lossyScale();
  World::Reparent(gameObject(), p ? p->gameObject() : nullptr);
  if (worldPositionStays) {
    Vector3 ps = p ? p->lossyScale() : Vector3::one();
    // A world scale of 6 under a parent scale of 2 becomes 3; under a zero scale the world value
    // is kept to avoid dividing by zero.
    auto safe = [](float a, float b) { return std::fabs(b) < 1e-20f ? a : a / b; };
    localScale_ = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
    localRotation_ = wr - (p ? p->rotation() : 0.f);
    // The three fields are written directly, so the whole move ends in the single Touch below.
    localPosition_ = p ? p->InverseTransformPoint(wp) : wp;
  }
  Touch();
}

}  // namespace engine
