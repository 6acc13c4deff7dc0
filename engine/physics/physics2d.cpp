/*
 * Forwards the static Physics2D calls to the world that PhysicsWorld::Get() returns at the moment
 * of the call. Nothing is cached here, so a getter reads what that world holds now, and the
 * stepping and queue handling happen there.
 */
#include "engine/physics/physics2d.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/physics/physics_world.h"

namespace engine {

using physics_detail::PhysicsWorld;

Vector2 Physics2D::gravity() { return PhysicsWorld::Get().gravity(); }
void Physics2D::SetGravity(Vector2 g) { PhysicsWorld::Get().SetGravity(g); }

int Physics2D::velocityIterations() { return PhysicsWorld::Get().velocityIterations; }
int Physics2D::positionIterations() { return PhysicsWorld::Get().positionIterations; }
// Out-of-range counts are clamped silently to 1..100 rather than rejected: SetIterations(0, 500)
// stores 1 and 100, and the getters then return those. The lower bound keeps at least one pass of
// each solver.
void Physics2D::SetIterations(int velocity, int position) {
  PhysicsWorld::Get().velocityIterations = std::clamp(velocity, 1, 100);
  PhysicsWorld::Get().positionIterations = std::clamp(position, 1, 100);
}

// This flag is held by the native world itself, whereas the sleeping setting below goes through
// PhysicsWorld's own accessors.
bool Physics2D::continuousCollision() { return PhysicsWorld::Get().native().GetContinuousPhysics(); }
void Physics2D::SetContinuousCollision(bool on) { PhysicsWorld::Get().native().SetContinuousPhysics(on); }

bool Physics2D::sleepingAllowed() { return PhysicsWorld::Get().sleepingAllowed(); }
void Physics2D::SetSleepingAllowed(bool allowed) { PhysicsWorld::Get().SetSleepingAllowed(allowed); }

// Layer numbers are handed on as given; unlike the iteration counts, they are not clamped here.
void Physics2D::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  PhysicsWorld::Get().IgnoreLayerCollision(layer1, layer2, ignore);
}
bool Physics2D::GetIgnoreLayerCollision(int layer1, int layer2) {
  return PhysicsWorld::Get().GetIgnoreLayerCollision(layer1, layer2);
}

void Physics2D::IgnoreCollisionsWithin(GameObject* root) {
  PhysicsWorld::Get().IgnoreCollisionsWithin(root);
}

void Physics2D::Simulate(float dt) { PhysicsWorld::Get().Simulate(dt); }
void Physics2D::SyncTransforms() { PhysicsWorld::Get().Sync(); }

int Physics2D::bodyCount() { return PhysicsWorld::Get().bodyCount(); }
int Physics2D::jointCount() { return PhysicsWorld::Get().jointCount(); }
// Counts shape pairs, not collider pairs, so two colliders built from several shapes can add more
// than one.
int Physics2D::contactCount() { return PhysicsWorld::Get().touchingCount(); }
int Physics2D::pendingCount() { return PhysicsWorld::Get().pendingCount(); }


}  // namespace engine
