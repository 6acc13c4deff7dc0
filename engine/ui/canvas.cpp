/*
 * Fits screen-space root canvases to the screen, puts root canvases in drawing order and reruns
 * layout where something changed. Canvases enter a shared list when enabled, and both the ordering
 * and the update pass start from that list. ForceUpdateCanvases first lets the scalers set the
 * scale factor, then derives the root rect from it, then rebuilds layout, so each step reads what
 * the one before wrote. CanvasScaler's arithmetic lives here too and hands its result over through
 * SetScaleFactor.
 */
#include "engine/ui/canvas.h"

#include "engine/core/scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_order.h"

namespace engine {

namespace {
// Enabled canvases, so per-frame work never walks the whole scene.
std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> v;
  return v;
}
}  // namespace


Canvas::~Canvas() { std::erase(Enabled(), this); }

void Canvas::OnDisable() { std::erase(Enabled(), this); }

RectTransform* Canvas::rectTransform() const { return ComponentCast<RectTransform>(transform()); }

void Canvas::SetScaleFactor(float f) {
  // UpdateRootRect divides by this factor, so zero, negative, NaN and infinite values are turned
  // away and the previous factor stays in force.
  if (!std::isfinite(f) || f <= 0) {
    Debug::LogWarning("UI: refused a canvas scale factor that is not a positive number", gameObject());
    return;
  }
  scaleFactor_ = f;
}

Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  // The walk goes on to the top instead of stopping at the first canvas found, so the outermost
  // enabled one wins. Disabled canvases above are passed over, and with no enabled canvas above
  // the starting one is returned, even if it is itself disabled.
  for (Transform* t = transform()->parent(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) root = c;
  return root;
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

Rect Canvas::pixelRect() const {
  if (renderMode == RenderMode::ScreenSpaceCamera && worldCamera) return worldCamera->pixelRect();
  return {0, 0, float(Screen::width()), float(Screen::height())};
}

Camera* Canvas::GetEventCamera() const {
  const Canvas* root = rootCanvas();
  switch (root->renderMode) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: return root->worldCamera.get();
    case RenderMode::WorldSpace: return root->worldCamera ? root->worldCamera.get() : Camera::main();
  }
  return nullptr;
}

Vector2 Canvas::WorldToScreen(Vector3 world) const {
  Camera* cam = GetEventCamera();
  // Overlay roots are placed in pixel coordinates by UpdateRootRect, so x and y pass through
  // unchanged.
  if (!cam) return {world.x, world.y};
  Vector3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

void Canvas::UpdateRootRect() {
  if (!isRootCanvas()) return;
  RectTransform* rt = rectTransform();
  if (!rt) return;
  if (renderMode == RenderMode::WorldSpace) return;
  Rect px = pixelRect();
  float f = scaleFactor_;
  // On a 1080 by 1920 overlay screen, a factor of 2 gives a 540 by 960 rect, scaled by 2 and
  // centred on (540, 960).
  Vector2 size{px.width / f, px.height / f};
  Vector3 pos{px.x + px.width / 2, px.y + px.height / 2, 0};
  float unit = f;
  float rot = 0;
  Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.get() : nullptr;
  if (cam) {
    // World units per pixel of the camera's view.
    float perPixel = px.height > 0 ? 2.f * cam->orthographicSize / px.height : 1.f;
    // With orthographicSize 5 and a view 1000 pixels high, one pixel is 0.01 world units, so a
    // factor of 2 gives a scale of 0.02.
    unit = f * perPixel;
    Vector3 cp = cam->transform()->position();
    pos = {cp.x, cp.y, cp.z + planeDistance};
    rot = cam->transform()->rotation();
  }
  // Each setter runs only on a real difference, so a canvas that already fits is left untouched
  // and gives the change check in ForceUpdateCanvases no reason to run layout. The pivot is
  // centred because pos is the centre of the view.
  if (rt->anchorMin() != Vector2{0, 0} || rt->anchorMax() != Vector2{0, 0}) rt->SetAnchors({0, 0}, {0, 0});
  if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
  if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
  Vector3 scale{unit, unit, unit};
  if (Transform* p = rt->parent()) {
    // The root rect's world scale is what counts; divide out the parents'.
    Vector3 ps = p->lossyScale();
    // A parent axis scaled to almost zero cannot be divided out, so the undivided value is used
    // there. With unit 2 under a parent scale of 4, the local scale becomes 0.5.
    auto safe = [](float a, float b) { return std::fabs(b) < 1e-20f ? a : a / b; };
    scale = {safe(unit, ps.x), safe(unit, ps.y), safe(unit, ps.z)};
  }
  if (!(rt->localScale() == scale)) rt->SetLocalScale(scale);
  if (rt->rotation() != rot) rt->SetRotation(rot);
  if (!(rt->position() == pos)) rt->SetPosition(pos);
}

void Canvas::Awake() {
  if (!ComponentCast<RectTransform>(transform())) gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
  // The scaler goes first because UpdateRootRect reads the factor it sets.
  if (auto* s = GetComponent<CanvasScaler>(); s && s->enabled()) s->Handle();
  UpdateRootRect();
}

std::vector<Canvas*> Canvas::SortedRootCanvases() {
  // Asked several times a frame (layout, hit tests, drawing); the order
  // changes only with the hierarchy or a canvas's sorting order.
  struct Sorted {
    uint64_t serial = ~0ull;
    size_t enabled = 0;
    std::vector<std::pair<Canvas*, int>> order;  // with the sorting order it had
  };
  static Sorted cache;
  // The kept order holds while the hierarchy serial, the number of enabled canvases and each
  // stored sorting order are unchanged. The loop follows the stored pointers only once the first
  // two tests have passed.
  bool valid = cache.serial == SceneManager::LoadedChanges().hierarchy && cache.enabled == Enabled().size();
  for (size_t i = 0; valid && i < cache.order.size(); ++i)
    valid = cache.order[i].first->sortingOrder == cache.order[i].second;
  if (valid) {
    std::vector<Canvas*> out;
    out.reserve(cache.order.size());
    for (auto& [c, order] : cache.order) out.push_back(c);
    return out;
  }
  std::vector<Canvas*> out;
  for (Canvas* c : Enabled())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  std::vector<std::pair<Canvas*, std::vector<int>>> keyed;
  for (Canvas* c : out) keyed.push_back({c, HierarchyKey(c->transform())});
  // Equal sorting orders fall back on the hierarchy keys, compared element by element: {0, 2}
  // comes before {1}. The keys are built once per canvas beforehand, not in every comparison.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first->sortingOrder != b.first->sortingOrder) return a.first->sortingOrder < b.first->sortingOrder;
    return a.second < b.second;
  });
  out.clear();
  for (auto& k : keyed) out.push_back(k.first);
  cache.serial = SceneManager::LoadedChanges().hierarchy;
  cache.enabled = Enabled().size();
  cache.order.clear();
  for (Canvas* c : out) cache.order.push_back({c, c->sortingOrder});
  return out;
}

