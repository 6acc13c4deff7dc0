#include "engine/physics/physics_world.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_util.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/spring_joint2d.h"

namespace engine::physics_detail {

namespace {

constexpr Vector2 DEFAULT_GRAVITY{0, -9.81f};
// A transform within this distance (world units) or angle (degrees) of its
// body counts as unmoved: write-back and read-back round in the last bits.
constexpr float POSITION_TOLERANCE = 1e-4f;
constexpr float ANGLE_TOLERANCE = 1e-3f;

float WrapDegrees(float d) {
  d = std::fmod(d, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  return d;
}

b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}

uint64_t PairKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

}  // namespace

bool Affine2::IsFinite() const {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(tx) &&
         std::isfinite(ty);
}

bool Affine2::Near(const Affine2& o) const {
  auto near = [](float x, float y) { return std::fabs(x - y) <= 1e-5f * std::max(1.f, std::fabs(x)); };
  return near(a, o.a) && near(b, o.b) && near(c, o.c) && near(d, o.d) && near(tx, o.tx) && near(ty, o.ty);
}

PhysicsWorld::PhysicsWorld() {
  events_.reserve(64);
  dispatching_.reserve(64);
  carriedKeys_.reserve(64);
  layerMask_.fill(0xFFFF);
  world_ = std::make_unique<b2World>(b2Vec2(gravity_.x, gravity_.y));
  world_->SetContactListener(this);
  world_->SetAllowSleeping(true);
  b2BodyDef gd;
  ground_ = world_->CreateBody(&gd);
  Transform::SetWatchHook(&PhysicsWorld::OnWatchedMoved);
}

// Components still holding handles into this world (templates never woken
// hold none) find nothing in the next one; the Box2D objects go with world_.
PhysicsWorld::~PhysicsWorld() { world_->SetContactListener(nullptr); }

void PhysicsWorld::Release(Rigidbody2D& rb) {
  RemoveRigidbody(rb);
  bodyTable_.Free(rb.state_);
}

void PhysicsWorld::SetGravity(Vector2 g) {
  if (!InRange(g)) {
    Debug::LogWarning("PHYSICS: refused a gravity that is not finite or out of range");
    return;
  }
  gravity_ = g;
  world_->SetGravity(b2Vec2(g.x, g.y));
  for (BodyState* bs : bodies_)
    if (bs->body && bs->body->GetType() == b2_dynamicBody) bs->body->SetAwake(true);
}

int PhysicsWorld::bodyCount() const { return int(bodies_.size()); }
int PhysicsWorld::jointCount() const {
  int n = 0;
  for (JointState* js : joints_) n += js->joint != nullptr;
  return n;
}
int PhysicsWorld::touchingCount() const {
  int n = 0;
  for (b2Contact* c = world_->GetContactList(); c; c = c->GetNext()) n += c->IsTouching();
  return n;
}

// ---- the dirty list ----------------------------------------------------------

void PhysicsWorld::OnWatchedMoved(Transform& t, uint32_t tag) {
  if (PhysicsWorld* w = Current()) w->Moved(t, tag);
}

void PhysicsWorld::Moved(Transform& t, uint32_t tag) {
  Watch* w = WatchAt(tag, &t);
  if (!w) return;
  if (writingBack_) {
    // Write-back carries what is below the bodies it writes.
    BodyState* rb = w->rigidbody;
    if (rb && rb->body && rb->body->IsEnabled()) {
      // A static body follows its moving parent at the next step (a moving
      // one below a written body is written in the same pass).
      if (rb->body->GetType() == b2_staticBody) Queue(*rb, BODY_POSE);
      return;
    }
    // Carried rigidly (a body switched off, shapes below a body): nothing
    // changes for physics, but it is read again after the pass, so the next
    // move of a parent reaches it. A leaf right below the body being written
    // (a resting joint) is reached by that move anyway: the body is read
    // back at once, and a move always reaches the direct children of a
    // transform that was read.
    if (t.parent() == writing_ && t.children().empty()) return;
    carried_.push_back(&t);
    return;
  }
  for (PhysicsHandle h : w->bodies)
    if (BodyState* bs = Body(h)) Queue(*bs, BODY_POSE);
  for (PhysicsHandle h : w->colliders)
    if (ColliderState* cs = Collider(h)) Queue(*cs, COLLIDER_PLACE);
}

PhysicsWorld::Watch* PhysicsWorld::WatchAt(uint32_t slot, const Transform* t) {
  if (slot == 0 || slot >= watches_.size() || watches_[slot].transform != t) return nullptr;
  return &watches_[slot];
}

uint32_t PhysicsWorld::WatchSlot(Transform* t) {
  if (WatchOf(t)) return t->watch();
  uint32_t slot;
  if (!freeWatches_.empty()) {
    slot = freeWatches_.back();
    freeWatches_.pop_back();
  } else {
    slot = uint32_t(watches_.size());
    watches_.emplace_back();
  }
  watches_[slot].transform = t;
  t->SetWatch(slot);
  return slot;
}

// The transform may be gone already (a component freed with its object):
// it is compared, never followed. A live transform keeping a freed tag finds
// nothing (the slot's transform no longer matches).
void PhysicsWorld::Unwatch(uint32_t slot, const Transform* t) {
  Watch* w = WatchAt(slot, t);
  if (!w || !w->Empty()) return;
  *w = Watch{};
  freeWatches_.push_back(slot);
}

void PhysicsWorld::Queue(BodyState& bs, uint8_t bits) {
  bs.dirty |= bits;
  if (bs.queued) return;
  bs.queued = true;
  dirty_.push_back({Kind::Body, bs.self, 0});
}

void PhysicsWorld::Queue(ColliderState& cs, uint8_t bits) {
  cs.dirty |= bits;
  if (cs.queued) return;
  cs.queued = true;
  dirty_.push_back({Kind::Collider, cs.self, 0});
}

void PhysicsWorld::Queue(JointState& js, uint8_t bits) {
  js.dirty |= bits;
  if (js.queued) return;
  js.queued = true;
  dirty_.push_back({Kind::Joint, js.self, 0});
}

void PhysicsWorld::QueueJoints(uint32_t slot, const Transform* t, uint8_t bits) {
  if (Watch* w = WatchAt(slot, t))
    for (PhysicsHandle h : w->joints)
      if (JointState* js = Joint(h)) Queue(*js, bits);
}

void PhysicsWorld::QueueCollidersBelow(Transform* t, uint8_t bits) {
  if (Watch* w = WatchOf(t))
    for (PhysicsHandle h : w->colliders)
      if (ColliderState* cs = Collider(h)) Queue(*cs, bits);
  for (Transform* c : t->children()) QueueCollidersBelow(c, bits);
}

uint64_t PhysicsWorld::SerialOf(const Dirty& d) {
  switch (d.kind) {
    case Kind::Body: {
      BodyState* bs = Body(d.handle);
      return bs ? bs->serial : 0;
    }
    case Kind::Collider: {
      ColliderState* cs = Collider(d.handle);
      return cs ? cs->serial : 0;
    }
    default: {
      JointState* js = Joint(d.handle);
      return js ? js->serial : 0;
    }
  }
}

// Bodies, then colliders, then springs, each in creation order: the order
// Box2D sees the changes in never depends on the order they were made in.
void PhysicsWorld::SortDirty() {
  for (Dirty& d : dirty_) d.serial = SerialOf(d);
  std::sort(dirty_.begin(), dirty_.end(), [](const Dirty& x, const Dirty& y) {
    return x.kind != y.kind ? x.kind < y.kind : x.serial < y.serial;
  });
}

// ---- bodies ------------------------------------------------------------------

b2Body* PhysicsWorld::CreateB2Body(BodyState& bs, b2BodyDef& def, const std::string& who) {
  Vector3 p = bs.transform->position();
  float r = bs.transform->rotation();
  if (!InRange(Vector2(p)) || !std::isfinite(r)) {
    Debug::LogWarning("PHYSICS: " + who +
                      " has a position or rotation that is not finite or out of range; its body starts at the origin");
    p = {};
    r = 0;
    bs.warnedPose = true;
  }
  def.position.Set(p.x, p.y);
  def.angle = r * Mathf::Deg2Rad;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&bs);
  bs.body = world_->CreateBody(&def);
  bs.worldZ = p.z;
  bs.serial = nextSerial_++;
  (void)bs.transform->worldVersion();  // read, so the next move of a parent reaches it
  bs.chainKey = ChainKey(bs.transform);
  bs.watch = WatchSlot(bs.transform);
  watches_[bs.watch].bodies.push_back(bs.self);
  bodies_.push_back(&bs);
  orderDirty_ = true;
  return bs.body;
}

