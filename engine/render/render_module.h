// The render module: registers the camera and renderer components, the
// sprite loader and the Render frame system, and opens the window when the
// engine is not headless.
#pragma once

namespace engine {

struct EngineOptions;

void InstallRenderModule(const EngineOptions& options);
void ShutdownRenderModule();

}  // namespace engine
