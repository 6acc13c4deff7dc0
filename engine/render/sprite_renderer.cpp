/*
 * Lays a sprite out as a small grid of positions and texture coordinates, then draws it as
 * triangles or measures its world box. BuildGrid works in the object's local units and applies
 * draw mode, border and flips, and both bounds and Render carry its points through the transform,
 * so the box matches what is drawn. Both check for a sprite first, because BuildGrid dereferences
 * it.
 */
#include "engine/render/sprite_renderer.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/render/graphics.h"

namespace engine {

namespace {

// Local-space grid lines of the drawn sprite: xs/ys in units, us/vs in uv.
struct SpriteGrid {
  // Only the first n entries of each array are filled.
  int n = 0;  // lines per axis: 2 (simple) or 4 (sliced)
  float xs[4], ys[4], us[4], vs[4];
};

SpriteGrid BuildGrid(const SpriteRenderer& r) {
  SpriteGrid g;
  const Sprite& s = *r.sprite;
  Rect uv = s.uvRect();
  Bounds b = s.bounds();
  float ppu = s.pixelsPerUnit();
  if (r.drawMode == SpriteDrawMode::Simple || s.border().IsZero()) {
    g.n = 2;
    float x0 = b.center.x - b.extents.x, x1 = b.center.x + b.extents.x;
    float y0 = b.center.y - b.extents.y, y1 = b.center.y + b.extents.y;
    // Sliced without a border stretches the whole picture to size, placed by the pivot: width 3
    // with a centred pivot runs from -1.5 to 1.5.
    if (r.drawMode == SpriteDrawMode::Sliced) {
      Vector2 np = s.normalizedPivot();
      x0 = -np.x * r.size.x, x1 = x0 + r.size.x;
      y0 = -np.y * r.size.y, y1 = y0 + r.size.y;
    }
    g.xs[0] = x0, g.xs[1] = x1, g.ys[0] = y0, g.ys[1] = y1;
    g.us[0] = uv.xMin(), g.us[1] = uv.xMax(), g.vs[0] = uv.yMin(), g.vs[1] = uv.yMax();
  } else {
    g.n = 4;
    SpriteBorder bd = s.border();
    Vector2 np = s.normalizedPivot();
    float x0 = -np.x * r.size.x, y0 = -np.y * r.size.y;
    float l = bd.left / ppu, rr = bd.right / ppu, bt = bd.bottom / ppu, t = bd.top / ppu;
    // A target smaller than its borders squeezes the borders, never inverts them.
    float kx = (l + rr) > r.size.x && (l + rr) > 0 ? r.size.x / (l + rr) : 1.f;
    // With borders of 0.2 + 0.2 and a size of 0.2 the factor is 0.5: each border shrinks to 0.1
    // and the middle strip has no width. The test for a positive sum avoids dividing by zero.
    float ky = (bt + t) > r.size.y && (bt + t) > 0 ? r.size.y / (bt + t) : 1.f;
    g.xs[0] = x0, g.xs[1] = x0 + l * kx, g.xs[2] = x0 + r.size.x - rr * kx, g.xs[3] = x0 + r.size.x;
    g.ys[0] = y0, g.ys[1] = y0 + bt * ky, g.ys[2] = y0 + r.size.y - t * ky, g.ys[3] = y0 + r.size.y;
    float tw = float(s.texture()->width()), th = float(s.texture()->height());
    Rect px = s.rect();
    // Texture lines use the full border even when the positions are squeezed, so the border art
    // shrinks instead of being cropped.
    g.us[0] = uv.xMin(), g.us[1] = (px.x + bd.left) / tw, g.us[2] = (px.xMax() - bd.right) / tw, g.us[3] = uv.xMax();
    g.vs[0] = uv.yMin(), g.vs[1] = (px.y + bd.bottom) / th, g.vs[2] = (px.yMax() - bd.top) / th, g.vs[3] = uv.yMax();
  }
  // Only positions change sign; each line keeps its texture coordinate, which is what mirrors the
  // picture.
  if (r.flipX)
    for (int i = 0; i < g.n; ++i) g.xs[i] = -g.xs[i];
  if (r.flipY)
    for (int i = 0; i < g.n; ++i) g.ys[i] = -g.ys[i];
  return g;
}

}  // namespace

Bounds SpriteRenderer::bounds() const {
  Transform* t = transform();
  Vector3 p = t->position();
  if (!sprite) return Bounds{p, {}};
  SpriteGrid g = BuildGrid(*this);
  Vector3 lo{1e30f, 1e30f, p.z}, hi{-1e30f, -1e30f, p.z};
  // The outer lines are enough for the box. All four corners are transformed because rotation can
  // make any of them the extreme one.
  for (int i : {0, g.n - 1})
    for (int j : {0, g.n - 1}) {
      Vector3 w = t->TransformPoint({g.xs[i], g.ys[j], 0});
      lo.x = std::min(lo.x, w.x), lo.y = std::min(lo.y, w.y);
      hi.x = std::max(hi.x, w.x), hi.y = std::max(hi.y, w.y);
    }
  return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void SpriteRenderer::Render(const RenderView& view) {
  if (!sprite || !sprite->texture() || color.a <= 0) return;
  SpriteGrid g = BuildGrid(*this);
  Transform* t = transform();
  std::vector<DrawVertex> v;
  v.reserve(size_t(g.n * g.n));
  // Vertices go row by row, so line i of row j has index j * n + i, which the triangles below rely
  // on.
  for (int j = 0; j < g.n; ++j)
    for (int i = 0; i < g.n; ++i) {
      Vector3 w = t->TransformPoint({g.xs[i], g.ys[j], 0});
      v.push_back({view.ToScreen(w), color, {g.us[i], g.vs[j]}});
    }
  std::vector<int> idx;
  for (int j = 0; j + 1 < g.n; ++j)
    for (int i = 0; i + 1 < g.n; ++i) {
      // With n = 4 the first cell has corners 0, 1, 4, 5 and gives triangles 0, 1, 5 and 0, 5, 4.
      // A sliced grid has nine cells, a simple one a single cell.
      int a = j * g.n + i, b = a + 1, c = a + g.n, d = c + 1;
      idx.insert(idx.end(), {a, b, d, a, d, c});
    }
  Graphics::DrawGeometry(sprite->texture().get(), v, idx);
}

}  // namespace engine
