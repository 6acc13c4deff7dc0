/*
 * Converts points between world, viewport and screen space for orthographic cameras and tracks
 * which cameras are enabled. Screen conversions go through viewport space, where (0, 0) to (1, 1)
 * spans the camera's rect, so rotation and scale are handled in one pair of methods. Enabled
 * cameras sit in the run's shared list, ordered by instance id; allCameras filters that list, and
 * main picks from the result.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/detail/render_run.h"
#include "engine/render/screen.h"

namespace engine {

namespace {
// The static empty list lets callers hold a reference even when no engine runs.
const std::vector<Camera*>& Cams() {
  static const std::vector<Camera*> none;
  auto* v = detail::RunCameras();
  return v ? *v : none;
}

Vector3 NaN3() {
  float n = std::numeric_limits<float>::quiet_NaN();
  return {n, n, n};
}

// True means the caller must give up and return NaN3.
bool Refuse(const Camera* cam, const char* what, Vector3 p) {
  if (p.IsFinite()) return false;
  Debug::LogWarning(std::string("RENDER: ") + what + " refused a point that is not finite on camera '" +
                        (cam->gameObject() ? cam->gameObject()->name : std::string("?")) + "'",
                    cam);
  return true;
}
}  // namespace

Camera::Camera() = default;
Camera::~Camera() {
  // Covers a camera freed while still listed; if OnDisable already removed it, nothing is found.
  if (auto* v = detail::RunCameras()) std::erase(*v, this);
}

// Registered while enabled, kept in creation order.
void Camera::OnEnable() {
  auto& v = EngineState<detail::RenderRun>().cameras;
  // The binary search puts a re-enabled camera back in its old place, and the test below prevents
  // a second entry.
  auto at = std::lower_bound(v.begin(), v.end(), GetInstanceID(),
                             [](const Camera* c, int id) { return c->GetInstanceID() < id; });
  if (at == v.end() || *at != this) v.insert(at, this);
}
void Camera::OnDisable() {
  if (auto* v = detail::RunCameras()) std::erase(*v, this);
}

const std::vector<Camera*>& Camera::Registry() { return Cams(); }

// On a 1280x720 screen a rect of (0.5, 0, 0.5, 1) gives (640, 0, 640, 720).
Rect Camera::pixelRect() const {
  float w = float(Screen::width()), h = float(Screen::height());
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}
int Camera::pixelWidth() const { return int(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return int(std::lround(pixelRect().height)); }
float Camera::aspect() const {
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.f;
}
Vector2 Camera::HalfExtents() const { return {orthographicSize * aspect(), orthographicSize}; }

Vector3 Camera::WorldToViewportPoint(Vector3 w) const {
  if (Refuse(this, "WorldToViewportPoint", w)) return NaN3();
  Transform* t = transform();
  Vector3 p = t->position();
  // The world offset is turned by the negative rotation to bring it into the camera's own axes.
  float a = -t->rotation() * Mathf::Deg2Rad;
  float dx = w.x - p.x, dy = w.y - p.y;
  float vx = std::cos(a) * dx - std::sin(a) * dy;
  float vy = std::sin(a) * dx + std::cos(a) * dy;
  Vector2 half = HalfExtents();
  // With half extents (10, 5), an offset of (5, 2.5) gives 5 / 20 + 0.5 = 0.75 on both axes. z
  // becomes the depth from the camera's plane.
  return {vx / (2 * half.x) + 0.5f, vy / (2 * half.y) + 0.5f, w.z - p.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  if (Refuse(this, "ViewportToWorldPoint", v)) return NaN3();
  Transform* t = transform();
  Vector3 p = t->position();
  Vector2 half = HalfExtents();
  // Exact reverse of WorldToViewportPoint: scale first, then rotate by the positive angle. A
  // viewport x of 0.75 with half width 10 gives back 5.
  float vx = (v.x - 0.5f) * 2 * half.x, vy = (v.y - 0.5f) * 2 * half.y;
  float a = t->rotation() * Mathf::Deg2Rad;
  return {p.x + std::cos(a) * vx - std::sin(a) * vy, p.y + std::sin(a) * vx + std::cos(a) * vy, p.z + v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 w) const {
  Vector3 v = WorldToViewportPoint(w);
  // A refused point has already been logged, so it is passed on without a second warning.
  if (!v.IsFinite()) return v;
  Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
  if (Refuse(this, "ScreenToWorldPoint", s)) return NaN3();
  Rect r = pixelRect();
  // A viewport with no width or height maps to its centre instead of dividing by zero.
  float vx = r.width > 0 ? (s.x - r.x) / r.width : 0.5f;
  float vy = r.height > 0 ? (s.y - r.y) / r.height : 0.5f;
  return ViewportToWorldPoint({vx, vy, s.z});
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Cams()) {
    GameObject* go = c->gameObject();
    // The registry can still hold cameras whose scene does not run its lifecycle or which are
    // about to be destroyed.
    if (!go || !go->scene() || !go->scene()->runsLifecycle() || c->IsDestroyRequested()) continue;
    if (c->isActiveAndEnabled()) out.push_back(c);
  }
  return out;
}

Camera* Camera::main() {
  std::vector<Camera*> all = allCameras();
  for (Camera* c : all)
    if (c->CompareTag("MainCamera")) return c;
  return all.empty() ? nullptr : all.front();
}

}  // namespace engine
