/*
 * Keeps the run's list of enabled renderers and the view's world-to-screen map. Each renderer
 * takes a serial at construction and uses it to find its place in the list when enabled; disabling
 * or destroying it takes it out, so the list holds no dangling pointers.
 */
#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/detail/render_run.h"

namespace engine {

namespace {
uint64_t g_serial = 0;  // creation count: orders renderers of equal sort keys
}  // namespace

Vector2 RenderView::ToScreen(Vector3 w) const { return origin + axisX * w.x + axisY * w.y; }

Renderer::Renderer() : serial_(++g_serial) {}
Renderer::~Renderer() {
  if (auto* v = detail::RunRenderers()) std::erase(*v, this);
}

// Registered while enabled, kept in creation order.
void Renderer::OnEnable() {
  auto& v = EngineState<detail::RenderRun>().renderers;
  // Searching by serial puts a re-enabled renderer back in its old place: with 1 and 3 listed, 2
  // goes between them. The check below prevents a double entry.
  auto at = std::lower_bound(v.begin(), v.end(), serial_,
                             [](const Renderer* r, uint64_t s) { return r->serial_ < s; });
  if (at == v.end() || *at != this) v.insert(at, this);
}
void Renderer::OnDisable() {
  if (auto* v = detail::RunRenderers()) std::erase(*v, this);
}

const std::vector<Renderer*>& Renderer::Registry() {
  // Stands in when there is no run state, so callers can always iterate the result.
  static const std::vector<Renderer*> none;
  auto* v = detail::RunRenderers();
  return v ? *v : none;
}

bool Renderer::isVisible() const {
  GameObject* go = gameObject();
  if (!go || !go->scene() || !go->scene()->runsLifecycle() || IsDestroyRequested()) return false;
  return isActiveAndEnabled();
}

}  // namespace engine
