// SpriteAtlas: many sprites cut from one picture. The picture is a PNG; a
// JSON frame table beside it names each sprite's rect:
//
//   { "image": "atlasmain_bilinear.png", "filter": "bilinear", "pixelsPerUnit": 100,
//     "frames": [ { "name": "icon_coin", "x": 0, "y": 0, "w": 64, "h": 64,
//                   "pivot": [0.5, 0.5], "border": [0, 0, 0, 0] }, ... ] }
//
// x, y are pixels from the picture's top-left corner (as packers write
// them), w, h the size; pivot (default centre) and border (left, bottom,
// right, top pixels; default none) as for single sprites. "filter" is
// "bilinear" (default) or "point". A table that does not fit its picture
// (a frame outside it, a name given twice or empty, a size that is not
// positive) is refused as a whole with one "RENDER:" error.
//
// In an asset bundle the table's entry ends in ".atlas.json" and "image" is
// relative to the table's folder; bundle.LoadAsset<SpriteAtlas>("atlasmain_bilinear").
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/sprite.h"

namespace engine {

class SpriteAtlas {
public:
  std::string name;
  std::string filter = "bilinear";

  // Null with one "RENDER:" error naming `atlasName` when the table or the
  // picture cannot be read or do not fit each other.
  static std::shared_ptr<SpriteAtlas> FromMemory(const std::string& tableJson, const std::string& pngBytes,
                                                 const std::string& atlasName);

  // The sprite of that name, or null.
  std::shared_ptr<Sprite> GetSprite(const std::string& spriteName) const;
  int spriteCount() const { return int(order_.size()); }
  // Sprite names in table order.
  const std::vector<std::string>& GetSpriteNames() const { return order_; }
  const std::shared_ptr<Texture>& texture() const { return texture_; }

private:
  std::shared_ptr<Texture> texture_;
  std::vector<std::string> order_;
  std::map<std::string, std::shared_ptr<Sprite>> sprites_;
};

// A PNG decoded from memory; null with a "RENDER:" error naming `name` when
// the bytes are not a PNG, or its header states more than 8192 pixels a
// side or 4096 x 4096 pixels in all (checked before decoding).
std::shared_ptr<Texture> DecodeTexture(const std::string& bytes, const std::string& name);

// Registers ".png" (Texture) and ".atlas.json" (SpriteAtlas) with
// AssetBundle (done by the render module).
void RegisterAtlasBundleKinds();

}  // namespace engine
