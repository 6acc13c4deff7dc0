// Image: a sprite (or a plain colour when it has none) stretched over its
// rect. Types: Simple, Sliced (9-slice by the sprite's border) and Filled
// (only `fillAmount` of it drawn: horizontally, vertically or radially).
#pragma once
#include <memory>

#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace engine {

class Image : public Graphic {
  DROVIK_COMPONENT(Image)

  enum class Type { Simple = 0, Sliced = 1, Filled = 3 };
  enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // fillOrigin values: Horizontal 0 left / 1 right; Vertical 0 bottom / 1 top;
  // Radial90 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right;
  // Radial180 0 bottom, 1 left, 2 top, 3 right; Radial360 0 bottom, 1 right, 2 top, 3 left.

  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;  // prefab key "imageType"
  bool preserveAspect = false;  // Simple and Filled: fit the sprite's aspect inside the rect
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool fillCenter = true;  // Sliced: draw the middle part

  float fillAmount() const { return fillAmount_; }
  // Clamped to [0, 1].
  void SetFillAmount(float f);
  // Sizes the rect to the sprite's pixel size (scaled by the canvas's
  // reference pixels per unit).
  void SetNativeSize();

  void DrawUI(const Canvas& canvas, float alpha) override;
  Vector2 PreferredSize() const override;

  // The local-space triangles this image draws (exposed for tests).
  std::vector<UIVertex> BuildMesh(float alpha = 1.f) const;

  template <class V>
  void Fields(V& v) {
    GraphicFields(v);
    v("sprite", sprite);
    v("imageType", type);  // "type" names the component in prefab files
    v("preserveAspect", preserveAspect);
    v("fillMethod", fillMethod);
    v("fillOrigin", fillOrigin);
    v("fillClockwise", fillClockwise);
    v("fillCenter", fillCenter);
    v("fillAmount", fillAmount_);
    if (v.Loading()) SetFillAmount(fillAmount_);
  }

private:
  float fillAmount_ = 1.f;
};

}  // namespace engine
