/*
 * Wires rendering into the engine at startup and takes it down again. Input is installed first,
 * then component types and loaders are registered, the graphics backend is started, and the
 * per-run state and frame system are added. A single flag pairs install with shutdown, so repeated
 * calls of either do nothing.
 */
#include "engine/render/render_module.h"

#include <SDL_image.h>

#include "engine/assets/component_registry.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/animation.h"
#include "engine/render/camera.h"
#include "engine/render/detail/render_run.h"
#include "engine/render/graphics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/sprite_renderer.h"
#include "engine/core/engine_options.h"

namespace engine {

namespace {
bool g_installed = false;
}  // namespace

void InstallRenderModule(const EngineOptions& options) {
  if (g_installed) return;
  g_installed = true;
  InstallInputModule();
  IMG_Init(IMG_INIT_PNG);

  ComponentRegistry::Register<Camera>();
  ComponentRegistry::Register<SpriteRenderer>();
  ComponentRegistry::Register<MeshRenderer>();
  ComponentRegistry::Register<ParticleSystem>();
  ComponentRegistry::Register<Animation>();
  RegisterSpriteLoader();
  RegisterAtlasBundleKinds();

  // Each size falls back on its own, so a width of 600 with a height of 0 opens at 600 x 800.
  int w = options.windowWidth > 0 ? options.windowWidth : 450;
  int h = options.windowHeight > 0 ? options.windowHeight : 800;
  // Reads Screen at each call rather than capturing w and h, so input follows later resolution
  // changes.
  Input::SetScreenSizeSource([] { return Vector2{float(Screen::width()), float(Screen::height())}; });
  Graphics::Install(options.headless ? GraphicsBackend::Null : GraphicsBackend::Window, options.windowTitle, w, h);
  // Asks for the backend actually in use after Install, not the one requested, so events are
  // pumped only when a window backend is active.
  if (Graphics::backend() == GraphicsBackend::Window) Input::SetEventPumpEnabled(true);
  // The run's renderers and cameras; a reset makes them afresh and puts the
  // device back as it started (Graphics::EndRun).
  Engine::InstallState<detail::RenderRun>("render");

  Engine::AddSystem(FramePhase::Render, 0, "render", [] { Graphics::RenderFrame(); });
}

void ShutdownRenderModule() {
  if (!g_installed) return;
  Graphics::Shutdown();
  Input::SetEventPumpEnabled(false);
  IMG_Quit();
  g_installed = false;
}

}  // namespace engine