void PhysicsWorld::DestroyB2Body(BodyState& bs) {
  if (!bs.body) return;
  // Box2D frees the body's fixtures and joints with it: let their owners know.
  for (ColliderState* cs : bs.attached) {
    cs->fixtures.clear();
    cs->body = nullptr;
    cs->needsBuild = true;
    Queue(*cs, COLLIDER_RESOLVE);
  }
  bs.attached.clear();
  for (b2JointEdge* je = bs.body->GetJointList(); je; je = je->next)
    if (auto* js = reinterpret_cast<JointState*>(je->joint->GetUserData().pointer)) {
      js->joint = nullptr;
      if (js->a == &bs) js->a = nullptr;
      if (js->b == &bs) js->b = nullptr;
      Queue(*js, JOINT_CHECK);
    }
  QueueJoints(bs.watch, bs.transform, JOINT_CHECK);
  world_->DestroyBody(bs.body);
  bs.body = nullptr;
  if (Watch* w = WatchAt(bs.watch, bs.transform)) {
    std::erase_if(w->bodies, [&](PhysicsHandle h) { return h.index == bs.self.index; });
    if (w->rigidbody == &bs) w->rigidbody = nullptr;
  }
  Unwatch(bs.watch, bs.transform);
  std::erase(bodies_, &bs);
  std::erase(writeOrder_, &bs);
  for (BodyState* o : writeOrder_)
    if (o->parentBody == &bs) o->parentBody = nullptr;
  orderDirty_ = true;
}

