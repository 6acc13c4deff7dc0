/*
 * Turns collider components into Box2D fixtures. Adding or changing a collider only marks its
 * state and queues it; SyncCollider later does the work in a fixed order: find the body, rebuild
 * the local geometry, then make fixtures from that geometry mapped into the body's space. A
 * collider joins the nearest simulated rigidbody on its own object or a parent, and otherwise gets
 * a static body of its own. Fixtures carry a pointer back to their ColliderState, and changes to
 * them queue the body's mass for an update.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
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

// Box2D refuses polygons whose points nearly coincide, are collinear or have
// no area; check with its own tolerances and build a clean hull first.
bool MakePolygon(const Vector2* pts, int n, b2PolygonShape& shape) {
  // The upper bound also keeps the fixed arrays below from overflowing, as w receives at most n
  // points.
  if (n < 3 || n > b2_maxPolygonVertices) return false;
  const float weld2 = b2_linearSlop * b2_linearSlop;
  b2Vec2 w[b2_maxPolygonVertices];
  int m = 0;
  for (int i = 0; i < n; ++i) {
    b2Vec2 v(pts[i].x, pts[i].y);
    if (!InRange(pts[i])) return false;
    bool unique = true;
    // Compares with the points kept so far, so the first of a group of near-coincident points
    // survives. Both sides are squared, which saves the root.
    for (int k = 0; k < m; ++k)
      if (b2DistanceSquared(v, w[k]) < weld2) unique = false;
    if (unique) w[m++] = v;
  }
  if (m < 3) return false;
  // Monotone-chain hull without collinear points.
  std::sort(w, w + m, [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  b2Vec2 h[2 * b2_maxPolygonVertices];
  int k = 0;
  auto cross = [](b2Vec2 o, b2Vec2 a, b2Vec2 b) { return b2Cross(a - o, b - o); };
  // Lower chain, left to right. A cross product of zero or less means a right turn or a straight
  // line, so (0,0), (1,0), (2,0) gives 0 and the middle point is dropped.
  for (int i = 0; i < m; ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], w[i]) <= 0) --k;
    h[k++] = w[i];
  }
  // Upper chain, right to left. The limit t lets this pass pop only points it added itself,
  // leaving the lower chain whole.
  for (int i = m - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], w[i - 1]) <= 0) --k;
    h[k++] = w[i - 1];
  }
  // The upper chain ends on the starting point again, so the last entry is a repeat and is not
  // counted.
  int hn = k - 1;
  if (hn < 3) return false;
  float area = 0;
  for (int i = 0; i < hn; ++i) {
    // Sums twice the signed area. For the unit square from the origin the four terms are 0, 1, 1
    // and 0, and half of their sum is the area 1.
    area += b2Cross(h[i], h[(i + 1) % hn]);
    if (b2DistanceSquared(h[i], h[(i + 1) % hn]) < weld2) return false;
  }
  if (area * 0.5f < weld2) return false;
  shape.Set(h, hn);
  return true;
}

}  // namespace

// ---- colliders ---------------------------------------------------------------

void PhysicsWorld::Release(Collider2D& c) {
  // Must come before Free: removal finds the state through this handle and takes its pointer out
  // of the lists.
  RemoveCollider(c);
  colliderTable_.Free(c.state_);
}

void PhysicsWorld::AddCollider(Collider2D& c) {
  // RemoveCollider leaves the state allocated, so a collider that is enabled again finds its old
  // one here.
  if (!Collider(c.state_)) c.state_ = colliderTable_.Add();
  ColliderState& cs = *Collider(c.state_);
  if (cs.registered) return;
  cs.owner = &c;
  cs.transform = c.transform();
  cs.registered = true;
  cs.serial = nextSerial_++;
  cs.needsBuild = true;
  cs.warnedBuild = false;
  cs.watch = WatchSlot(cs.transform);
  watches_[cs.watch].colliders.push_back(cs.self);
  colliders_.push_back(&cs);
  Queue(cs, COLLIDER_RESOLVE | COLLIDER_GEOMETRY);
}

// Undoes AddCollider. Fixtures go first, while cs.body still names the body that holds them; then
// the private body, if there is one; then the link to a shared body. A second call stops at the
// registered flag.
void PhysicsWorld::RemoveCollider(Collider2D& c) {
  ColliderState* cs = Collider(c.state_);
  if (!cs || !cs->registered) return;
  DestroyFixtures(*cs, false);
  DropOwnBody(*cs);
  AttachTo(*cs, nullptr);
  cs->registered = false;
  if (Watch* w = WatchAt(cs->watch, cs->transform))
    std::erase_if(w->colliders, [&](PhysicsHandle h) { return h.index == cs->self.index; });
  Unwatch(cs->watch, cs->transform);
  std::erase(colliders_, cs);
}

void PhysicsWorld::ColliderChanged(Collider2D& c, bool shape) {
  ColliderState* cs = Collider(c.state_);
  if (!cs) return;
  // Lets a collider that already warned report again if the new values fail too.
  cs->warnedBuild = false;
  if (cs->registered) Queue(*cs, shape ? COLLIDER_GEOMETRY : COLLIDER_MATERIAL);
  // Not registered: a disabled collider builds everything anew when enabled.
  else cs->dirty |= shape ? COLLIDER_GEOMETRY : COLLIDER_MATERIAL;
}

// Changes both sides of the link together: the collider's body pointer and the body's attached
// list. It leaves fixtures alone, so callers destroy those on the old body first.
void PhysicsWorld::AttachTo(ColliderState& cs, BodyState* body) {
  if (cs.body == body) return;
  if (cs.body) std::erase(cs.body->attached, &cs);
  cs.body = body;
  if (body) body->attached.push_back(&cs);
}

void PhysicsWorld::DropOwnBody(ColliderState& cs) {
  BodyState* own = Body(cs.ownBody);
  if (!own) return;
  // Detach before the state is freed, or cs.body would be left pointing at it.
  if (cs.body == own) AttachTo(cs, nullptr);
  DestroyB2Body(*own);
  bodyTable_.Free(cs.ownBody);
}

// With carry set, carryDepth_ is raised during the calls. Box2D reports the end of touching
// contacts from inside DestroyFixture, so code run from there can tell a rebuild from a real
// removal.
void PhysicsWorld::DestroyFixtures(ColliderState& cs, bool carry) {
  if (cs.fixtures.empty()) return;
  if (carry) ++carryDepth_;
  if (cs.body && cs.body->body)
    for (b2Fixture* f : cs.fixtures) cs.body->body->DestroyFixture(f);
  if (carry) --carryDepth_;
  cs.fixtures.clear();
  if (cs.body) Queue(*cs.body, BODY_MASS);
}

// Picks the body and the collision group for a collider by walking up from its own object. The
// nearest match wins for each, independently of the other.
void PhysicsWorld::Resolve(ColliderState& cs, uint64_t key) {
  Transform* t = cs.owner->transform();
  BodyState* found = nullptr;
  int16_t group = 0;
  // Goes on past the body only while a group may still turn up. With groupOf_ empty, the walk ends
  // at the first body.
  for (Transform* p = t; p && (!found || (!group && !groupOf_.empty())); p = p->parent()) {
    // A rigidbody whose Box2D body does not exist yet is passed over, and the search continues
    // with the parent.
    if (!found)
      if (Watch* w = WatchOf(p); w && w->rigidbody && w->rigidbody->body) found = w->rigidbody;
    if (!group && !groupOf_.empty()) {
      auto g = groupOf_.find(p->gameObject()->GetInstanceID());
      if (g != groupOf_.end()) group = g->second;
    }
  }
  cs.chainKey = key;
  if (found) {
    if (cs.body != found) {
      // A Box2D fixture cannot move to another body, so the old ones go while cs.body still names
      // their owner and new ones are built later.
      DestroyFixtures(cs, false);
      DropOwnBody(cs);
      AttachTo(cs, found);
      cs.needsBuild = true;
    }
  } else if (!Body(cs.ownBody)) {
    // No rigidbody above and no private body yet. The fixtures of a former rigidbody must go
    // before AttachTo replaces cs.body.
    DestroyFixtures(cs, false);
    cs.ownBody = bodyTable_.Add();
    BodyState* own = Body(cs.ownBody);
    own->transform = t;
    b2BodyDef def;
    def.type = b2_staticBody;
    CreateB2Body(*own, def, NameOf(cs.owner));
    AttachTo(cs, own);
    cs.needsBuild = true;
  }
  // A new group needs no rebuild; the filter is swapped on whatever fixtures remain.
  if (group != cs.group) {
    cs.group = group;
    b2Filter filter = FilterOf(cs);
    for (b2Fixture* f : cs.fixtures) f->SetFilterData(filter);
  }
}

b2Filter PhysicsWorld::FilterOf(ColliderState& cs) {
  int layer = cs.owner->gameObject()->layer();
  // Remembers the layer as set, even one out of range, so that SyncCollider sees a difference only
  // when the object's layer really changes.
  cs.layer = layer;
  if (layer < 0 || layer >= int(layerMask_.size())) {
    if (!cs.warnedLayer)
      Debug::LogWarning("PHYSICS: " + cs.owner->Describe() + " is on layer " + std::to_string(layer) +
                        "; physics knows layers 0 to 15, it collides as layer 0");
    cs.warnedLayer = true;
    layer = 0;
  }
  b2Filter filter;
  // One bit per layer: layer 3 becomes category 8. The mask says which categories it meets. Two
  // fixtures sharing a non-zero group ignore both: a positive group always collides, a negative
  // one never does.
  filter.categoryBits = uint16_t(1u << layer);
  filter.maskBits = layerMask_[layer];
  filter.groupIndex = cs.group;
  return filter;
}

// Gives the matrix from collider units to the body's local space. Box2D bodies have position and
// rotation but no scale, so scale has to end up in the fixture points.
Affine2 PhysicsWorld::ColliderToBody(const ColliderState& cs) const {
  Transform* t = cs.owner->transform();
  Affine2 m;
  if (!cs.body || cs.body->transform == t) {
    Vector3 s = t->lossyScale();
    m.a = s.x;
    m.d = s.y;
    return m;
  }
  // A collider below its body's object: map through world space.
  Transform* bt = cs.body->transform;
  // The world images of the origin and the two unit axes describe the whole mapping, including
  // scale and skew from parents.
  Vector3 o = t->TransformPoint({0, 0, 0});
  Vector3 ex = t->TransformPoint({1, 0, 0}) - o;
  Vector3 ey = t->TransformPoint({0, 1, 0}) - o;
  Vector3 bp = bt->position();
  float br = -bt->rotation() * Mathf::Deg2Rad;
  float cs_ = std::cos(br), sn = std::sin(br);
  auto rot = [&](float x, float y) { return Vector2(cs_ * x - sn * y, sn * x + cs_ * y); };
  // Undoes the body's position, then its rotation. With the body at (5, 0) turned 90 degrees and
  // the collider's origin at (5, 2), the difference (0, 2) turns back into (2, 0).
  Vector2 ax = rot(ex.x, ex.y), ay = rot(ey.x, ey.y), to = rot(o.x - bp.x, o.y - bp.y);
  m.a = ax.x;
  m.b = ax.y;
  m.c = ay.x;
  m.d = ay.y;
  m.tx = to.x;
  m.ty = to.y;
  return m;
}

// Replaces the collider's fixtures with ones made from its stored geometry under m. Old fixtures
// go even when the new build fails, so a collider with bad values ends up with no shapes instead
// of outdated ones.
void PhysicsWorld::BuildFixtures(ColliderState& cs, const Affine2& m, bool carry) {
  DestroyFixtures(cs, carry);
  // Recorded before the checks below, so a failed build also counts as done for this matrix until
  // geometry, material or placement changes.
  cs.needsBuild = false;
  cs.built = m;
  if (!cs.body || !cs.body->body || !cs.geometryOk) return;
  Collider2D& c = *cs.owner;
  auto warn = [&](const std::string& what) {
    if (!cs.warnedBuild) Debug::LogWarning("PHYSICS: " + c.Describe() + " " + what);
    cs.warnedBuild = true;
  };
  // A determinant near zero means the shape is squashed to a line or a point.
  if (!m.IsFinite() || std::fabs(m.Det()) < 1e-12f) {
    warn("has a world scale that is zero, not finite or out of range; it has no shapes");
    return;
  }
  if (!std::isfinite(c.friction_) || c.friction_ < 0 || !std::isfinite(c.bounciness_) || c.bounciness_ < 0 ||
      !std::isfinite(c.density_) || c.density_ < 0) {
    warn("has an invalid friction, bounciness or density; it has no shapes");
    return;
  }
  b2FixtureDef fd;
  fd.friction = c.friction_;
  fd.restitution = c.bounciness_;
  fd.density = c.density_;
  fd.filter = FilterOf(cs);
  // ApplyMaterial matches contacts to colliders through this pointer, so the state must keep its
  // address while the fixtures exist.
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&cs);
  b2Body* body = cs.body->body;
  // A negative determinant, as from scale (-1, 1), mirrors the outline and reverses its winding;
  // reading the points backwards restores the order.
  const bool flip = m.Det() < 0;
  int skipped = 0;
  for (const auto& poly : cs.geometry.polygons) {
    Vector2 pts[b2_maxPolygonVertices];
    int n = std::min(int(poly.size()), b2_maxPolygonVertices);
    for (int i = 0; i < n; ++i) pts[i] = m.Apply(flip ? poly[n - 1 - i] : poly[i]);
    b2PolygonShape shape;
    if (!MakePolygon(pts, n, shape)) {
      ++skipped;
      continue;
    }
    fd.shape = &shape;
    cs.fixtures.push_back(body->CreateFixture(&fd));
  }
  // The lengths of the matrix columns are the stretch along each collider axis, whatever the
  // rotation.
  float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
  for (const auto& circle : cs.geometry.circles) {
    b2CircleShape shape;
    Vector2 p = m.Apply(circle.center);
    // Box2D has no ellipses, so the larger stretch wins: radius 0.5 at scale (2, 3) becomes 1.5.
    float r = circle.radius * std::max(sx, sy);
    if (!InRange(p) || !std::isfinite(r) || r < MIN_RADIUS || r > MAX_COORDINATE) {
      ++skipped;
      continue;
    }
    shape.m_p.Set(p.x, p.y);
    shape.m_radius = r;
    fd.shape = &shape;
    cs.fixtures.push_back(body->CreateFixture(&fd));
  }
  for (const auto& e : cs.geometry.edges) {
    Vector2 p0 = m.Apply(e[0]), p1 = m.Apply(e[1]);
    if (!InRange(p0) || !InRange(p1) || (p1 - p0).sqrMagnitude() < b2_linearSlop * b2_linearSlop) {
      ++skipped;
      continue;
    }
    b2EdgeShape shape;
    shape.SetTwoSided(b2Vec2(p0.x, p0.y), b2Vec2(p1.x, p1.y));
    fd.shape = &shape;
    cs.fixtures.push_back(body->CreateFixture(&fd));
  }
  // One warning covers all the skipped parts. A complete build clears the flag, so a later failure
  // is reported afresh.
  if (skipped > 0)
    warn(cs.fixtures.empty() ? "is too small, too large or degenerate at its world scale; it has no shapes"
                             : "has parts too small or degenerate at its world scale; they are left out");
  else cs.warnedBuild = false;
  Queue(*cs.body, BODY_MASS);
}

void PhysicsWorld::ApplyMaterial(ColliderState& cs) {
  if (cs.fixtures.empty()) {
    cs.needsBuild = true;  // the material may be what kept it from being built
    return;
  }
  Collider2D& c = *cs.owner;
  // Marking for a build instead of applying bad values hands the case to BuildFixtures, which
  // drops the fixtures and warns.
  if (!std::isfinite(c.friction_) || c.friction_ < 0 || !std::isfinite(c.bounciness_) || c.bounciness_ < 0 ||
      !std::isfinite(c.density_) || c.density_ < 0) {
    cs.needsBuild = true;
    return;
  }
  // SetDensity does not change the body's mass by itself; the BODY_MASS request at the end takes
  // care of that.
  for (b2Fixture* f : cs.fixtures) {
    f->SetFriction(c.friction_);
    f->SetRestitution(c.bounciness_);
    f->SetDensity(c.density_);
  }
  if (cs.body && cs.body->body)
    for (b2ContactEdge* ce = cs.body->body->GetContactList(); ce; ce = ce->next) {
      // Box2D mixes friction and restitution into a contact when it is created, so existing
      // contacts keep old values until reset. The body may carry other colliders, whose contacts
      // are passed over.
      if (StateOf(ce->contact->GetFixtureA()) != &cs && StateOf(ce->contact->GetFixtureB()) != &cs) continue;
      ce->contact->ResetFriction();
      ce->contact->ResetRestitution();
    }
  if (cs.body) Queue(*cs.body, BODY_MASS);
}

// Brings a queued collider up to date. The order matters: Resolve may change the body, and both
// the matrix and the fixtures depend on that body.
void PhysicsWorld::SyncCollider(ColliderState& cs, uint8_t bits) {
  // A moved transform may have a new chain of parents (a reparent moves it).
  uint64_t key = ChainKey(cs.transform);
  if ((bits & COLLIDER_RESOLVE) || key != cs.chainKey) Resolve(cs, key);
  if (bits & COLLIDER_GEOMETRY) {
    // Geometry builders append to the list, so it is emptied first. If the builder returns false,
    // BuildFixtures still removes the old fixtures but makes no new ones.
    cs.geometry.Clear();
    cs.geometryOk = cs.owner->BuildGeometry(cs.geometry);
    cs.needsBuild = true;
  }
  if (bits & COLLIDER_MATERIAL) ApplyMaterial(cs);
  // Comparing the layer catches a change that came without the filter bit.
  if ((bits & COLLIDER_FILTER) || cs.layer != cs.owner->gameObject()->layer()) {
    b2Filter filter = FilterOf(cs);
    for (b2Fixture* f : cs.fixtures) f->SetFilterData(filter);
    // Resting bodies must notice that what they rested on may be gone.
    if (!cs.fixtures.empty() && cs.body && cs.body->body) {
      b2Body* b = cs.body->body;
      if (b->GetType() != b2_staticBody) b->SetAwake(true);
      for (b2ContactEdge* ce = b->GetContactList(); ce; ce = ce->next)
        if (ce->other->GetType() != b2_staticBody) ce->other->SetAwake(true);
    }
  }
  // Reading the placement also leaves the chain of parents read, so the next
  // move of any of them reaches this transform (and queues it) again.
  (void)cs.transform->worldVersion();
  Affine2 m = ColliderToBody(cs);
  // Moving together with the body leaves this matrix nearly the same and keeps the fixtures; a new
  // scale or a shift relative to the body rebuilds them.
  if (cs.needsBuild || !m.Near(cs.built)) BuildFixtures(cs, m, true);
}

}  // namespace engine::physics_detail
