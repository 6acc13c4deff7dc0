/*
 * Connects physics to the engine: registers its component types, adds the fixed-step system and
 * installs the world as engine state.
 */
#include "engine/physics/physics_module.h"

#include "engine/assets/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider2d.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/edge_collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/spring_joint2d.h"

namespace engine {

namespace {
bool g_installed = false;
}  // namespace

void InstallPhysicsModule(const EngineOptions&) {
  // A second call does nothing; otherwise another system would be added and physics would advance
  // twice per fixed step.
  if (g_installed) return;
  g_installed = true;
  ComponentRegistry::Register<Rigidbody2D>();
  ComponentRegistry::Register<PolygonCollider2D>();
  ComponentRegistry::Register<CircleCollider2D>();
  ComponentRegistry::Register<BoxCollider2D>();
  ComponentRegistry::Register<EdgeCollider2D>();
  ComponentRegistry::Register<SpringJoint2D>();
  // The step length is read on each run, so a later change to it takes effect.
  Engine::AddSystem(FramePhase::FixedStep, 0, "physics2d", [] { Physics2D::Simulate(Time::fixedDeltaTime()); });
  Engine::InstallState<physics_detail::PhysicsWorld>();
}

}  // namespace engine