void PhysicsWorld::AddRigidbody(Rigidbody2D& rb) {
  if (!Body(rb.state_)) rb.state_ = bodyTable_.Add();
  BodyState& bs = *Body(rb.state_);
  if (bs.body) return;
  Transform* t = rb.transform();
  if (Watch* w = WatchOf(t); w && w->rigidbody) {
    Debug::LogWarning("PHYSICS: " + NameOf(&rb) + " has more than one Rigidbody2D; the extra one is ignored");
    return;
  }
  auto check = [&](float& field, float fallback, bool positive, const char* what) {
    bool ok = std::isfinite(field) && (positive ? field > 0 : field >= 0);
    if (!ok) {
      Debug::LogWarning("PHYSICS: Rigidbody2D on " + NameOf(&rb) + " has an invalid " + what + "; using " +
                        std::to_string(fallback));
      field = fallback;
    }
  };
  check(rb.mass_, 1.f, true, "mass");
  check(rb.drag_, 0.f, false, "drag");
  check(rb.angularDrag_, 0.05f, false, "angularDrag");
  if (!std::isfinite(rb.gravityScale_) || std::fabs(rb.gravityScale_) > MAX_COORDINATE) {
    Debug::LogWarning("PHYSICS: Rigidbody2D on " + NameOf(&rb) + " has an invalid gravityScale; using 1");
    rb.gravityScale_ = 1;
  }
  if (int(rb.bodyType_) < 0 || int(rb.bodyType_) > 2) rb.bodyType_ = RigidbodyType2D::Dynamic;
  bs.transform = t;
  bs.rigidbody = &rb;
  b2BodyDef def;
  def.type = ToB2(rb.bodyType_);
  def.linearVelocity.Set(rb.pendingVelocity_.x, rb.pendingVelocity_.y);
  def.angularVelocity = rb.pendingAngularVelocity_ * Mathf::Deg2Rad;
  def.linearDamping = rb.drag_;
  def.angularDamping = rb.angularDrag_;
  def.gravityScale = rb.gravityScale_;
  def.enabled = rb.simulated_;
  CreateB2Body(bs, def, "Rigidbody2D on " + NameOf(&rb));
  watches_[bs.watch].rigidbody = &bs;
  ApplyMass(bs);  // a dynamic body without shapes yet still has its mass
  // Colliders at and below it move over to it; springs waiting for it are made.
  QueueCollidersBelow(t, COLLIDER_RESOLVE);
  QueueJoints(bs.watch, t, JOINT_CHECK);
  if (rb.ignoreCollisionsWithin_) IgnoreCollisionsWithin(rb.gameObject());
}

