// Renderer internals shared by the render module's files (not for other modules).
#pragma once
#include <cstdint>

struct SDL_Renderer;

namespace engine::detail {

// The live SDL renderer (null on the Null backend) and a counter bumped each
// time it is replaced, so textures know when their GPU copy is stale.
SDL_Renderer* CurrentRenderer();
uint64_t CurrentRendererGeneration();

}  // namespace engine::detail
