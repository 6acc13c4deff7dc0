/*
 * Turns a sprite-textured triangle mesh into a single draw call. The grid builder fills the public
 * arrays, which other code may then rewrite freely, so drawing checks them again each time before
 * mapping the vertices through the object's transform and the view to screen pixels. The bounds
 * are worked out from the same arrays on each call, so they follow edits without any cache to
 * refresh.
 */
#include "engine/render/mesh_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/graphics.h"

namespace engine {

void MeshRenderer::BuildGrid(int columns, int rows) {
  // At least one cell each way, since the loops below divide by both counts.
  columns = std::max(1, columns);
  rows = std::max(1, rows);
  vertices.clear();
  uv.clear();
  colors.clear();
  triangles.clear();
  Bounds b = sprite ? sprite->bounds() : Bounds{{0, 0, 0}, {0.5f, 0.5f, 0}};
  Rect uvr = sprite ? sprite->uvRect() : Rect{0, 0, 1, 1};
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i) {
      float fx = float(i) / columns, fy = float(j) / rows;
      vertices.push_back({b.center.x - b.extents.x + fx * 2 * b.extents.x, b.center.y - b.extents.y + fy * 2 * b.extents.y, 0});
      uv.push_back({uvr.x + fx * uvr.width, uvr.y + fy * uvr.height});
    }
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      // Corners a and bb lie on the lower row, c and d above them. With 2 columns and 1 row, the
      // cell i = 1 gives a = 1, bb = 2, c = 4, d = 5, so the triangles are 1-2-5 and 1-5-4,
      // sharing a diagonal and winding the same way.
      int a = j * (columns + 1) + i, bb = a + 1, c = a + columns + 1, d = c + 1;
      triangles.insert(triangles.end(), {a, bb, d, a, d, c});
    }
}

bool MeshRenderer::Validate() const {
  const char* why = nullptr;
  // Render reads uv and colors by vertex index, so the sizes must match before anything is drawn.
  if (uv.size() != vertices.size()) why = "uv count differs from the vertex count";
  else if (!colors.empty() && colors.size() != vertices.size()) why = "colour count differs from the vertex count";
  else if (triangles.size() % 3 != 0) why = "triangle indices are not a multiple of three";
  if (!why)
    for (int i : triangles)
      if (i < 0 || size_t(i) >= vertices.size()) { why = "a triangle index is out of range"; break; }
  if (!why)
    for (auto& p : vertices)
      if (!p.IsFinite()) { why = "a vertex is not finite"; break; }
  if (!why) {
    // A valid mesh rearms the warning, so one that breaks again later is reported again, but not
    // on every frame in between.
    warned_ = false;
    return true;
  }
  if (!warned_)
    Debug::LogWarning(std::string("RENDER: mesh of '") + (gameObject() ? gameObject()->name : "?") + "' not drawn: " + why,
                      this);
  warned_ = true;
  return false;
}

Bounds MeshRenderer::bounds() const {
  Transform* t = transform();
  // Without vertices the starting lo and hi would stay inverted and give negative extents.
  if (vertices.empty()) return Bounds{t->position(), {}};
  Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (auto& p : vertices) {
    Vector3 w = t->TransformPoint(p);
    lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
    hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
  }
  return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void MeshRenderer::Render(const RenderView& view) {
  if (vertices.empty() || triangles.empty() || !Validate()) return;
  Transform* t = transform();
  std::vector<DrawVertex> v(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    v[i].position = view.ToScreen(t->TransformPoint(vertices[i]));
    v[i].color = colors.empty() ? color : colors[i] * color;
    v[i].uv = uv[i];
  }
  const Texture* tex = sprite && sprite->texture() ? sprite->texture().get() : nullptr;
  Graphics::DrawGeometry(tex, v, triangles);
}

}  // namespace engine
