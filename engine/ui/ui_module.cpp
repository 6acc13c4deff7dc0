/*
 * Plugs the UI into the engine: registers the component types, adds two frame systems and an
 * overlay pass, and draws the root canvases. The input system settles layout and dispatches
 * events, the post-update system settles layout again after tweens, and the overlay pass runs
 * DrawCanvases, which forces layout once more before drawing. g_installed guards both install and
 * shutdown, and g_overlay carries the pass id from one to the other.
 */
#include "engine/ui/ui_module.h"

#include "engine/assets/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/graphics.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font_cache.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace engine {

namespace {
bool g_installed = false;
int g_overlay = 0;
}  // namespace

void DrawCanvases() {
  Canvas::ForceUpdateCanvases();
  for (Canvas* canvas : Canvas::SortedRootCanvases()) {
    std::vector<Graphic*> graphics = canvas->gameObject()->GetComponentsInChildren<Graphic>();
    for (Graphic* g : graphics) {
      if (!g->isActiveAndEnabled()) continue;
      // Combined alpha from the CanvasGroups; at zero both the clip lookup and the draw are
      // skipped.
      float alpha = CanvasGroup::AlphaAt(g->transform());
      if (alpha <= 0) continue;
      std::optional<Rect> clip = RectMask2D::ClipFor(g->transform(), *canvas);
      // No clip means unmasked, while an empty one means the graphic is fully hidden.
      if (clip && (clip->width <= 0 || clip->height <= 0)) continue;
      Graphics::SetClipRect(clip);
      // SafeCall catches what DrawUI throws, so the clip is still reset below and the remaining
      // graphics are drawn.
      SafeCall(g, [&] { g->DrawUI(*canvas, alpha); });
      if (clip) Graphics::SetClipRect(std::nullopt);
    }
  }
}

void InstallUIModule(const EngineOptions&) {
  // Without this, a second call would add the systems and the overlay pass twice.
  if (g_installed) return;
  g_installed = true;
  ComponentRegistry::Register<RectTransform>();
  ComponentRegistry::Register<Canvas>();
  ComponentRegistry::Register<CanvasScaler>();
  ComponentRegistry::Register<CanvasGroup>();
  ComponentRegistry::Register<Image>();
  ComponentRegistry::Register<Text>();
  ComponentRegistry::Register<Button>();
  ComponentRegistry::Register<Toggle>();
  ComponentRegistry::Register<ToggleGroup>();
  ComponentRegistry::Register<Slider>();
  ComponentRegistry::Register<InputField>();
  ComponentRegistry::Register<ScrollRect>();
  ComponentRegistry::Register<RectMask2D>();
  ComponentRegistry::Register<LayoutElement>();
  ComponentRegistry::Register<HorizontalLayoutGroup>();
  ComponentRegistry::Register<VerticalLayoutGroup>();
  ComponentRegistry::Register<ContentSizeFitter>();
  ComponentRegistry::Register<EventSystem>();

  // After the input module has applied this frame's events.
  Engine::AddSystem(FramePhase::Input, 100, "ui.events", [] {
    // Handlers such as Slider's read rects, so layout must be current before events are
    // dispatched.
    Canvas::ForceUpdateCanvases();
    EventSystem* es = EventSystem::current();
    if (!es->isInert()) es->Process();
  });
  // After tweens (order 0), so the frame is drawn with settled layout.
  Engine::AddSystem(FramePhase::PostUpdate, 50, "ui.layout", [] { Canvas::ForceUpdateCanvases(); });
  // The id is kept because ShutdownUIModule needs it to remove the pass.
  g_overlay = Graphics::AddOverlayPass(0, [] { DrawCanvases(); });
  FontCache::InstallState();
}

void ShutdownUIModule() {
  if (!g_installed) return;
  Graphics::RemoveOverlayPass(g_overlay);
  FontCache::Clear();
  g_installed = false;
}

}  // namespace engine
