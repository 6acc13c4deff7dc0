// Sprite: a region of a texture placed in the world: pixels per unit, a
// pivot, a 9-slice border and optional physics-shape outlines. Sprites are
// shared (std::shared_ptr) and immutable once loaded.
//
// Files: assets/Sprites/<Name>.png and an optional assets/Sprites/<Name>.json
//   {"pixelsPerUnit": 100, "pivot": [0.5, 0.5], "border": [l, b, r, t],
//    "physicsShape": [[[x, y], ...], ...]}
// where the pivot is normalised to the rect, the border is in pixels and the
// physics-shape points are in pixels relative to the pivot, y up.
// Resources::Load<Sprite>("Sprites/Candy3") loads one; a prefab field of type
// std::shared_ptr<Sprite> is written as that resource path.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

// 9-slice border, in pixels from each edge of the sprite's rect.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
  bool operator==(const SpriteBorder&) const = default;
};

class Sprite {
public:
  // `rect` in texture pixels measured from the texture's bottom-left corner;
  // `normalizedPivot` in [0, 1] of the rect (0.5, 0.5 = centre). Returns null
  // with a "RENDER:" error when the texture is null, the rect leaves the
  // texture or a value is not finite, pixelsPerUnit is below
  // kMinPixelsPerUnit or the bounds it gives are not finite.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 normalizedPivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100.f, SpriteBorder border = {});
  // Loads a PNG (and the JSON beside it) from a file path; `resourceName`
  // names the sprite in messages. Null with a "RENDER:" error when the image
  // is missing; a malformed JSON side file is reported and its values ignored.
  static std::shared_ptr<Sprite> LoadFiles(const std::string& pngPath, const std::string& jsonPath,
                                           const std::string& resourceName);
  // The side file's part of LoadFiles: the sprite of `texture` with the JSON
  // text `sideText` ("" for none) applied; bad values are reported and skipped.
  static std::shared_ptr<Sprite> FromSideFile(std::shared_ptr<Texture> texture, const std::string& sideText,
                                              const std::string& resourceName);
  // Smallest pixelsPerUnit taken: below it the bounds of a large image leave the float range.
  static constexpr float kMinPixelsPerUnit = 1e-3f;
  // Through Resources (and its cache): "Sprites/Candy3".
  static std::shared_ptr<Sprite> Load(const std::string& resourcePath);

  std::string name;
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // Texture pixels, from the texture's bottom-left corner.
  Rect rect() const { return rect_; }
  // Pivot in pixels from the rect's bottom-left corner.
  Vector2 pivot() const { return pivotPixels_; }
  Vector2 normalizedPivot() const;
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  SpriteBorder border() const { return border_; }
  // In the sprite's own units, relative to the pivot: centre (0, 0) for a
  // centred pivot, extents half the rect's size / pixelsPerUnit; z = 0.
  Bounds bounds() const;
  // Texture coordinates of the rect, in [0, 1], v = 0 at the texture's bottom.
  Rect uvRect() const;

  // Physics-shape outlines, in units relative to the pivot.
  int GetPhysicsShapeCount() const { return int(physicsShapes_.size()); }
  // Fills `points` with outline i and returns its point count; 0 (points
  // emptied) for an index out of range.
  int GetPhysicsShapePointCount(int i) const;
  int GetPhysicsShape(int i, std::vector<Vector2>& points) const;
  // Replaces the outlines; points in pixels relative to the pivot.
  void SetPhysicsShapesPixels(const std::vector<std::vector<Vector2>>& pixelOutlines);

private:
  Sprite() = default;
  std::shared_ptr<Texture> texture_;
  Rect rect_;
  Vector2 pivotPixels_;
  float pixelsPerUnit_ = 100.f;
  SpriteBorder border_;
  std::vector<std::vector<Vector2>> physicsShapes_;  // units
};

// Registers the Sprite loader with Resources (done by the render module).
void RegisterSpriteLoader();

// Prefab and scene fields: "sprite": "Sprites/Candy3" (null or "" for none).
// A sprite that fails to load is logged and leaves the field empty; the
// rest of the template still loads.
template <>
struct FieldCodec<std::shared_ptr<Sprite>> {
  static void Read(const FieldSource& src, std::shared_ptr<Sprite>& v, LoadContext& ctx, const std::string& path);
};

}  // namespace engine
