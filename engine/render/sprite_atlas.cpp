/*
 * Cuts named sprites out of one PNG according to a JSON frame table, and teaches asset bundles to
 * load pictures and atlases. A bundled atlas takes the longest path: its handler reads the
 * picture's name from the table, fetches that entry's bytes from the same bundle and passes both
 * to FromMemory. FromMemory checks the table, decodes the picture once through DecodeTexture and
 * cuts the frames from that shared texture. The first failure drops the half-built atlas, so a
 * caller gets a complete one or null.
 */
#include "engine/render/sprite_atlas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/json_math.h"
#include "engine/core/debug.h"

namespace engine {

namespace {

// The type is tested first because get<double> throws on a string or an object; the callers want a
// plain refusal instead.
bool Finite(const nlohmann::json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

}  // namespace

std::shared_ptr<Texture> DecodeTexture(const std::string& bytes, const std::string& name) {
  // Only PNG, and its size is checked from the header before anything is
  // decoded, against the limits of every picture.
  int w = 0, h = 0;
  if (!Texture::CheckPictureHeader(bytes, name, &w, &h)) return nullptr;
  // The stream reads straight from `bytes` without copying, and IMG_LoadPNG_RW leaves it open, so
  // it is closed here once decoding has ended.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  SDL_Surface* s = rw ? IMG_LoadPNG_RW(rw) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!s) {
    Debug::LogError("RENDER: cannot decode the picture '" + name + "': " + IMG_GetError());
    return nullptr;
  }
  auto t = Texture::FromSurface(s);
  if (t) t->name = name;
  return t;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::FromMemory(const std::string& tableJson, const std::string& pngBytes,
                                                     const std::string& atlasName) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<SpriteAtlas> {
    Debug::LogError("RENDER: atlas '" + atlasName + "' refused: " + why);
    return nullptr;
  };
  nlohmann::json doc;
  try {
    doc = ParseJson(tableJson);
  } catch (const std::exception& e) {
    return fail(std::string("malformed frame table: ") + e.what());
  }
  // The order matters: `contains` guards the lookup, since operator[] on a missing key would add a
  // null entry to the document.
  if (!doc.is_object() || !doc.contains("frames") || !doc["frames"].is_array())
    return fail("the frame table has no \"frames\" list");
  auto atlas = std::make_shared<SpriteAtlas>();
  atlas->name = atlasName;
  if (doc.contains("filter")) {
    if (!doc["filter"].is_string() || (doc["filter"] != "bilinear" && doc["filter"] != "point"))
      return fail("\"filter\" is neither \"bilinear\" nor \"point\"");
    atlas->filter = doc["filter"].get<std::string>();
  }
  float ppu = 100.f;
  if (doc.contains("pixelsPerUnit")) {
    if (!Finite(doc["pixelsPerUnit"]) || doc["pixelsPerUnit"].get<double>() <= 0)
      return fail("\"pixelsPerUnit\" is not a positive number");
    ppu = doc["pixelsPerUnit"].get<float>();
  }
  // Decoding is the expensive part: only once the table reads well.
  for (auto& f : doc["frames"]) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || f["name"].get<std::string>().empty())
      return fail("a frame without a name");
    // The number must be stored as an integer, so 64.0 is refused as well as "64"; the int64_t
    // reads below rely on this.
    for (const char* k : {"x", "y", "w", "h"})
      if (!f.contains(k) || !f[k].is_number_integer())
        return fail("frame '" + f["name"].get<std::string>() + "' has no whole-number \"" + k + "\"");
  }
  auto texture = DecodeTexture(pngBytes, atlasName);
  if (!texture) return nullptr;  // already reported
  const int W = texture->width(), H = texture->height();
  for (auto& f : doc["frames"]) {
    const std::string frame = f["name"].get<std::string>();
    const int64_t x = f["x"].get<int64_t>(), y = f["y"].get<int64_t>(), w = f["w"].get<int64_t>(),
                  h = f["h"].get<int64_t>();
    const std::string where =
        "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + " x " + std::to_string(h) + ")";
    if (w <= 0 || h <= 0) return fail("frame '" + frame + "' " + where + " has no area");
    // Touching the edge is allowed: in a picture 256 pixels wide, x = 192 with w = 64 ends at 256
    // and passes, x = 193 does not.
    if (x < 0 || y < 0 || x + w > W || y + h > H)
      return fail("frame '" + frame + "' " + where + " lies outside its " + std::to_string(W) + " x " +
                  std::to_string(H) + " picture");
    // Checked before storing: the map would quietly replace the earlier sprite while order_ kept
    // the name twice, and spriteCount would no longer match.
    if (atlas->sprites_.count(frame)) return fail("frame '" + frame + "' is listed twice");
    Vector2 pivot{0.5f, 0.5f};
    if (f.contains("pivot")) {
      auto& p = f["pivot"];
      if (!p.is_array() || p.size() != 2 || !Finite(p[0]) || !Finite(p[1]))
        return fail("frame '" + frame + "' has a pivot that is not two numbers");
      pivot = {p[0].get<float>(), p[1].get<float>()};
    }
    SpriteBorder border;
    if (f.contains("border")) {
      auto& b = f["border"];
      if (!b.is_array() || b.size() != 4 || !Finite(b[0]) || !Finite(b[1]) || !Finite(b[2]) || !Finite(b[3]))
        return fail("frame '" + frame + "' has a border that is not four numbers");
      border = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
    }
    // Sprite rects count from the picture's bottom-left corner.
    Rect rect{float(x), float(H - y - h), float(w), float(h)};
    // The rect's y was flipped from the top edge to the bottom one: y = 0, h = 64 in a picture 256
    // high gives 256 - 0 - 64 = 192.
    auto sprite = Sprite::Create(texture, rect, pivot, ppu, border);
    if (!sprite) return fail("frame '" + frame + "' cannot be cut");
    sprite->name = frame;
    atlas->sprites_[frame] = sprite;
    atlas->order_.push_back(frame);
  }
  atlas->texture_ = texture;
  return atlas;
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& spriteName) const {
  auto it = sprites_.find(spriteName);
  return it == sprites_.end() ? nullptr : it->second;
}

