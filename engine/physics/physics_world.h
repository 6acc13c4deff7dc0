// The Box2D world behind Physics2D and the live state of every body,
// collider and joint. Internal to engine/physics: nothing else includes it,
// so Box2D stays behind the module's own headers.
#pragma once
#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/module_state.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/physics_handle.h"

namespace engine {

class Collider2D;
class GameObject;
class Rigidbody2D;
class SpringJoint2D;
enum class RigidbodyType2D;

namespace physics_detail {

// Positions and shape points beyond this many world units are refused.
constexpr float MAX_COORDINATE = 1e6f;
// Circles smaller than this (world units) are skipped.
constexpr float MIN_RADIUS = 1e-3f;

// A collider's shapes in its object's own units, before world scale.
struct LocalGeometry {
  struct Circle {
    Vector2 center;
    float radius = 0;
  };
  std::vector<std::vector<Vector2>> polygons;  // convex, counter-clockwise, 3..8 points
  std::vector<Circle> circles;
  std::vector<std::array<Vector2, 2>> edges;  // two-sided segments
  void Clear() {
    polygons.clear();
    circles.clear();
    edges.clear();
  }
};

// p' = (a x + c y + tx, b x + d y + ty): collider space to body space.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  float Det() const { return a * d - b * c; }
  bool IsFinite() const;
  bool Near(const Affine2& o) const;
};

struct ColliderState;
struct JointState;

// Generations are handed out once per process, so a handle never matches a
// slot of another table or of an earlier world.
inline uint32_t NextGeneration() {
  static uint32_t next = 0;
  if (++next == 0) ++next;  // 0 marks a free slot
  return next;
}

// One table of live states: slots in chunks of 64 (addresses stay put while
// the world keeps pointers to them, and a lookup is a shift and a mask),
// reused through a free list; a slot gets a new generation each time it is
// taken, so an old handle finds nothing. Each state knows its own handle.
template <class T>
class StateTable {
public:
  PhysicsHandle Add() {
    uint32_t i;
    if (!free_.empty()) {
      i = free_.back();
      free_.pop_back();
    } else {
      i = count_++;
      if ((i >> SHIFT) >= chunks_.size()) chunks_.push_back(std::make_unique<Slot[]>(CHUNK));
    }
    Slot& s = At(i);
    s.value = T{};
    s.generation = NextGeneration();
    s.value.self = {i, s.generation};
    return s.value.self;
  }
  T* Get(PhysicsHandle h) {
    if (h.index >= count_) return nullptr;
    Slot& s = At(h.index);
    return s.generation != 0 && s.generation == h.generation ? &s.value : nullptr;
  }
  void Free(PhysicsHandle& h) {
    if (T* t = Get(h)) {
      *t = T{};
      At(h.index).generation = 0;
      free_.push_back(h.index);
    }
    h = {};
  }
  size_t live() const { return count_ - free_.size(); }

private:
  static constexpr uint32_t SHIFT = 6, CHUNK = 1u << SHIFT;
  struct Slot {
    T value{};
    uint32_t generation = 0;
  };
  Slot& At(uint32_t i) { return chunks_[i >> SHIFT][i & (CHUNK - 1)]; }
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::vector<uint32_t> free_;
  uint32_t count_ = 0;
};

// What a record waiting in the world's dirty list needs at the next step
// (bits of its `dirty`).
enum BodyDirty : uint8_t {
  BODY_POSE = 1,  // its transform (or a parent) moved: teleport, chain of parents
  BODY_MASS = 2,  // its shapes changed: mass and inertia
};
enum ColliderDirty : uint8_t {
  COLLIDER_PLACE = 1,     // its transform (or a parent) moved: placement on its body, chain of parents
  COLLIDER_RESOLVE = 2,   // bodies or marks up its chain came or went: which body, which group
  COLLIDER_GEOMETRY = 4,  // shape settings
  COLLIDER_MATERIAL = 8,  // friction, bounciness, density
  COLLIDER_FILTER = 16,   // layer or collision matrix
};
enum JointDirty : uint8_t {
  JOINT_CHECK = 1,      // a body it needs came, went or moved: which bodies, their scale
  JOINT_REBUILD = 2,    // its settings changed
  JOINT_STIFFNESS = 4,  // a body's mass changed
};

struct BodyState {
  PhysicsHandle self;
  b2Body* body = nullptr;
  Transform* transform = nullptr;
  Rigidbody2D* rigidbody = nullptr;  // null: the static body of a collider without one
  uint64_t serial = 0;               // creation order
  uint64_t chainKey = 0;             // chain of parents when the write order was made
  uint32_t watch = 0;                // its transform's watch slot
  float worldZ = 0;                  // physics is 2D: z is kept as the transform had it
  int depth = 0;
  BodyState* parentBody = nullptr;   // nearest Rigidbody2D body up the chain
  std::vector<ColliderState*> attached;  // colliders whose shapes live on this body
  bool written = false;              // pose written back in this step
  bool moved = false;                // its transform's world pose changed in write-back
  bool warnedPose = false;
  uint8_t dirty = 0;
  bool queued = false;  // in the dirty list
};

struct ColliderState {
  PhysicsHandle self;
  Collider2D* owner = nullptr;
  Transform* transform = nullptr;
  uint64_t serial = 0;  // registration order
  uint32_t watch = 0;
  bool registered = false;
  BodyState* body = nullptr;          // the body the fixtures live on
  PhysicsHandle ownBody;              // static body when no Rigidbody2D is up the chain
  std::vector<b2Fixture*> fixtures;
  LocalGeometry geometry;
  bool geometryOk = false;
  bool needsBuild = true;
  Affine2 built;
  uint64_t chainKey = 0;
  int16_t group = 0;
  int layer = 0;                 // the object's layer when the filter was set
  bool warnedBuild = false;
  bool warnedLayer = false;
  uint8_t dirty = 0;
  bool queued = false;
};

struct JointState {
  PhysicsHandle self;
  SpringJoint2D* owner = nullptr;
  uint64_t serial = 0;  // registration order
  bool registered = false;
  b2Joint* joint = nullptr;
  BodyState* a = nullptr;
  BodyState* b = nullptr;  // null: the fixed ground
  // Where it waits for bodies: its own object's and the connected body's
  // transform (watch slot and transform, compared, never followed).
  uint32_t ownWatch = 0, connectedWatch = 0;
  const Transform* ownTransform = nullptr;
  const Transform* connectedTransform = nullptr;
  Vector2 builtScaleA, builtScaleB;
  bool measured = false;  // the auto-configured distance was taken since enabling
  bool warned = false;
  uint8_t dirty = 0;
  bool queued = false;
};

// Owned by the engine (a module state): made when the physics module is
// installed, made afresh by Engine::Reset, freed at shutdown.
//
// Every change the next step must take over (a setter, a new or removed
// component, a watched transform that moved) queues the record's handle once
// on one dirty list, with bits saying what changed; the step drains the list
// in creation order (bodies, then colliders, then springs) and looks at
// nothing else.
class PhysicsWorld : public ModuleState, public b2ContactListener {
public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  static PhysicsWorld& Get() { return EngineState<PhysicsWorld>(); }
  // Null once the engine shut down (components freed late check this).
  static PhysicsWorld* Current() { return CurrentState<PhysicsWorld>(); }

