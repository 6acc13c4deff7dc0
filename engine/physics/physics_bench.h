// For benchmarks only: the comparison against bare Box2D needs the same
// bodies in a world of its own. Nothing in the game calls this.
#pragma once
#include <memory>

class b2World;

namespace engine::physics_bench {

// Rebuilds the broad-phase proxies of every enabled body of the physics
// world (a settled pile keeps the fat boxes of its fall, and with them
// contacts a fresh copy would not have), then returns a bare Box2D world
// holding a copy of it: bodies with their pose, velocity, damping and mass,
// fixtures with their shapes, material and filter, distance joints.
// Callers include <box2d/box2d.h> themselves.
std::unique_ptr<b2World> CopyToBareWorld();

// While set, every physics step adds the wall-clock seconds Box2D's own step
// took to `*seconds` (the engine's work around it is left out); null stops.
void SetStepClock(double* seconds);

}  // namespace engine::physics_bench
