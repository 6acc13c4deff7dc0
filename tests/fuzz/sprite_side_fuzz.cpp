// Sprite side files (the JSON beside a sprite's image): any text. A sprite
// always comes out, with finite bounds and finite physics shapes.
#include <cmath>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "tests/fuzz/fuzz_target.h"

using namespace engine;

namespace {
// A single NaN or infinite component fails the whole vector.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

DROVIK_FUZZ_TARGET(sprite_side) {
  fuzz::QuietLogs();
  // Built on the first input and reused afterwards; its 64 by 32 size sets the limits the
  // rectangle is checked against below.
  static std::shared_ptr<Texture> texture = Texture::Solid(64, 32, Color{1, 1, 1, 1});
  auto sprite = Sprite::FromSideFile(texture, fuzz::Text(data, size), "Sprites/Fuzz");
  FUZZ_CHECK(sprite != nullptr);
  Bounds b = sprite->bounds();
  FUZZ_CHECK(Finite(b.center) && Finite(b.extents));
  // NaN already fails the first comparison; isfinite is needed for positive infinity, which would
  // pass it.
  FUZZ_CHECK(sprite->pixelsPerUnit() > 0 && std::isfinite(sprite->pixelsPerUnit()));
  Rect r = sprite->rect(), uv = sprite->uvRect();
  // The far edges get 0.01 of slack for float rounding: an xMax of 64.005 passes, 64.02 fails.
  FUZZ_CHECK(r.width > 0 && r.height > 0 && r.xMax() <= 64.01f && r.yMax() <= 32.01f);
  FUZZ_CHECK(std::isfinite(uv.x) && std::isfinite(uv.y) && std::isfinite(uv.width) && std::isfinite(uv.height));
  std::vector<Vector2> pts;
  for (int i = 0; i < sprite->GetPhysicsShapeCount(); ++i) {
    sprite->GetPhysicsShape(i, pts);
    for (Vector2 p : pts) FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y));
  }
  SpriteBorder br = sprite->border();
  // Opposite borders may meet but not overlap: in a rect 64 wide, 40 + 24 passes and 40 + 25
  // fails.
  FUZZ_CHECK(br.left >= 0 && br.right >= 0 && br.left + br.right <= r.width && br.bottom + br.top <= r.height);
  return 0;
}
