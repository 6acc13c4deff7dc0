// SpriteRenderer: draws a sprite at its object's pose, tinted by `color`.
// Simple mode draws the sprite's rect at its natural size (pixels /
// pixelsPerUnit, times the object's scale); Sliced mode stretches it to
// `size` keeping the sprite's border at natural size (9-slice).
#pragma once
#include <memory>

#include "engine/render/color_target.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

enum class SpriteDrawMode { Simple = 0, Sliced = 1 };

class SpriteRenderer : public Renderer, public ColorTarget {
  DROVIK_COMPONENT(SpriteRenderer)

  SpriteRenderer() = default;

  std::shared_ptr<Sprite> sprite;
  Color color = Color::white();
  bool flipX = false;  // mirrors about the object's origin
  bool flipY = false;
  SpriteDrawMode drawMode = SpriteDrawMode::Simple;
  Vector2 size{1, 1};  // world units before the object's scale; Sliced mode only

  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }

  // World-space box of the drawn quad (zero size at the object when there is no sprite).
  Bounds bounds() const override;
  void Render(const RenderView& view) override;

  template <class V>
  void Fields(V& v) {
    v("sprite", sprite);
    v("color", color);
    v("flipX", flipX);
    v("flipY", flipY);
    v("drawMode", drawMode);
    v("size", size);
    v("sortingLayer", sortingLayer);
    v("sortingOrder", sortingOrder);
  }
};

}  // namespace engine
