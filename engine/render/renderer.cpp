#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

namespace {
std::vector<Renderer*>& All() {
  static std::vector<Renderer*> v;
  return v;
}
uint64_t g_serial = 0;
}  // namespace

Vector2 RenderView::ToScreen(Vector3 w) const { return origin + axisX * w.x + axisY * w.y; }

Renderer::Renderer() : serial_(++g_serial) {}
Renderer::~Renderer() { std::erase(All(), this); }

// Registered while enabled, kept in creation order.
void Renderer::OnEnable() {
  auto& v = All();
  auto at = std::lower_bound(v.begin(), v.end(), serial_,
                             [](const Renderer* r, uint64_t s) { return r->serial_ < s; });
  if (at == v.end() || *at != this) v.insert(at, this);
}
void Renderer::OnDisable() { std::erase(All(), this); }

const std::vector<Renderer*>& Renderer::Registry() { return All(); }

bool Renderer::isVisible() const {
  GameObject* go = gameObject();
  if (!go || !go->scene() || !go->scene()->runsLifecycle() || IsDestroyRequested()) return false;
  return isActiveAndEnabled();
}

}  // namespace engine
