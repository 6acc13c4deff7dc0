// Sprite atlases: any frame table over a real picture, and any bytes as a
// picture. A table is taken whole or refused; every sprite of a taken table
// lies inside the picture.
#include <fstream>
#include <iterator>

#include "engine/render/sprite_atlas.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(atlas) {
  fuzz::QuietLogs();
  static const std::string png = [] {
    std::ifstream in(std::string(DROVIK_SOURCE_DIR) + "/assets/Sprites/Candy0.png", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::string text = fuzz::Text(data, size);
  if (auto atlas = engine::SpriteAtlas::FromMemory(text, png, "fuzz")) {
    for (auto& name : atlas->GetSpriteNames()) {
      auto sprite = atlas->GetSprite(name);
      FUZZ_CHECK(sprite != nullptr);
      engine::Rect r = sprite->rect();
      FUZZ_CHECK(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0);
      FUZZ_CHECK(r.xMax() <= float(atlas->texture()->width()) + 1e-3f);
      FUZZ_CHECK(r.yMax() <= float(atlas->texture()->height()) + 1e-3f);
    }
  }
  engine::DecodeTexture(text, "fuzz");
  return 0;
}