void PhysicsWorld::RemoveRigidbody(Rigidbody2D& rb) {
  BodyState* bs = Body(rb.state_);
  if (!bs || !bs->body) return;
  DestroyB2Body(*bs);
}

void PhysicsWorld::SetBodyType(Rigidbody2D& rb) {
  BodyState* bs = Body(rb.state_);
  if (!bs || !bs->body) return;
  // Box2D drops the body's contacts on a type change; touches that go on
  // across it are not new touches.
  ++carryDepth_;
  bs->body->SetType(ToB2(rb.bodyType_));
  --carryDepth_;
  ApplyMass(*bs);
}

void PhysicsWorld::SettingsChanged(Rigidbody2D& rb) {
  BodyState* bs = Body(rb.state_);
  if (!bs || !bs->body) return;
  b2Body* b = bs->body;
  b->SetLinearDamping(rb.drag_);
  b->SetAngularDamping(rb.angularDrag_);
  b->SetGravityScale(rb.gravityScale_);
  if (b->IsEnabled() != rb.simulated_) {
    b->SetEnabled(rb.simulated_);
    // A body simulated again starts where its transform is now; later moves
    // in this frame are seen by the next sync as usual.
    if (rb.simulated_) CheckTeleport(*bs);
  }
  ApplyMass(*bs);
}

void PhysicsWorld::ApplyMass(BodyState& bs) {
  bs.dirty &= uint8_t(~BODY_MASS);
  QueueJoints(bs.watch, bs.transform, JOINT_STIFFNESS);  // springs follow the masses
  b2Body* b = bs.body;
  Rigidbody2D* rb = bs.rigidbody;
  if (!b || !rb || b->GetType() != b2_dynamicBody) return;
  b->ResetMassData();
  if (rb->useAutoMass_) return;
  b2MassData md;
  b->GetMassData(&md);
  float target = rb->mass_;
  float c2 = b2Dot(md.center, md.center);
  if (md.mass > 0) {
    float centralI = (md.I - md.mass * c2) * (target / md.mass);
    // Box2D subtracts target * c2 again; keep what is left clearly positive.
    md.I = centralI > 1e-5f * target * c2 && centralI > 0 ? centralI + target * c2 : 0;
  } else {
    md.center.SetZero();
    md.I = 0;
  }
  md.mass = target;
  b->SetMassData(&md);
}

void PhysicsWorld::CheckTeleport(BodyState& bs) {
  // Reading the world pose also leaves the chain of parents read, so the
  // next move of any of them reaches this transform (and queues it) again.
  (void)bs.transform->worldVersion();
  Vector3 p = bs.transform->position();
  float r = bs.transform->rotation();
  bs.worldZ = p.z;
  if (!InRange(Vector2(p)) || !std::isfinite(r)) {
    if (!bs.warnedPose)
      Debug::LogWarning("PHYSICS: " + NameOf(bs.transform) +
                        " has a position or rotation that is not finite or out of range; its body stays where it is");
    bs.warnedPose = true;
    return;
  }
  bs.warnedPose = false;
  b2Body* b = bs.body;
  b2Vec2 bp = b->GetPosition();
  float tol = POSITION_TOLERANCE * std::max(1.f, std::max(std::fabs(p.x), std::fabs(p.y)));
  bool moved = std::fabs(p.x - bp.x) > tol || std::fabs(p.y - bp.y) > tol ||
               std::fabs(WrapDegrees(r - b->GetAngle() * Mathf::Rad2Deg)) > ANGLE_TOLERANCE;
  if (!moved) return;
  b->SetTransform(b2Vec2(p.x, p.y), r * Mathf::Deg2Rad);
  if (b->GetType() != b2_staticBody) b->SetAwake(true);
}

// ---- groups ------------------------------------------------------------------

