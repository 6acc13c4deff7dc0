// The UI module: registers the UI components for prefab files, keeps the
// canvases fitted and laid out, routes the pointer through the event system
// after input, and draws the canvases after the world cameras.
#pragma once

namespace engine {

struct EngineOptions;

void InstallUIModule(const EngineOptions& options);
void ShutdownUIModule();
// Draws every canvas now, bottom first (the overlay pass does this each frame).
void DrawCanvases();

}  // namespace engine
