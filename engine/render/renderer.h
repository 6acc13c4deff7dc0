// Renderer: base of every component that draws in the world (sprites,
// meshes, particles). Cameras draw their visible renderers sorted by
// sortingLayer, then sortingOrder, then distance (farther first), then
// creation order.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Camera;

// What a renderer needs to place itself: the camera and its world → screen map.
struct RenderView {
  const Camera* camera = nullptr;
  // World position → screen pixels (bottom-left origin).
  Vector2 ToScreen(Vector3 world) const;
  // Precomputed map: screen = origin + x * axisX + y * axisY (world x, y).
  Vector2 origin, axisX, axisY;
};

class Renderer : public Component {
public:
  ~Renderer() override;

  int sortingLayer = 0;  // lower draws first
  int sortingOrder = 0;  // within a layer, lower draws first

  // World-space box of what is drawn.
  virtual Bounds bounds() const = 0;
  // Draws through Graphics; called only on a pixel-producing backend.
  virtual void Render(const RenderView& view) = 0;
  bool isVisible() const;  // active, enabled, in a running scene

  // Every enabled renderer, in creation order (camera internals).
  static const std::vector<Renderer*>& Registry();
  uint64_t creationSerial() const { return serial_; }

protected:
  Renderer();
  void OnEnable() override;
  void OnDisable() override;

private:
  uint64_t serial_ = 0;
};

}  // namespace engine