void PhysicsWorld::IgnoreCollisionsWithin(GameObject* root) {
  if (!root) return;
  int id = root->GetInstanceID();
  if (groupOf_.count(id)) return;
  groupOf_[id] = nextGroup_;
  nextGroup_ = nextGroup_ == INT16_MIN ? int16_t(-1) : int16_t(nextGroup_ - 1);
  QueueCollidersBelow(root->transform(), COLLIDER_RESOLVE);
}

void PhysicsWorld::IgnoreLayerCollision(int l1, int l2, bool ignore) {
  if (l1 < 0 || l2 < 0 || l1 >= int(layerMask_.size()) || l2 >= int(layerMask_.size())) {
    Debug::LogWarning("PHYSICS: IgnoreLayerCollision takes layers 0 to 15, not " + std::to_string(l1) + " and " +
                      std::to_string(l2));
    return;
  }
  auto set = [&](int a, int b) {
    if (ignore) layerMask_[a] = uint16_t(layerMask_[a] & ~(1u << b));
    else layerMask_[a] = uint16_t(layerMask_[a] | (1u << b));
  };
  uint16_t before = layerMask_[l1];
  set(l1, l2);
  set(l2, l1);
  if (layerMask_[l1] == before) return;
  for (ColliderState* cs : colliders_) Queue(*cs, COLLIDER_FILTER);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int l1, int l2) const {
  if (l1 < 0 || l2 < 0 || l1 >= int(layerMask_.size()) || l2 >= int(layerMask_.size())) return false;
  return !(layerMask_[l1] & (1u << l2));
}

// ---- the step ----------------------------------------------------------------

void PhysicsWorld::RebuildWriteOrder() {
  orderDirty_ = false;
  writeOrder_.clear();
  for (BodyState* bs : bodies_) {
    if (!bs->rigidbody) continue;
    bs->depth = 0;
    bs->parentBody = nullptr;
    for (Transform* p = bs->transform->parent(); p; p = p->parent()) {
      ++bs->depth;
      if (!bs->parentBody)
        if (Watch* w = WatchOf(p)) bs->parentBody = w->rigidbody;
    }
    writeOrder_.push_back(bs);
  }
  std::stable_sort(writeOrder_.begin(), writeOrder_.end(),
                   [](const BodyState* x, const BodyState* y) { return x->depth < y->depth; });
}

void PhysicsWorld::SyncBody(BodyState& bs) {
  bs.dirty &= uint8_t(~BODY_POSE);
  // A body that is not simulated follows its transform once it is again.
  if (!bs.body->IsEnabled()) {
    (void)bs.transform->worldVersion();
    return;
  }
  if (bs.rigidbody) {
    uint64_t key = ChainKey(bs.transform);
    if (key != bs.chainKey) orderDirty_ = true;
    bs.chainKey = key;
  }
  CheckTeleport(bs);
  QueueJoints(bs.watch, bs.transform, JOINT_CHECK);  // its scale may have changed
}

void PhysicsWorld::Sync() {
  // An object's layer changes outside physics: the scenes' journals say when.
  const uint64_t layers = SceneManager::LoadedChanges().layers;
  if (layers != layersSeen_) {
    layersSeen_ = layers;
    for (ColliderState* cs : colliders_)
      if (cs->layer != cs->owner->gameObject()->layer()) Queue(*cs, COLLIDER_FILTER);
  }
  if (!dirty_.empty()) Drain();
  if (orderDirty_) RebuildWriteOrder();
}

