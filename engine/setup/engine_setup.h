// Start-up and shut-down of the whole engine layer: every module registers
// its components and frame systems here, in dependency order.
#pragma once
#include "engine/core/engine_options.h"

namespace engine {

void InitEngine(const EngineOptions& options);
void ShutdownEngine();
const EngineOptions& CurrentEngineOptions();

}  // namespace engine
