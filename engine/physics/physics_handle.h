// PhysicsHandle: what a body, collider or joint component holds of its live
// physics state: a slot index and generation into the physics world's
// tables (the world owns the state). A handle from a freed slot or an
// earlier world (before Engine::Reset) finds nothing.
#pragma once
#include <cstdint>

namespace engine {

struct PhysicsHandle {
  uint32_t index = ~0u;
  uint32_t generation = 0;
  bool valid() const { return index != ~0u; }
};

}  // namespace engine