void PhysicsWorld::Drain() {
  SortDirty();
  // Teleports first: shapes and springs below are measured from the new
  // poses. Records queued while the list is read are appended to it and
  // read by the passes after (colliders queue their bodies' masses, masses
  // queue springs).
  for (size_t i = 0; i < dirty_.size(); ++i)
    if (dirty_[i].kind == Kind::Body)
      if (BodyState* bs = Body(dirty_[i].handle); bs && bs->body && (bs->dirty & BODY_POSE)) SyncBody(*bs);
  for (size_t i = 0; i < dirty_.size(); ++i)
    if (dirty_[i].kind == Kind::Collider)
      if (ColliderState* cs = Collider(dirty_[i].handle); cs && cs->dirty) {
        uint8_t bits = cs->dirty;
        cs->dirty = 0;
        if (cs->registered) SyncCollider(*cs, bits);
      }
  for (size_t i = 0; i < dirty_.size(); ++i)
    if (dirty_[i].kind == Kind::Body)
      if (BodyState* bs = Body(dirty_[i].handle); bs && (bs->dirty & BODY_MASS)) ApplyMass(*bs);
  SortDirty();  // springs in creation order, those queued by the passes above too
  for (size_t i = 0; i < dirty_.size(); ++i)
    if (dirty_[i].kind == Kind::Joint)
      if (JointState* js = Joint(dirty_[i].handle); js && js->dirty) {
        uint8_t bits = js->dirty;
        js->dirty = 0;
        if (js->registered) SyncJoint(*js, bits);
      }
  // What is left (a body without a live body, a pose queued by a later pass)
  // waits for the next step; everything else leaves the list.
  size_t w = 0;
  for (size_t r = 0; r < dirty_.size(); ++r) {
    const Dirty d = dirty_[r];
    uint8_t* bits = nullptr;
    bool* queued = nullptr;
    if (d.kind == Kind::Body) {
      if (BodyState* bs = Body(d.handle)) {
        if (!bs->body) bs->dirty = 0;
        bits = &bs->dirty;
        queued = &bs->queued;
      }
    } else if (d.kind == Kind::Collider) {
      if (ColliderState* cs = Collider(d.handle)) bits = &cs->dirty, queued = &cs->queued;
    } else if (JointState* js = Joint(d.handle)) {
      bits = &js->dirty;
      queued = &js->queued;
    }
    if (!bits) continue;
    if (*bits) dirty_[w++] = d;
    else *queued = false;
  }
  dirty_.resize(w);
}

void PhysicsWorld::WriteBack() {
  // Which bodies write, parents first: a body below a body that moved has
  // been carried along by the scene graph, and a moving one writes its own
  // pose back over that. Those that write are not heard while writing (their
  // own moves have nothing to report); what they carry is.
  size_t writing = 0;
  for (BodyState* bs : writeOrder_) {
    b2Body* b = bs->body;
    bool parentMoved = bs->parentBody && bs->parentBody->moved;
    bs->written = b->GetType() != b2_staticBody && b->IsEnabled() && (b->IsAwake() || parentMoved);
    bs->moved = bs->written || parentMoved;
    if (bs->written) {
      bs->transform->SetWatch(0);
      ++writing;
    }
  }
  if (writing == 0) return;  // a settled world
  writingBack_ = true;
  for (BodyState* bs : writeOrder_) {
    if (!bs->written) continue;
    b2Body* b = bs->body;
    Transform* t = bs->transform;
    b2Vec2 p = b->GetPosition();
    float deg = b->GetAngle() * Mathf::Rad2Deg;
    const bool leaf = t->children().empty();
    writing_ = leaf ? nullptr : t;
    if (!t->parent()) t->SetLocalPositionAndRotation({p.x, p.y, t->localPosition().z}, deg);
    else t->SetPositionAndRotation({p.x, p.y, bs->worldZ}, deg);
    writing_ = nullptr;
    t->SetWatch(bs->watch);
    // Read it back, so the next move of it or a parent reaches what is below
    // it. A leaf has nothing below it, and the write itself read its parents.
    if (!leaf) (void)t->worldVersion();
  }
  writingBack_ = false;
  for (Transform* t : carried_) (void)t->worldVersion();
  carried_.clear();
}

void PhysicsWorld::PurgeCarried() {
  // A carried touch is kept over two steps (Box2D finds re-made contacts at
  // the end of one step and touches them in the next); after that it has ended.
  size_t w = 0;
  for (size_t r = 0; r < carriedKeys_.size(); ++r) {
    uint64_t key = carriedKeys_[r];
    auto it = touches_.find(key);
    if (it == touches_.end() || !it->second.carried) continue;
    if (it->second.count == 0 && stepIndex_ - it->second.carriedStep >= 2) {
      touches_.erase(it);
      continue;
    }
    carriedKeys_[w++] = key;
  }
  carriedKeys_.resize(w);
}

void PhysicsWorld::Simulate(float dt) {
  if (!std::isfinite(dt) || dt <= 0) return;
  Sync();
  ++stepIndex_;
  const auto t0 = stepClock_ ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  world_->Step(dt, velocityIterations, positionIterations);
  if (stepClock_) *stepClock_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  PurgeCarried();
  WriteBack();
  Dispatch();
}

