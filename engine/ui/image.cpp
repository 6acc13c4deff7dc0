/*
 * Builds the triangles for a sprite or plain colour and passes them to Graphic::DrawLocal.
 * BuildMesh starts from the RectTransform's rect, may shrink it to the sprite's aspect, then takes
 * one of three paths: a nine-part grid, a plain or cropped quad, or a radial fan. Positions stay
 * in local units while texture coordinates are derived separately, so a partial fill reveals part
 * of the sprite instead of squeezing it. The mesh is rebuilt on each DrawUI call.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/render/graphics.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
// A quad as two triangles.
void Quad(std::vector<UIVertex>& out, Rect pos, Rect uv, Color c) {
  UIVertex bl{{pos.xMin(), pos.yMin()}, {uv.xMin(), uv.yMin()}, c};
  UIVertex tl{{pos.xMin(), pos.yMax()}, {uv.xMin(), uv.yMax()}, c};
  UIVertex tr{{pos.xMax(), pos.yMax()}, {uv.xMax(), uv.yMax()}, c};
  UIVertex br{{pos.xMax(), pos.yMin()}, {uv.xMax(), uv.yMin()}, c};
  out.insert(out.end(), {bl, tl, tr, bl, tr, br});
}

// Point on the boundary of `r` in direction `angle` (radians) from `c` inside it.
Vector2 RayToRect(Vector2 c, float angle, Rect r) {
  float dx = std::cos(angle), dy = std::sin(angle);
  float t = 1e30f;
  // Takes the nearest edge that the ray faces. The small thresholds skip edges almost parallel to
  // it: cos(PI / 2) in floats is tiny but not 0, and from a corner on the left edge it would
  // otherwise cut the ray to length 0.
  if (dx > 1e-7f) t = std::min(t, (r.xMax() - c.x) / dx);
  if (dx < -1e-7f) t = std::min(t, (r.xMin() - c.x) / dx);
  if (dy > 1e-7f) t = std::min(t, (r.yMax() - c.y) / dy);
  if (dy < -1e-7f) t = std::min(t, (r.yMin() - c.y) / dy);
  if (t > 1e29f) t = 0;
  return {c.x + dx * t, c.y + dy * t};
}

Vector2 MapUV(Vector2 p, Rect pos, Rect uv) {
  float u = pos.width != 0 ? (p.x - pos.x) / pos.width : 0;
  float v = pos.height != 0 ? (p.y - pos.y) / pos.height : 0;
  return {uv.x + u * uv.width, uv.y + v * uv.height};
}
}  // namespace

void Image::SetFillAmount(float f) {
  // NaN would pass through std::clamp unchanged, so non-finite input keeps the previous amount.
  if (!std::isfinite(f)) return;
  fillAmount_ = std::clamp(f, 0.f, 1.f);
}

Vector2 Image::PreferredSize() const {
  if (!sprite) return {0, 0};
  Canvas* c = canvas();
  float ref = c ? c->referencePixelsPerUnit : 100.f;
  float ppu = sprite->pixelsPerUnit() > 0 ? sprite->pixelsPerUnit() : 100.f;
  // Converts sprite pixels to canvas units: with a reference of 100 and a sprite at 50 pixels per
  // unit, k is 2 and 200 pixels become 400 units.
  float k = ref / ppu;
  return {sprite->rect().width * k, sprite->rect().height * k};
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !sprite) return;
  Vector2 s = PreferredSize();
  // Bringing both anchors to one point makes the size delta the full size, not a difference from
  // the anchor span.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta(s);
}

std::vector<UIVertex> Image::BuildMesh(float alpha) const {
  std::vector<UIVertex> out;
  RectTransform* rt = rectTransform();
  if (!rt) return out;
  Rect r = rt->rect();
  Color c = EffectiveColor(alpha);
  Rect uv = sprite ? sprite->uvRect() : Rect{0, 0, 1, 1};

  if (preserveAspect && sprite && type != Type::Sliced && sprite->rect().height > 0 && r.height > 0) {
    float sa = sprite->rect().width / sprite->rect().height, ra = r.width / r.height;
    // The spare space is split by the pivot, so the pivot point stays where it was. A square
    // sprite in a 200 x 100 rect with pivot 0.5 becomes 100 wide and moves 50 to the right.
    Vector2 p = rt->pivot();
    if (sa > ra) {
      float h = r.width / sa;
      r.y += (r.height - h) * p.y;
      r.height = h;
    } else {
      float w = r.height * sa;
      r.x += (r.width - w) * p.x;
      r.width = w;
    }
  }

  // A Sliced image whose sprite has no border skips this and is drawn as the plain quad below.
  if (type == Type::Sliced && sprite && !sprite->border().IsZero()) {
    SpriteBorder b = sprite->border();
    Canvas* cv = canvas();
    float k = (cv ? cv->referencePixelsPerUnit : 100.f) / (sprite->pixelsPerUnit() > 0 ? sprite->pixelsPerUnit() : 100.f);
    float l = b.left * k, rr = b.right * k, bo = b.bottom * k, t = b.top * k;
    // Shrink the borders evenly when the rect is smaller than they are.
    if (l + rr > r.width && l + rr > 0) { float s = r.width / (l + rr); l *= s; rr *= s; }
    if (bo + t > r.height && bo + t > 0) { float s = r.height / (bo + t); bo *= s; t *= s; }
    Rect sr = sprite->rect();
    float tw = float(sprite->texture()->width()), th = float(sprite->texture()->height());
    float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rr, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + bo, r.yMax() - t, r.yMax()};
    // Texture cuts use the unscaled pixel borders, while xs and ys use the scaled and possibly
    // shrunk ones, so small corners still show their whole artwork.
    float us[4] = {sr.x / tw, (sr.x + b.left) / tw, (sr.xMax() - b.right) / tw, sr.xMax() / tw};
    float vs[4] = {sr.y / th, (sr.y + b.bottom) / th, (sr.yMax() - b.top) / th, sr.yMax() / th};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if (i == 1 && j == 1 && !fillCenter) continue;
        Quad(out, {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
             {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, c);
      }
    return out;
  }

  if (type != Type::Filled || fillAmount_ >= 1.f) {
    Quad(out, r, uv, c);
    return out;
  }
  if (fillAmount_ <= 0.f) return out;

  float f = fillAmount_;
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      Rect p = r;
      p.width = r.width * f;
      if (fillOrigin == 1) p.x = r.xMax() - p.width;
      // The texture start follows the cropped rect: 0.25 filled from the right starts three
      // quarters of the way across the sprite's uv range.
      Quad(out, p, {MapUV(p.min(), r, uv).x, uv.y, uv.width * f, uv.height}, c);
      return out;
    }
    case FillMethod::Vertical: {
      Rect p = r;
      p.height = r.height * f;
      if (fillOrigin == 1) p.y = r.yMax() - p.height;
      Quad(out, p, {uv.x, MapUV(p.min(), r, uv).y, uv.width, uv.height * f}, c);
      return out;
    }
    default: break;
  }

  // Radial fills: a fan of thin triangles from the centre of the sweep. The
  // swept range is [lo, lo + sweep] (radians, counter-clockwise); clockwise
  // fills start at its upper end.
  const float PI = Mathf::PI;
  Vector2 centre;
  float lo = 0, sweep = 0;
  // Wraps out-of-range origins, negative ones included: 5 becomes 1 and -1 becomes 3.
  int o = ((fillOrigin % 4) + 4) % 4;
  if (fillMethod == FillMethod::Radial360) {
    centre = r.center();
    const float starts[4] = {-PI / 2, 0, PI / 2, PI};  // bottom, right, top, left
    sweep = 2 * PI;
    // Moves the range back a full turn for clockwise fills, so that lo + sweep lands on the chosen
    // origin again.
    lo = fillClockwise ? starts[o] - sweep : starts[o];
  } else if (fillMethod == FillMethod::Radial180) {
    const Vector2 centres[4] = {{r.center().x, r.yMin()}, {r.xMin(), r.center().y}, {r.center().x, r.yMax()},
                                {r.xMax(), r.center().y}};
    const float los[4] = {0, -PI / 2, PI, PI / 2};
    centre = centres[o];
    lo = los[o];
    sweep = PI;
  } else {
    const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    // These angles open from the corner into the rect: top-left, for example, sweeps from -PI / 2
    // (down) to 0 (right).
    const float los[4] = {0, -PI / 2, PI, PI / 2};
    centre = corners[o];
    lo = los[o];
    sweep = PI / 2;
  }
  float start = fillClockwise ? lo + sweep : lo;
  float dir = fillClockwise ? -1.f : 1.f;
  // Keeps the angular step similar across methods: a half-filled Radial90 gets 8 segments, a
  // half-filled Radial360 gets 32.
  int segments = std::max(2, int(std::ceil(64 * f * sweep / (2 * PI))));
  float total = sweep * f;
  for (int i = 0; i < segments; ++i) {
    float a0 = start + dir * total * float(i) / segments;
    float a1 = start + dir * total * float(i + 1) / segments;
    Vector2 p0 = RayToRect(centre, a0, r), p1 = RayToRect(centre, a1, r);
    out.push_back({centre, MapUV(centre, r, uv), c});
    out.push_back({p0, MapUV(p0, r, uv), c});
    out.push_back({p1, MapUV(p1, r, uv), c});
  }
  return out;
}

void Image::DrawUI(const Canvas& canvas, float alpha) {
  std::vector<UIVertex> mesh = BuildMesh(alpha);
  const Texture* tex = sprite && sprite->texture() ? sprite->texture().get() : Texture::White().get();
  DrawLocal(canvas, tex, mesh);
}

}  // namespace engine
