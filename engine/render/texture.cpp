/*
 * Keeps an image as an RGBA surface in main memory and makes its GPU copy when a renderer first
 * asks for it. The factories that load, copy or fill pixels end in FromSurface, which fixes the
 * pixel format that GetPixel depends on. The surface is kept after upload, so GetNative can make a
 * new copy when the renderer generation changes.
 */
#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/core/debug.h"
#include "engine/render/detail/graphics_internal.h"

namespace engine {

Texture::~Texture() {
  // A GPU copy made for a renderer that has since been destroyed went with it.
  if (native_ && nativeGeneration_ == detail::CurrentRendererGeneration()) SDL_DestroyTexture(native_);
  if (surface_) SDL_FreeSurface(surface_);
}

// Takes ownership of the surface, even on failure: one that needs converting is freed whether or
// not the conversion works, so the caller must not touch it afterwards.
std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface) {
  if (!surface) return nullptr;
  SDL_Surface* rgba = surface;
  // RGBA32 means bytes in the order R, G, B, A in memory on either endianness.
  if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) {
      Debug::LogError(std::string("RENDER: cannot convert an image to RGBA: ") + SDL_GetError());
      return nullptr;
    }
  }
  std::shared_ptr<Texture> t(new Texture());
  t->surface_ = rgba;
  t->width_ = rgba->w;
  t->height_ = rgba->h;
  return t;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& filePath) {
  SDL_Surface* s = IMG_Load(filePath.c_str());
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
  // Copied row by row because the surface's pitch may be wider than w * 4, while the source rows
  // are packed without gaps.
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
  // Built on the first call and then shared; the static reference keeps it alive until the program
  // ends.
  static std::shared_ptr<Texture> white = [] {
    auto t = Solid(1, 1, Color::white());
    t->name = "White";
    return t;
  }();
  return white;
}

Color Texture::GetPixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  // Rows are pitch bytes apart: with a pitch of 16, pixel (2, 1) starts at byte 24. Row 0 is the
  // top of the image.
  const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + size_t(y) * surface_->pitch + size_t(x) * 4;
  return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

SDL_Texture* Texture::GetNative(SDL_Renderer* renderer, uint64_t generation) {
  if (!surface_ || !renderer) return nullptr;
  if (nativeGeneration_ == generation) return native_;  // made (or failed once) for this renderer
  // An older pointer is overwritten without being destroyed, since SDL frees a renderer's textures
  // along with the renderer.
  native_ = SDL_CreateTextureFromSurface(renderer, surface_);
  // Recorded before the failure check, so a failed upload is not tried and logged again on each
  // call for the same renderer.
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
