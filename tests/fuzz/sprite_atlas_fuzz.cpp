// Sprite atlases: the bytes up to the first NUL are the frame table, the
// rest the picture. Either no atlas, or every frame inside the picture.
#include <cstring>

#include "engine/render/sprite_atlas.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(sprite_atlas) {
  fuzz::QuietLogs();
  const std::string all = fuzz::Text(data, size);
  const size_t nul = all.find('\0');
  const std::string table = all.substr(0, nul);
  const std::string picture = nul == std::string::npos ? std::string() : all.substr(nul + 1);
  auto atlas = engine::SpriteAtlas::FromMemory(table, picture, "fuzz");
  if (!atlas) return 0;
  const int w = atlas->texture()->width(), h = atlas->texture()->height();
  for (const std::string& name : atlas->GetSpriteNames()) {
    auto sprite = atlas->GetSprite(name);
    FUZZ_CHECK(sprite != nullptr);
    engine::Rect r = sprite->rect();
    FUZZ_CHECK(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= w && r.y + r.height <= h);
  }
  return 0;
}
