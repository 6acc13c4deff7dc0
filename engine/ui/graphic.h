// Graphic: base of everything a canvas draws (images, texts). It has a
// colour, takes part in pointer hit tests when `raycastTarget` is set, and
// draws itself as triangles in its RectTransform's rect.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/color_target.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;
class Texture;

// A vertex in the graphic's local space (canvas units, origin at the pivot).
struct UIVertex {
  Vector2 position;
  Vector2 uv;  // [0, 1], v = 0 at the image's bottom
  Color color = Color::white();
};

class Graphic : public Component, public ColorTarget {
public:
  Color color = Color::white();
  bool raycastTarget = true;

  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }
  // A tint multiplied into the colour, driven by widgets (pressed and
  // disabled looks); not saved. Default white.
  Color stateTint = Color::white();

  RectTransform* rectTransform() const;
  // The nearest canvas above (or on) this object.
  Canvas* canvas() const;

  // True when `screenPoint` (pixels) falls inside the rect, seen through
  // `eventCamera` (null for overlay canvases).
  virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;
  // Draws into the current frame; `alpha` comes from canvas groups above.
  virtual void DrawUI(const Canvas& canvas, float alpha) = 0;
  // Preferred size for layout groups, in canvas units; negative: none.
  virtual Vector2 PreferredSize() const { return {-1, -1}; }

protected:
  Graphic() = default;

  template <class V>
  void GraphicFields(V& v) {
    v("color", color);
    v("raycastTarget", raycastTarget);
  }
  // Draws triangles given in local space (indices empty: three at a time).
  void DrawLocal(const Canvas& canvas, const Texture* texture, const std::vector<UIVertex>& verts,
                 const std::vector<int>& indices = {}) const;
  Color EffectiveColor(float alpha) const;
};

}  // namespace engine
