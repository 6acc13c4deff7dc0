// MeshRenderer: a textured triangle mesh in the object's local units, drawn
// with per-vertex colours. Soft pieces rewrite `vertices` every frame to bend
// their sprite with their joints; the texture is the sprite's texture and
// `uv` are texture coordinates in [0, 1] (v = 0 at the bottom).
#pragma once
#include <memory>
#include <vector>

#include "engine/render/color_target.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

class MeshRenderer final : public Renderer, public ColorTarget {
  DROVIK_COMPONENT(MeshRenderer)

  MeshRenderer() = default;

  std::shared_ptr<Sprite> sprite;  // texture source; none: vertex colours only
  Color color = Color::white();    // multiplies every vertex colour
  std::vector<Vector3> vertices;   // local units
  std::vector<Vector2> uv;         // one per vertex
  std::vector<Color> colors;       // one per vertex, or empty for white
  std::vector<int> triangles;      // three vertex indices a triangle

  // A quad grid over the sprite's rect: (columns + 1) × (rows + 1) vertices
  // in the sprite's units (relative to its pivot), uvs over the sprite's
  // region, row-major from the bottom-left. Replaces the mesh.
  void BuildGrid(int columns, int rows);
  // Checks the mesh: sizes match, indices in range, values finite. Logs one
  // "RENDER:" warning naming the object when not, and the mesh is not drawn.
  bool Validate() const;

  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }

  Bounds bounds() const override;
  void Render(const RenderView& view) override;

  template <class V>
  void Fields(V& v) {
    v("sprite", sprite);
    v("color", color);
    v("vertices", vertices);
    v("uv", uv);
    v("colors", colors);
    v("triangles", triangles);
    v("sortingLayer", sortingLayer);
    v("sortingOrder", sortingOrder);
  }

private:
  mutable bool warned_ = false;
};

}  // namespace engine