// ---- contacts ----------------------------------------------------------------

void PhysicsWorld::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  ColliderState* ca = StateOf(fa);
  ColliderState* cb = StateOf(fb);
  if (!ca || !cb || ca == cb || fa->IsSensor() || fb->IsSensor()) return;
  Touch& t = touches_[PairKey(ca->owner->GetInstanceID(), cb->owner->GetInstanceID())];
  if (t.count++ > 0) return;
  if (t.carried) {
    t.carried = false;
    return;
  }
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  PendingContact ev;
  ev.a = Ref<Collider2D>(ca->owner);
  ev.b = Ref<Collider2D>(cb->owner);
  ev.bodyA = Ref<Rigidbody2D>(ca->body ? ca->body->rigidbody : nullptr);
  ev.bodyB = Ref<Rigidbody2D>(cb->body ? cb->body->rigidbody : nullptr);
  ev.count = std::min(contact->GetManifold()->pointCount, Collision2D::MAX_CONTACTS);
  for (int i = 0; i < ev.count; ++i) {
    ev.points[i].point = {wm.points[i].x, wm.points[i].y};
    ev.points[i].normal = {wm.normal.x, wm.normal.y};
    ev.points[i].separation = wm.separations[i];
  }
  b2Vec2 va = fa->GetBody()->GetLinearVelocity(), vb = fb->GetBody()->GetLinearVelocity();
  ev.velocityA = {va.x, va.y};
  ev.velocityB = {vb.x, vb.y};
  events_.push_back(std::move(ev));
}

void PhysicsWorld::EndContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  ColliderState* ca = StateOf(fa);
  ColliderState* cb = StateOf(fb);
  if (!ca || !cb || ca == cb || fa->IsSensor() || fb->IsSensor()) return;
  uint64_t key = PairKey(ca->owner->GetInstanceID(), cb->owner->GetInstanceID());
  auto it = touches_.find(key);
  if (it == touches_.end() || it->second.count == 0) return;
  if (--it->second.count > 0) return;
  if (carryDepth_ > 0) {
    if (!it->second.carried) carriedKeys_.push_back(key);
    it->second.carried = true;
    it->second.carriedStep = stepIndex_;
  } else {
    touches_.erase(it);
  }
}

namespace {

void DeliverTo(GameObject* go, const Collision2D& col) {
  if (!go) return;
  Ref<GameObject> keep(go);
  for (size_t i = 0; keep && i < go->components().size(); ++i) {
    Component* c = go->components()[i].get();
    if (!c || !c->isActiveAndEnabled()) continue;
    SafeCall(go, [&] { c->OnCollisionEnter2D(col); });
  }
}

}  // namespace

void PhysicsWorld::Dispatch() {
  if (events_.empty()) return;
  dispatching_.swap(events_);
  for (size_t i = 0; i < dispatching_.size(); ++i) {
    const PendingContact& ev = dispatching_[i];
    for (int side = 0; side < 2; ++side) {
      const Ref<Collider2D>& self = side == 0 ? ev.a : ev.b;
      const Ref<Collider2D>& other = side == 0 ? ev.b : ev.a;
      // Either collider may have been destroyed by an earlier handler.
      if (!self || !other) continue;
      Collision2D col;
      col.collider_ = other;
      col.otherCollider_ = self;
      col.rigidbody_ = side == 0 ? ev.bodyB : ev.bodyA;
      col.otherRigidbody_ = side == 0 ? ev.bodyA : ev.bodyB;
      col.contactCount_ = ev.count;
      for (int k = 0; k < ev.count; ++k) {
        col.contacts_[k] = ev.points[k];
        if (side == 0) col.contacts_[k].normal = -ev.points[k].normal;
      }
      col.relativeVelocity_ = side == 0 ? ev.velocityB - ev.velocityA : ev.velocityA - ev.velocityB;
      GameObject* go = self->gameObject();
      DeliverTo(go, col);
      Rigidbody2D* rb = col.otherRigidbody_.get();
      if (rb && self && rb->gameObject() != go) DeliverTo(rb->gameObject(), col);
    }
  }
  dispatching_.clear();
}

}  // namespace engine::physics_detail
