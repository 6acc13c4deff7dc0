/*
 * Builds sprites from a texture plus optional JSON settings, and reads sprite references out of
 * prefab and scene fields. A resource path goes through the registered loader to LoadFiles, which
 * reads the image and the side text, then to FromSideFile, which parses the text, settles
 * fallbacks and calls Create. Create is the gate that checks the numbers, so the getters can
 * divide by the rect size and pixelsPerUnit without failing. Bad settings cost only themselves,
 * while a missing image yields no sprite. Physics outlines are converted to units last, once the
 * final pixelsPerUnit is known.
 */
#include "engine/render/sprite.h"

#include "engine/assets/field_loader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"

namespace engine {

namespace {

bool Finite(float v) { return std::isfinite(v); }

// Demands exactly n finite numbers. On failure some of out may already be written, so callers use
// the array only after a true result.
bool ReadNumbers(const nlohmann::json& j, size_t n, float* out) {
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!JsonToFloat(j[i], out[i]) || !Finite(out[i])) return false;
  return true;
}

// Reads the side file's values over the defaults; each bad value is reported and skipped.
struct SpriteMeta {
  float ppu = 100.f;
  Vector2 pivot{0.5f, 0.5f};
  SpriteBorder border;
  // Tells a rect given in the file from none at all; without it the whole image is used.
  bool hasRect = false;
  Rect rect;
  std::vector<std::vector<Vector2>> shapes;
};

// Each key is handled on its own: a missing key keeps the default silently, a bad one keeps it
// with a warning, and reading goes on.
void ReadMeta(const nlohmann::json& j, const std::string& name, SpriteMeta& m) {
  auto bad = [&](const std::string& what) { Debug::LogWarning("RENDER: sprite '" + name + "': " + what + " ignored"); };
  if (!j.is_object()) {
    bad("side file that is not a JSON object");
    return;
  }
  if (auto it = j.find("pixelsPerUnit"); it != j.end()) {
    float ppu = 0;
    if (JsonToFloat(*it, ppu) && Finite(ppu) && ppu >= Sprite::kMinPixelsPerUnit) m.ppu = ppu;
    else bad("pixelsPerUnit that is not a number of at least " + std::to_string(Sprite::kMinPixelsPerUnit));
  }
  if (auto it = j.find("pivot"); it != j.end()) {
    float p[2];
    if (ReadNumbers(*it, 2, p)) m.pivot = {p[0], p[1]};
    else bad("pivot that is not [x, y]");
  }
  if (auto it = j.find("border"); it != j.end()) {
    float b[4];
    if (ReadNumbers(*it, 4, b) && b[0] >= 0 && b[1] >= 0 && b[2] >= 0 && b[3] >= 0) m.border = {b[0], b[1], b[2], b[3]};
    else bad("border that is not [left, bottom, right, top] of non-negative pixels");
  }
  if (auto it = j.find("rect"); it != j.end()) {
    float r[4];
    if (ReadNumbers(*it, 4, r) && r[2] > 0 && r[3] > 0) {
      m.hasRect = true;
      m.rect = {r[0], r[1], r[2], r[3]};
    } else {
      bad("rect that is not [x, y, width, height]");
    }
  }
  if (auto it = j.find("physicsShape"); it != j.end()) {
    if (!it->is_array()) {
      bad("physicsShape that is not a list of outlines");
      return;
    }
    // One bad point drops its whole outline, but the others stay. If outline 1 of 0, 1, 2 is bad,
    // outline 2 of the file becomes shape 1 of the sprite; the warning gives the file's number. An
    // empty outline is kept with no points.
    for (size_t s = 0; s < it->size(); ++s) {
      const auto& outline = (*it)[s];
      std::vector<Vector2> pts;
      bool ok = outline.is_array();
      for (size_t i = 0; ok && i < outline.size(); ++i) {
        float p[2];
        ok = ReadNumbers(outline[i], 2, p);
        if (ok) pts.push_back({p[0], p[1]});
      }
      if (ok) m.shapes.push_back(std::move(pts));
      else bad("physicsShape outline " + std::to_string(s) + " (points must be finite [x, y])");
    }
  }
}

}  // namespace

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float ppu,
                                       SpriteBorder border) {
  if (!texture || !texture->IsValid()) {
    Debug::LogError("RENDER: a sprite needs a texture");
    return nullptr;
  }
  bool finite = Finite(rect.x) && Finite(rect.y) && Finite(rect.width) && Finite(rect.height) && Finite(pivot.x) &&
                Finite(pivot.y) && Finite(ppu) && Finite(border.left) && Finite(border.bottom) &&
                Finite(border.right) && Finite(border.top);
  // Everything derived from the values (pivot in pixels, bounds in units) must be finite too.
  finite = finite && ppu >= kMinPixelsPerUnit && Finite(pivot.x * rect.width) && Finite(pivot.y * rect.height) &&
           Finite((rect.width / 2 - pivot.x * rect.width) / ppu) && Finite((rect.height / 2 - pivot.y * rect.height) / ppu) &&
           Finite(rect.width / ppu) && Finite(rect.height / ppu);
  // The 1e-3 pixel of slack lets a fractional rect touch the far edge despite float rounding; the
  // near edges get none.
  if (!finite || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
      rect.xMax() > texture->width() + 1e-3f || rect.yMax() > texture->height() + 1e-3f) {
    Debug::LogError("RENDER: refused a sprite of '" + texture->name + "': its rect, pivot or pixelsPerUnit is out of range");
    return nullptr;
  }
  // The constructor is private, so std::make_shared cannot reach it.
  std::shared_ptr<Sprite> s(new Sprite());
  // The move empties the parameter, so the checks and the message that read texture must come
  // before it.
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  // The pivot is stored in pixels: (0.5, 0) on a 200 x 100 rect becomes (100, 0).
  s->pivotPixels_ = {pivot.x * rect.width, pivot.y * rect.height};
  s->pixelsPerUnit_ = ppu;
  s->border_ = border;
  return s;
}

