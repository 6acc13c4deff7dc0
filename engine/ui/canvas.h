// Canvas: the root of a UI tree. Its render mode says where the tree lives:
//   ScreenSpaceOverlay  drawn over everything; one canvas unit is one screen
//                       pixel before scaling, world position = screen pixels
//   ScreenSpaceCamera   a plane `planeDistance` world units in front of
//                       `worldCamera`, sized to cover its view (overlay
//                       behaviour when no camera is set)
//   WorldSpace          placed like any object; seen through `worldCamera`
//                       (or the main camera)
// For the two screen-space modes the canvas drives its own RectTransform:
// size = screen / scaleFactor, scale = scaleFactor (times world units per
// pixel with a camera), centred on the screen. Canvases draw after the world
// cameras, lower sortingOrder first, then in hierarchy order; inside a canvas
// later siblings draw over earlier ones.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"

namespace engine {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas final : public Component {
  DROVIK_COMPONENT(Canvas)

  Canvas() = default;
  ~Canvas() override;

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;
  float planeDistance = 100.f;           // world units in front of the camera (ScreenSpaceCamera)
  int sortingOrder = 0;                  // lower draws first and receives the pointer last
  float referencePixelsPerUnit = 100.f;  // sprite pixels per canvas unit at scale 1

  // Canvas units per screen pixel divisor, set by a CanvasScaler (default 1).
  float scaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float f);

  RectTransform* rectTransform() const;
  // The outermost canvas above (or this one).
  Canvas* rootCanvas() const;
  bool isRootCanvas() const;
  // Pixels this canvas covers: the screen, or the camera's viewport.
  Rect pixelRect() const;
  // The camera that turns screen points into this canvas's space; null for
  // overlay canvases (and camera canvases without a camera).
  Camera* GetEventCamera() const;
  // World point → screen pixels for drawing and hit testing.
  Vector2 WorldToScreen(Vector3 world) const;

  // Re-fits every screen-space canvas to the screen (scalers first) and runs
  // pending layout. Done every frame before input and before drawing; call
  // it after changing the screen size to see the result at once.
  static void ForceUpdateCanvases();
  // Enabled root canvases on active objects, in drawing order (bottom first).
  static std::vector<Canvas*> SortedRootCanvases();

  template <class V>
  void Fields(V& v) {
    v("renderMode", renderMode);
    v("worldCamera", worldCamera);
    v("planeDistance", planeDistance);
    v("sortingOrder", sortingOrder);
    v("referencePixelsPerUnit", referencePixelsPerUnit);
  }

  // Fits the root rect to the screen now (screen-space modes).
  void UpdateRootRect();

protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

private:
  float scaleFactor_ = 1.f;
  uint64_t layoutSignature_ = 0;  // rect tree when its layout last ran
};

}  // namespace engine
