// The physics module: registers Rigidbody2D, the colliders and SpringJoint2D
// for prefab files, steps the world in the frame loop's fixed steps and
// starts it afresh on Engine::Reset.
#pragma once

namespace engine {

struct EngineOptions;

void InstallPhysicsModule(const EngineOptions& options);

}  // namespace engine