std::shared_ptr<Sprite> Sprite::LoadFiles(const std::string& pngPath, const std::string& jsonPath,
                                          const std::string& resourceName) {
  auto tex = Texture::LoadFile(pngPath);
  if (!tex) return nullptr;
  tex->name = resourceName;
  std::string side;
  std::error_code ec;
  // The error_code overload keeps a failed lookup from throwing; the side text then stays empty
  // and the defaults apply.
  if (!jsonPath.empty() && std::filesystem::is_regular_file(jsonPath, ec)) {
    std::ifstream in(jsonPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    side = ss.str();
  }
  return FromSideFile(tex, side, resourceName);
}

std::shared_ptr<Sprite> Sprite::FromSideFile(std::shared_ptr<Texture> tex, const std::string& sideText,
                                             const std::string& resourceName) {
  if (!tex || !tex->IsValid()) {
    Debug::LogError("RENDER: a sprite needs a texture");
    return nullptr;
  }
  SpriteMeta meta;
  if (!sideText.empty()) {
    try {
      // Parsing and reading share the try block, so the reset in the handler also discards values
      // stored before an exception.
      ReadMeta(ParseJson(sideText), resourceName, meta);
    } catch (const std::exception& e) {
      Debug::LogError("RENDER: sprite '" + resourceName + "': malformed side file, defaults used: " + e.what());
      meta = SpriteMeta{};
    }
  }
  Rect rect = meta.hasRect ? meta.rect : Rect{0, 0, float(tex->width()), float(tex->height())};
  SpriteBorder border = meta.border;
  // Create does not compare the border with the rect, so it is done here. Borders that exactly
  // fill the rect pass, such as 30 + 34 on a width of 64.
  if (border.left + border.right > rect.width || border.bottom + border.top > rect.height) {
    Debug::LogWarning("RENDER: sprite '" + resourceName + "': border larger than the sprite ignored");
    border = {};
  }
  // Up to three attempts follow, each giving up more of the side file: as written, then with the
  // whole image as rect, then also with the default pivot and pixelsPerUnit. tex is passed by copy
  // so that it is still there for the later ones.
  auto s = Create(tex, rect, meta.pivot, meta.ppu, border);
  if (!s && meta.hasRect) {
    Debug::LogWarning("RENDER: sprite '" + resourceName + "': rect outside the image ignored");
    rect = {0, 0, float(tex->width()), float(tex->height())};
    // The whole image can be smaller than the refused rect, so the border is measured again: 300
    // pixels of border fit a rect 500 wide but not an image 256 wide.
    if (border.left + border.right > rect.width || border.bottom + border.top > rect.height) border = {};
    s = Create(tex, rect, meta.pivot, meta.ppu, border);
  }
  if (!s) {
    Debug::LogWarning("RENDER: sprite '" + resourceName + "': pivot and pixelsPerUnit ignored (the bounds are out of range)");
    s = Create(tex, rect, SpriteMeta{}.pivot, SpriteMeta{}.ppu, border);
  }
  if (!s) return nullptr;
  // The name goes in before the shapes because SetPhysicsShapesPixels uses it in its warnings, and
  // the shapes come after Create because they are divided by the pixelsPerUnit that was finally
  // accepted.
  s->name = resourceName;
  s->SetPhysicsShapesPixels(meta.shapes);
  return s;
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& resourcePath) { return Resources::Load<Sprite>(resourcePath); }

Vector2 Sprite::normalizedPivot() const {
  return {rect_.width > 0 ? pivotPixels_.x / rect_.width : 0.f, rect_.height > 0 ? pivotPixels_.y / rect_.height : 0.f};
}

Bounds Sprite::bounds() const {
  Bounds b;
  // For a 200 x 100 rect at 100 pixels per unit with its pivot at the bottom-left, extents are (1,
  // 0.5) and the centre is (1, 0.5), so the box starts at the pivot.
  b.extents = {rect_.width / 2 / pixelsPerUnit_, rect_.height / 2 / pixelsPerUnit_, 0};
  b.center = {(rect_.width / 2 - pivotPixels_.x) / pixelsPerUnit_, (rect_.height / 2 - pivotPixels_.y) / pixelsPerUnit_, 0};
  return b;
}

Rect Sprite::uvRect() const {
  // Divides by the texture's size, not the rect's: a 64 x 64 rect at (64, 0) in a 256 x 128
  // texture gives (0.25, 0, 0.25, 0.5).
  float w = float(texture_ ? texture_->width() : 1), h = float(texture_ ? texture_->height() : 1);
  return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

int Sprite::GetPhysicsShapePointCount(int i) const {
  return i >= 0 && i < GetPhysicsShapeCount() ? int(physicsShapes_[size_t(i)].size()) : 0;
}

int Sprite::GetPhysicsShape(int i, std::vector<Vector2>& points) const {
  // Cleared before the index check, so a refused index cannot leave an earlier shape's points
  // behind.
  points.clear();
  if (i < 0 || i >= GetPhysicsShapeCount()) return 0;
  points = physicsShapes_[size_t(i)];
  return int(points.size());
}

void Sprite::SetPhysicsShapesPixels(const std::vector<std::vector<Vector2>>& outlines) {
  physicsShapes_.clear();
  for (auto& o : outlines) {
    std::vector<Vector2> pts;
    pts.reserve(o.size());
    bool finite = true;
    for (Vector2 p : o) {
      // A pixelsPerUnit below 1 enlarges the points, up to a thousandfold at the minimum, so a
      // finite pixel value can still leave the float range here.
      Vector2 u = p / pixelsPerUnit_;
      finite = finite && Finite(u.x) && Finite(u.y);
      pts.push_back(u);
    }
    if (finite) physicsShapes_.push_back(std::move(pts));
    else Debug::LogWarning("RENDER: sprite '" + name + "': a physics-shape outline out of range ignored");
  }
}

void RegisterSpriteLoader() {
  Resources::RegisterLoader<Sprite>([](const std::string& path) -> std::shared_ptr<Sprite> {
    std::string png = Resources::FindFile(path, {".png"});
    if (png.empty()) {
      Debug::LogError("ASSET: no sprite at '" + path + "'");
      return nullptr;
    }
    // Only ".png" is searched for, so cutting four characters leaves the stem: "Candy3.png" is
    // paired with "Candy3.json" in the same folder.
    return Sprite::LoadFiles(png, png.substr(0, png.size() - 4) + ".json", path);
  });
}

void FieldCodec<std::shared_ptr<Sprite>>::Read(const FieldSource& src, std::shared_ptr<Sprite>& v, LoadContext& ctx,
                                               const std::string& path) {
  const nlohmann::json& j = src.json;
  // Null and empty text both mean no sprite and clear the old value without a message.
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    v.reset();
    return;
  }
  // A value of the wrong type throws, unlike a path that fails to load, which is logged and leaves
  // v null.
  if (!j.is_string()) throw std::invalid_argument("a sprite must be a resource path text");
  v = Resources::Load<Sprite>(j.get<std::string>());
  if (!v) Debug::LogError("RENDER: " + ctx.file + ": " + path + ": sprite '" + j.get<std::string>() + "' missing; left empty");
}

}  // namespace engine
