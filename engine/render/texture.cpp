/*
 * Turns PNG files and raw pixels into textures: an RGBA surface in main memory plus a GPU copy
 * made on demand. Solid fills a buffer for FromPixels, and FromPixels and LoadFile end in
 * FromSurface, which takes over the surface. With no renderer, LoadFile instead keeps the file's
 * bytes and the size from its header; GetPixel or GetNative then triggers Decode. GetNative
 * uploads once per renderer generation, and the destructor compares the same number to tell
 * whether the GPU handle still exists.
 */
#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/debug.h"
#include "engine/render/detail/graphics_internal.h"

namespace engine {

Texture::Texture() {
  static uint64_t made = 0;  // main thread only, like all drawing
  serial_ = ++made;
}

Texture::~Texture() {
  // A GPU copy made for a renderer that has since been destroyed went with it.
  if (native_ && nativeGeneration_ == detail::CurrentRendererGeneration()) SDL_DestroyTexture(native_);
  if (surface_) SDL_FreeSurface(surface_);
}

namespace {

// `surface` in RGBA, taking ownership of it; null when it cannot be converted.
SDL_Surface* ToRgba(SDL_Surface* surface) {
  // Null passes through, so a failed decode can be handed straight in. RGBA32 fixes the byte order
  // in memory as R, G, B, A, which FromPixels and GetPixel rely on.
  if (!surface || surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  // Freed whether or not the conversion worked; the caller must not use its pointer again.
  SDL_FreeSurface(surface);
  return rgba;
}

}  // namespace

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface) {
  if (!surface) return nullptr;
  SDL_Surface* rgba = ToRgba(surface);
  if (!rgba) {
    Debug::LogError(std::string("RENDER: cannot convert an image to RGBA: ") + SDL_GetError());
    return nullptr;
  }
  std::shared_ptr<Texture> t(new Texture());
  t->surface_ = rgba;
  t->width_ = rgba->w;
  t->height_ = rgba->h;
  return t;
}

bool Texture::CheckPictureHeader(const std::string& bytes, const std::string& name, int* width, int* height) {
  static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // PNG stores numbers with the high byte first: 00 00 02 00 reads as 512. There is no bounds
  // check in here, so the length test below has to come first in its condition.
  auto be32 = [&](size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  // The first chunk of a PNG file is IHDR, 13 bytes long, width and height first.
  if (bytes.size() < 33 || std::memcmp(bytes.data(), SIGNATURE, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0 ||
      be32(8) != 13) {
    Debug::LogError("RENDER: the picture '" + name + "' is not a PNG");
    return false;
  }
  // Width follows the 8-byte signature, 4-byte length and 4-byte type, hence offset 16; height is
  // next at 20.
  const uint32_t w = be32(16), h = be32(20);
  // The product is taken in 64 bits so it cannot wrap. Both limits are needed: 8192 x 4096 keeps
  // to 8192 a side but has twice the pixels of 4096 x 4096.
  if (w == 0 || h == 0 || w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE || uint64_t(w) * h > MAX_PICTURE_PIXELS) {
    Debug::LogError("RENDER: the picture '" + name + "' is " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels; at most " + std::to_string(MAX_PICTURE_SIDE) + " a side and " +
                    std::to_string(MAX_PICTURE_PIXELS) + " in all are read");
    return false;
  }
  *width = int(w);
  *height = int(h);
  return true;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& filePath) {
  std::ifstream in(filePath, std::ios::binary);
  if (!in) {
    Debug::LogError("RENDER: cannot load the image '" + filePath + "': it cannot be read");
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  if (!CheckPictureHeader(bytes, filePath, &w, &h)) return nullptr;
  if (!detail::CurrentRenderer()) {
    // Nothing draws: keep the file and decode it when the pixels are needed.
    std::shared_ptr<Texture> t(new Texture());
    t->encoded_ = std::move(bytes);
    t->path_ = filePath;
    t->width_ = w;
    t->height_ = h;
    t->name = filePath;
    return t;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  SDL_Surface* s = rw ? IMG_LoadPNG_RW(rw) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!s) {
    Debug::LogError("RENDER: cannot load the image '" + filePath + "': " + IMG_GetError());
    return nullptr;
  }
  auto t = FromSurface(s);
  if (t) t->name = filePath;
  return t;
}

std::shared_ptr<Texture> Texture::FromPixels(int w, int h, const uint8_t* rgba) {
  if (w < 1 || h < 1 || !rgba) {
    Debug::LogError("RENDER: refused a texture of " + std::to_string(w) + "x" + std::to_string(h));
    return nullptr;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  // Copied row by row because the surface's pitch may be larger than the w * 4 bytes of a packed
  // source row.
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch, rgba + size_t(y) * w * 4, size_t(w) * 4);
  return FromSurface(s);
}

std::shared_ptr<Texture> Texture::Solid(int w, int h, Color c) {
  if (w < 1 || h < 1) return nullptr;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.R8();
    px[i + 1] = c.G8();
    px[i + 2] = c.B8();
    px[i + 3] = c.A8();
  }
  return FromPixels(w, h, px.data());
}

const std::shared_ptr<Texture>& Texture::White() {
  static std::shared_ptr<Texture> white = [] {
    auto t = Solid(1, 1, Color::white());
    t->name = "White";
    return t;
  }();
  return white;
}

void Texture::Decode() const {
  if (encoded_.empty()) return;
  // Taken out before decoding so that a broken file is tried and logged once; later calls find
  // encoded_ empty and return.
  std::string bytes = std::move(encoded_);
  encoded_.clear();
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  SDL_Surface* s = rw ? IMG_LoadPNG_RW(rw) : nullptr;
  if (rw) SDL_RWclose(rw);
  s = ToRgba(s);
  // The size was already given out from the header, and GetPixel checks its bounds against it, so
  // other dimensions count as a failed load.
  if (s && (s->w != width_ || s->h != height_)) {
    SDL_FreeSurface(s);
    s = nullptr;
    SDL_SetError("its pixels do not match the size in its header");
  }
  if (!s) {
    Debug::LogError("RENDER: cannot load the image '" + path_ + "': " + IMG_GetError());
    return;
  }
  surface_ = s;
}

Color Texture::GetPixel(int x, int y) const {
  Decode();
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  // y counts from the top row here; the pitch, not the width, steps between rows.
  const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + size_t(y) * surface_->pitch + size_t(x) * 4;
  return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

SDL_Texture* Texture::GetNative(SDL_Renderer* renderer, uint64_t generation) {
  if (renderer) Decode();
  if (!surface_ || !renderer) return nullptr;
  if (nativeGeneration_ == generation) return native_;  // made (or failed once) for this renderer
  native_ = SDL_CreateTextureFromSurface(renderer, surface_);
  // Stored before the result is tested, so a failed upload is remembered too and not retried or
  // logged on every call.
  nativeGeneration_ = generation;
  if (!native_) {
    Debug::LogError("RENDER: cannot upload the texture '" + name + "': " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(native_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(native_, SDL_ScaleModeLinear);
  return native_;
}

}  // namespace engine