void RegisterAtlasBundleKinds() {
  AssetBundle::RegisterKind(".png", [](const AssetBundle&, const std::string& name, const std::string& bytes) {
    auto t = DecodeTexture(bytes, name);
    return t ? BundleAsset::Of(name, t) : nullptr;
  });
  AssetBundle::RegisterKind(
      ".atlas.json",
      [](const AssetBundle& bundle, const std::string& name, const std::string& bytes) -> std::shared_ptr<BundleAsset> {
        // Stays empty when the table is malformed or names no picture; both end in the single
        // error below.
        std::string image;
        try {
          auto doc = ParseJson(bytes);
          if (doc.is_object() && doc.contains("image") && doc["image"].is_string())
            image = doc["image"].get<std::string>();
        } catch (const std::exception&) {
        }
        const std::string atlasName = AssetBundle::ShortName(name);
        size_t slash = name.find_last_of('/');
        // The folder keeps its slash: "ui/main.atlas.json" with image "main.png" gives
        // "ui/main.png", while an entry name without a slash uses the image as it is.
        const std::string imagePath = (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + image;
        const std::string* png = image.empty() ? nullptr : bundle.RawBytes(imagePath);
        if (!png) {
          Debug::LogError(
              "RENDER: atlas '" + atlasName + "' refused: its picture " +
              (image.empty() ? std::string("is not named (\"image\")") : "'" + imagePath + "' is not in the bundle"));
          return nullptr;
        }
        // FromMemory parses the table again and does the full checks; the parse above only looked
        // for the picture's name.
        auto atlas = SpriteAtlas::FromMemory(bytes, *png, atlasName);
        return atlas ? BundleAsset::Of(name, atlas) : nullptr;
      });
}

}  // namespace engine