  BodyState* Body(PhysicsHandle h) { return bodyTable_.Get(h); }
  ColliderState* Collider(PhysicsHandle h) { return colliderTable_.Get(h); }
  JointState* Joint(PhysicsHandle h) { return jointTable_.Get(h); }
  // A component going away: unregisters it and frees its slot.
  void Release(Rigidbody2D& rb);
  void Release(Collider2D& c);
  void Release(SpringJoint2D& j);

  Vector2 gravity() const { return gravity_; }
  void SetGravity(Vector2 g);
  bool sleepingAllowed() const { return world_->GetAllowSleeping(); }
  void SetSleepingAllowed(bool allowed) { world_->SetAllowSleeping(allowed); }
  b2World& native() { return *world_; }
  int velocityIterations = 8;
  int positionIterations = 3;

  void AddRigidbody(Rigidbody2D& rb);
  void RemoveRigidbody(Rigidbody2D& rb);
  void SetBodyType(Rigidbody2D& rb);
  void SettingsChanged(Rigidbody2D& rb);

  void AddCollider(Collider2D& c);
  void RemoveCollider(Collider2D& c);
  void ColliderChanged(Collider2D& c, bool shape);

  void AddJoint(SpringJoint2D& j);
  void RemoveJoint(SpringJoint2D& j);
  void JointChanged(SpringJoint2D& j);

  void IgnoreCollisionsWithin(GameObject* root);
  void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
  bool GetIgnoreLayerCollision(int layer1, int layer2) const;

  void Sync();
  void Simulate(float dt);

  int bodyCount() const;
  int jointCount() const;
  int touchingCount() const;
  int pendingCount() const { return int(dirty_.size()); }
  b2Body* ground() const { return ground_; }
  static ColliderState* StateOf(b2Fixture* f) { return reinterpret_cast<ColliderState*>(f->GetUserData().pointer); }

private:
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;