void Canvas::ForceUpdateCanvases() {
  std::vector<Canvas*> canvases = SortedRootCanvases();
  for (Canvas* c : canvases) {
    if (auto* s = c->GetComponent<CanvasScaler>(); s && s->isActiveAndEnabled()) s->Handle();
    c->UpdateRootRect();
  }
  // Layout runs again only when a rect, the hierarchy or a text changed since
  // the last run (its own changes are part of what it records). Plain
  // transforms moved by physics every step do not count.
  static uint64_t lastRects = ~0ull, lastTree = ~0ull, lastDirty = ~0ull;
  if (RectTransform::layoutSerial() == lastRects && SceneManager::LoadedChanges().hierarchy == lastTree &&
      LayoutRebuilder::dirtyCount() == lastDirty)
    return;
  // When only the hierarchy changed, a canvas whose own rects, their
  // components and activity are as they were (objects came and went
  // elsewhere, or below plain transforms) keeps its layout.
  const bool onlyTree = RectTransform::layoutSerial() == lastRects && LayoutRebuilder::dirtyCount() == lastDirty;
  for (Canvas* c : canvases) {
    RectTransform* rt = c->rectTransform();
    if (!rt) continue;
    uint64_t signature = LayoutRebuilder::TreeSignature(rt);
    // A matching signature is enough only when nothing but the hierarchy changed; after a rect or
    // text change each canvas with a rect is rebuilt.
    if (onlyTree && signature == c->layoutSignature_) continue;
    LayoutRebuilder::RebuildTree(rt);
    c->layoutSignature_ = signature;
  }
  lastRects = RectTransform::layoutSerial();
  lastTree = SceneManager::LoadedChanges().hierarchy;
  lastDirty = LayoutRebuilder::dirtyCount();
}

// ---- CanvasScaler --------------------------------------------------------------

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.f;
  // Guards the divisions and logarithms below; without usable sizes the factor is 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.f;
  float rw = screen.x / referenceResolution.x, rh = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    // For a 1080 by 1920 reference on a 1080 by 960 screen the ratios are 1 and 0.5. Expand takes
    // 0.5, giving a 2160 by 1920 canvas that still holds the whole reference; Shrink takes 1,
    // giving 1080 by 960, which stays within it.
    case ScreenMatchMode::Expand: return std::min(rw, rh);
    case ScreenMatchMode::Shrink: return std::max(rw, rh);
    case ScreenMatchMode::MatchWidthOrHeight: break;
  }
  float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  float logW = std::log2(rw), logH = std::log2(rh);
  // Blending the exponents treats doubling and halving alike: ratios 2 and 0.5 at m = 0.5 have
  // logs 1 and -1, which blend to 0 and a factor of 1, where a plain average would give 1.25.
  return std::pow(2.f, logW + (logH - logW) * m);
}

void CanvasScaler::Handle() {
  Canvas* c = GetComponent<Canvas>();
  if (!c || !c->isRootCanvas()) return;
  if (c->renderMode == RenderMode::WorldSpace) return;
  Rect px = c->pixelRect();
  c->SetScaleFactor(ComputeScaleFactor({px.width, px.height}));
  c->referencePixelsPerUnit = referencePixelsPerUnit;
}

}  // namespace engine
