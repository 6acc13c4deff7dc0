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

Renderer::Renderer() : serial_(++g_serial) { All().push_back(this); }
Renderer::Renderer(const Renderer& o)
    : Component(o), sortingLayer(o.sortingLayer), sortingOrder(o.sortingOrder), serial_(++g_serial) {
  All().push_back(this);
}
Renderer::~Renderer() {
  auto& v = All();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

const std::vector<Renderer*>& Renderer::Registry() { return All(); }

bool Renderer::isVisible() const {
  GameObject* go = gameObject();
  if (!go || !go->scene() || !go->scene()->runsLifecycle() || IsDestroyRequested()) return false;
  return isActiveAndEnabled();
}

}  // namespace engine
