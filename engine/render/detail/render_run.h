// The render module's state for one run of the world (not for other modules):
// the enabled renderers and cameras, each kept in creation order. InitEngine
// makes it with the module and every reset makes it afresh; freeing it puts
// the device back as the run found it (see Graphics::EndRun). The window, the
// SDL renderer, the off-screen target and the overlay passes are the device
// part in graphics.cpp and outlive a reset.
#pragma once
#include <vector>

#include "engine/core/module_state.h"

namespace engine {

class Camera;
class Renderer;

namespace detail {

struct RenderRun : ModuleState {
  std::vector<Renderer*> renderers;
  std::vector<Camera*> cameras;
  ~RenderRun() override;
};

// The run's lists; empty (and not installed) when no engine runs, so that
// a renderer freed after shutdown finds nothing to leave.
inline std::vector<Renderer*>* RunRenderers() {
  RenderRun* r = CurrentState<RenderRun>();
  return r ? &r->renderers : nullptr;
}
inline std::vector<Camera*>* RunCameras() {
  RenderRun* r = CurrentState<RenderRun>();
  return r ? &r->cameras : nullptr;
}

}  // namespace detail
}  // namespace engine
