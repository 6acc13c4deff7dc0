// Camera: an orthographic view of the world. It looks down +z from its
// position (so a camera at z = -10 sees objects at z = 0 at depth 10), with
// `orthographicSize` world units from the centre to the top of its view and
// the width following the screen's aspect. Cameras draw in `depth` order.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

enum class CameraClearFlags { SolidColor = 0, Depth = 1, Nothing = 2 };

class Camera : public Component {
  DROVIK_COMPONENT(Camera)

  Camera();
  ~Camera() override;

  bool orthographic = true;                     // only orthographic views are drawn
  float orthographicSize = 5.f;                 // world units, half the view's height
  float depth = 0.f;                            // lower draws first
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  int cullingMask = -1;                         // bit n set: draws objects of layer n
  Rect rect{0, 0, 1, 1};                        // viewport, normalised to the screen
  float nearClipPlane = 0.3f;                   // world units along the view
  float farClipPlane = 1000.f;

  // Viewport size in pixels and its width / height.
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  Rect pixelRect() const;

  // Screen point: x, y in pixels (bottom-left origin), z = distance along the
  // view from the camera's plane, in world units. Non-finite input gives
  // (NaN, NaN, NaN) with a "RENDER:" warning rather than a misleading point.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // Viewport point: x, y in [0, 1] across the camera's rect, z as above.
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  // World-space half sizes of the view (x: half width, y: orthographicSize).
  Vector2 HalfExtents() const;

  // The first enabled camera tagged "MainCamera", else the first enabled camera; null if none.
  static Camera* main();
  // Enabled cameras on active objects of running scenes, in creation order.
  static std::vector<Camera*> allCameras();
  static int allCamerasCount() { return int(allCameras().size()); }

  template <class V>
  void Fields(V& v) {
    v("orthographic", orthographic);
    v("orthographicSize", orthographicSize);
    v("depth", depth);
    v("backgroundColor", backgroundColor);
    v("clearFlags", clearFlags);
    v("cullingMask", cullingMask);
    v("rect", rect);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
  }

  // Every enabled camera, in creation order (renderer internals).
  static const std::vector<Camera*>& Registry();

protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
