/*
 * Ties a component's stored settings to a Box2D body that is reached through a handle into the
 * physics world's tables. The handle is resolved anew on each use, and the accessors need an
 * answer ready for when there is no body. Setters that can refuse a value do so before they change
 * anything, then store it and hand the component to the world, which reads the new setting from
 * there. Velocities take another path: they go straight to a live body, or wait in the pending
 * fields until there is one.
 */
#include "engine/physics/rigidbody2d.h"

#include "engine/assets/field_loader.h"

#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics_world.h"

namespace engine {

using physics_detail::PhysicsWorld;

namespace {

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void Refuse(const Rigidbody2D* rb, const std::string& what) {
  GameObject* go = rb->gameObject();
  Debug::LogWarning("PHYSICS: Rigidbody2D on '" + (go ? go->name : std::string("?")) + "' refused " + what);
}

}  // namespace

// Takes either a name or the integers 0 to 2. A number such as 1.0 is not an integer to the JSON
// library, so it falls through to the string check and throws. On a throw, v keeps its old value.
void FieldCodec<RigidbodyType2D>::Read(const FieldSource& src, RigidbodyType2D& v, LoadContext&, const std::string&) {
  const nlohmann::json& j = src.json;
  if (j.is_number_integer()) {
    long long n = j.get<long long>();
    // The range is checked on the wide integer before the cast, so 3 becomes a load error and not
    // an enum value without a name.
    if (n < 0 || n > 2) throw std::invalid_argument("body type " + std::to_string(n) + " is not 0, 1 or 2");
    v = RigidbodyType2D(n);
    return;
  }
  if (!j.is_string()) throw std::invalid_argument("a body type must be \"Dynamic\", \"Kinematic\" or \"Static\"");
  const std::string name = j.get<std::string>();
  if (name == "Dynamic") v = RigidbodyType2D::Dynamic;
  else if (name == "Kinematic") v = RigidbodyType2D::Kinematic;
  else if (name == "Static") v = RigidbodyType2D::Static;
  else throw std::invalid_argument("unknown body type '" + name + "'");
}

Rigidbody2D::Rigidbody2D() = default;


physics_detail::BodyState* Rigidbody2D::State() const {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->Body(state_) : nullptr;
}

// Null when there is no current world, when the handle finds no state, or when the state has no
// body. Callers test the result before use.
b2Body* Rigidbody2D::NativeBody() const {
  physics_detail::BodyState* s = State();
  return s ? s->body : nullptr;
}

Rigidbody2D::~Rigidbody2D() {
  // Components may be destroyed when no world is current, and then there is nothing to release.
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Release(*this);
}

void Rigidbody2D::OnEnable() { PhysicsWorld::Get().AddRigidbody(*this); }

// The pending fields also answer velocity reads while there is no body, so clearing them makes a
// disabled object report zero. A velocity set after this call is kept for the next body.
void Rigidbody2D::OnDisable() {
  // A body that comes back later starts at rest.
  pendingVelocity_ = {};
  pendingAngularVelocity_ = 0;
  PhysicsWorld::Get().RemoveRigidbody(*this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  if (int(type) < 0 || int(type) > 2) {
    Refuse(this, "an unknown body type");
    return;
  }
  // The type is stored before the world is called because the world receives just this component
  // and no separate type argument.
  if (type == bodyType_) return;
  bodyType_ = type;
  PhysicsWorld::Get().SetBodyType(*this);
}

Vector2 Rigidbody2D::velocity() const {
  if (b2Body* b = NativeBody()) {
    b2Vec2 v = b->GetLinearVelocity();
    return {v.x, v.y};
  }
  return pendingVelocity_;
}

void Rigidbody2D::SetVelocity(Vector2 v) {
  if (!Finite(v)) {
    Refuse(this, "a velocity that is not finite");
    return;
  }
  if (b2Body* b = NativeBody()) {
    b->SetLinearVelocity(b2Vec2(v.x, v.y));
    // A sleeping body is not moved by the step, so a non-zero velocity has to wake it. Setting
    // zero leaves a sleeper asleep, and static bodies are left out because they do not move.
    if (v.sqrMagnitude() > 0 && b->GetType() != b2_staticBody) b->SetAwake(true);
  } else {
    pendingVelocity_ = v;
  }
}

float Rigidbody2D::angularVelocity() const {
  // Box2D works in radians per second. The pending value is already in degrees and is returned as
  // it is.
  if (b2Body* b = NativeBody()) return b->GetAngularVelocity() * Mathf::Rad2Deg;
  return pendingAngularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float w) {
  if (!std::isfinite(w)) {
    Refuse(this, "an angular velocity that is not finite");
    return;
  }
  if (b2Body* b = NativeBody()) {
    // For example, 180 degrees per second reaches the body as about 3.14 radians per second.
    b->SetAngularVelocity(w * Mathf::Deg2Rad);
    if (w != 0 && b->GetType() != b2_staticBody) b->SetAwake(true);
  } else {
    pendingAngularVelocity_ = w;
  }
}

float Rigidbody2D::mass() const {
  // Box2D gives mass to dynamic bodies alone and reports 0 for the others, so those answer with
  // the stored setting.
  if (b2Body* b = NativeBody(); b && b->GetType() == b2_dynamicBody) return b->GetMass();
  return mass_;
}

void Rigidbody2D::SetMass(float m) {
  // The isfinite test is needed beside the comparison: NaN <= 0 is false, so NaN would pass the
  // second test.
  if (!std::isfinite(m) || m <= 0) {
    Refuse(this, "a mass that is not a positive number");
    return;
  }
  mass_ = m;
  PhysicsWorld::Get().SettingsChanged(*this);
}

void Rigidbody2D::SetUseAutoMass(bool on) {
  useAutoMass_ = on;
  PhysicsWorld::Get().SettingsChanged(*this);
}

void Rigidbody2D::SetGravityScale(float s) {
  // Zero and negative scales are accepted: 0 lets the body float and -1 makes it fall upwards.
  if (!std::isfinite(s)) {
    Refuse(this, "a gravity scale that is not finite");
    return;
  }
  gravityScale_ = s;
  PhysicsWorld::Get().SettingsChanged(*this);
}

void Rigidbody2D::SetDrag(float d) {
  if (!std::isfinite(d) || d < 0) {
    Refuse(this, "a drag that is negative or not finite");
    return;
  }
  drag_ = d;
  PhysicsWorld::Get().SettingsChanged(*this);
}

void Rigidbody2D::SetAngularDrag(float d) {
  if (!std::isfinite(d) || d < 0) {
    Refuse(this, "an angular drag that is negative or not finite");
    return;
  }
  angularDrag_ = d;
  PhysicsWorld::Get().SettingsChanged(*this);
}

void Rigidbody2D::SetSimulated(bool on) {
  simulated_ = on;
  PhysicsWorld::Get().SettingsChanged(*this);
}

bool Rigidbody2D::IsSleeping() const {
  b2Body* b = NativeBody();
  // An object without a body counts as sleeping, so IsAwake is true just for a live, awake body.
  return !(b && b->IsAwake());
}

void Rigidbody2D::WakeUp() {
  if (b2Body* b = NativeBody(); b && b->GetType() != b2_staticBody) b->SetAwake(true);
}

void Rigidbody2D::Sleep() {
  // Box2D clears the velocities and gathered forces of a body put to sleep, so a later WakeUp does
  // not resume the old motion.
  if (b2Body* b = NativeBody()) b->SetAwake(false);
}

void Rigidbody2D::AddForce(Vector2 f, ForceMode2D mode) {
  if (!Finite(f)) {
    Refuse(this, "a force that is not finite");
    return;
  }
  b2Body* b = NativeBody();
  // Unlike a velocity, a force given before the body exists is dropped, not kept for later.
  if (!b) return;
  // An impulse changes the velocity at once, while a force is gathered and acts over the next
  // step. With mass 2, an impulse of 10 adds 5 units per second; a force of 10 over a 0.02 s step
  // adds 0.1.
  if (mode == ForceMode2D::Impulse) b->ApplyLinearImpulseToCenter(b2Vec2(f.x, f.y), true);
  else b->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
}

void Rigidbody2D::AddTorque(float t, ForceMode2D mode) {
  if (!std::isfinite(t)) {
    Refuse(this, "a torque that is not finite");
    return;
  }
  b2Body* b = NativeBody();
  if (!b) return;
  if (mode == ForceMode2D::Impulse) b->ApplyAngularImpulse(t, true);
  else b->ApplyTorque(t, true);
}

Vector2 Rigidbody2D::position() const {
  b2Body* b = NativeBody();
  if (!b) return transform() ? Vector2(transform()->position()) : Vector2{};
  b2Vec2 p = b->GetPosition();
  return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
  b2Body* b = NativeBody();
  if (!b) return transform() ? transform()->rotation() : 0.f;
  return b->GetAngle() * Mathf::Rad2Deg;
}

Vector2 Rigidbody2D::worldCenterOfMass() const {
  b2Body* b = NativeBody();
  // Without a body no centre of mass is known, so the object's position stands in for it.
  if (!b) return position();
  b2Vec2 c = b->GetWorldCenter();
  return {c.x, c.y};
}

}  // namespace engine
