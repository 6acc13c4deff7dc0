// Installs the tween pass into the frame loop (after LateUpdate, in game time).
#pragma once

namespace engine {

struct EngineOptions;

void InstallTweenModule(const EngineOptions& options);

}  // namespace engine
