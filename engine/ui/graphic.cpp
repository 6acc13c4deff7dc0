/*
 * Turns a graphic's local-space triangles into screen-space vertices for the renderer, and tests
 * pointer positions against its rect. EffectiveColor folds the state tint into the colour and
 * scales only alpha by the passed value.
 */
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/render/graphics.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return ComponentCast<RectTransform>(transform()); }

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
  RectTransform* rt = rectTransform();
  if (!rt) return false;
  return RectTransformUtility::RectangleContainsScreenPoint(rt, screenPoint, eventCamera);
}

Color Graphic::EffectiveColor(float alpha) const {
  Color c = color * stateTint;
  c.a *= alpha;
  return c;
}

void Graphic::DrawLocal(const Canvas& canvas, const Texture* texture, const std::vector<UIVertex>& verts,
                        const std::vector<int>& indices) const {
  if (verts.empty()) return;
  const Transform* t = transform();
  std::vector<DrawVertex> out;
  out.reserve(verts.size());
  for (const UIVertex& v : verts) {
    // Local z is 0, so the mesh lies flat in the object's plane; the transform is applied before
    // the canvas maps the point to the screen.
    Vector3 w = t->TransformPoint({v.position.x, v.position.y, 0});
    out.push_back({canvas.WorldToScreen(w), v.color, v.uv});
  }
  Graphics::DrawGeometry(texture, out, indices);
}

}  // namespace engine
