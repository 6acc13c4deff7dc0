// Small helpers shared by the parts of the physics world: hashes of a
// transform's chain of parents, range checks and names for log lines.
// Internal to engine/physics.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"

namespace engine::physics_detail {

inline uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

// Which transforms lie on the way to the root, by instance id: a new
// transform may reuse a freed one's address, never its id.
inline uint64_t ChainKey(const Transform* t) {
  uint64_t h = 0x51ed27;
  for (; t; t = t->parent()) h = Mix(h, uint64_t(uint32_t(t->GetInstanceID())));
  return h;
}


inline bool InRange(float v) { return std::isfinite(v) && std::fabs(v) <= MAX_COORDINATE; }
inline bool InRange(Vector2 v) { return InRange(v.x) && InRange(v.y); }

inline std::string NameOf(const Component* c) {
  GameObject* go = c ? c->gameObject() : nullptr;
  return go ? "'" + go->name + "'" : "an object";
}

}  // namespace engine::physics_detail