  // What lives on one watched transform.
  struct Watch {
    const Transform* transform = nullptr;  // null: a free slot
    BodyState* rigidbody = nullptr;        // its Rigidbody2D's body
    std::vector<PhysicsHandle> bodies;     // bodies at this transform (its Rigidbody2D's, colliders' own)
    std::vector<PhysicsHandle> colliders;  // colliders on this transform
    std::vector<PhysicsHandle> joints;     // springs that need a body at this transform
    bool Empty() const { return !rigidbody && bodies.empty() && colliders.empty() && joints.empty(); }
  };
  enum class Kind : uint8_t { Body, Collider, Joint };
  struct Dirty {
    Kind kind;
    PhysicsHandle handle;
    uint64_t serial;  // the record's creation order, read when the list is sorted
  };

  static void OnWatchedMoved(Transform& t, uint32_t tag);
  void Moved(Transform& t, uint32_t tag);
  uint32_t WatchSlot(Transform* t);  // t's slot, made if it has none
  Watch* WatchAt(uint32_t slot, const Transform* t);  // the slot if it is still t's
  Watch* WatchOf(const Transform* t) { return WatchAt(t->watch(), t); }
  void Unwatch(uint32_t slot, const Transform* t);  // frees the slot once nothing lives there
  void Queue(BodyState& bs, uint8_t bits);
  void Queue(ColliderState& cs, uint8_t bits);
  void Queue(JointState& js, uint8_t bits);
  void QueueJoints(uint32_t slot, const Transform* t, uint8_t bits);
  void QueueCollidersBelow(Transform* t, uint8_t bits);
  uint64_t SerialOf(const Dirty& d);
  void SortDirty();
  void Drain();

  b2Body* CreateB2Body(BodyState& bs, b2BodyDef& def, const std::string& who);
  void DestroyB2Body(BodyState& bs);
  void CheckTeleport(BodyState& bs);
  void SyncBody(BodyState& bs);
  void ApplyMass(BodyState& bs);
  void AttachTo(ColliderState& cs, BodyState* body);
  void SyncCollider(ColliderState& cs, uint8_t bits);
  void Resolve(ColliderState& cs, uint64_t key);
  Affine2 ColliderToBody(const ColliderState& cs) const;
  void BuildFixtures(ColliderState& cs, const Affine2& m, bool carry);
  void DestroyFixtures(ColliderState& cs, bool carry);
  void DropOwnBody(ColliderState& cs);
  void ApplyMaterial(ColliderState& cs);
  b2Filter FilterOf(ColliderState& cs);
  void SyncJoint(JointState& js, uint8_t bits);
  void DestroyJoint(JointState& js);
  void StopWaiting(JointState& js, uint32_t slot, const Transform* t);
  void RebuildWriteOrder();
  void WriteBack();
  void PurgeCarried();
  void Dispatch();

  struct Touch {
    int count = 0;
    bool carried = false;   // shapes were rebuilt while touching: the touch goes on
    uint64_t carriedStep = 0;
  };
  struct PendingContact {
    Ref<Collider2D> a, b;
    Ref<Rigidbody2D> bodyA, bodyB;
    std::array<ContactPoint2D, Collision2D::MAX_CONTACTS> points{};  // normals from A to B
    int count = 0;
    Vector2 velocityA, velocityB;
  };

  StateTable<BodyState> bodyTable_;
  StateTable<ColliderState> colliderTable_;
  StateTable<JointState> jointTable_;
  std::unique_ptr<b2World> world_;
  b2Body* ground_ = nullptr;
  Vector2 gravity_{0, -9.81f};
  std::vector<BodyState*> bodies_;      // creation order
  std::vector<BodyState*> writeOrder_;  // Rigidbody2D bodies, parents before children
  std::vector<ColliderState*> colliders_;
  std::vector<JointState*> joints_;
  std::vector<Watch> watches_{1};  // by slot; slot 0 means "not watched"
  std::vector<uint32_t> freeWatches_;
  std::vector<Dirty> dirty_;       // the dirty list
  std::vector<Transform*> carried_;  // watched transforms carried along by write-back
  std::unordered_map<int, int16_t> groupOf_;  // object instance id → negative group
  int16_t nextGroup_ = -1;
  uint64_t nextSerial_ = 1;
  std::array<uint16_t, 16> layerMask_{};  // per layer: the layers it collides with
  uint64_t layersSeen_ = ~0ull;  // loaded scenes' layer journal at the last step
  uint64_t stepIndex_ = 0;
  bool orderDirty_ = true;
  bool writingBack_ = false;
  const Transform* writing_ = nullptr;  // the transform write-back is writing, when it has children
  int carryDepth_ = 0;

  std::pmr::unsynchronized_pool_resource pool_;
  std::pmr::unordered_map<uint64_t, Touch> touches_{&pool_};
  std::vector<uint64_t> carriedKeys_;
  std::vector<PendingContact> events_;
  std::vector<PendingContact> dispatching_;
};

}  // namespace physics_detail
}  // namespace engine
