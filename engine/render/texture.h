// Texture: an image in memory (RGBA, 8 bits a channel) that the renderer
// uploads on first use. Shared by sprites, meshes, particles and UI images;
// hold it by std::shared_ptr.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

class Texture : public std::enable_shared_from_this<Texture> {
public:
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Decodes an image file (PNG). Null with a "RENDER:" error when the file
  // is missing or unreadable. While nothing draws (the Null backend: headless
  // runs, the bot, the simulator) a PNG file is read but its pixels are
  // decoded only when first needed (drawn, or read with GetPixel); its size
  // comes from the file's header. A file whose pixels then turn out broken
  // logs the same "RENDER:" error once and has no pixels.
  // Every picture, from a file or a download, has its size read from its
  // PNG header first and is refused there (one "RENDER:" error) when it is
  // not a PNG or over the limits below, so that a small file cannot make the
  // decoder ask for gigabytes.
  static std::shared_ptr<Texture> LoadFile(const std::string& filePath);
  static constexpr uint32_t MAX_PICTURE_SIDE = 8192;                 // pixels a side
  static constexpr uint64_t MAX_PICTURE_PIXELS = 4096ull * 4096ull;  // 64 MiB decoded
  // The width and height a PNG's header claims, when within the limits; false
  // with one "RENDER:" error naming `name` otherwise.
  static bool CheckPictureHeader(const std::string& bytes, const std::string& name, int* width, int* height);
  // Takes ownership of `surface` (any pixel format; converted to RGBA).
  // Null when the surface is null. Used for rasterised text.
  static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface);
  // A w × h texture of one colour (solid rects, particles without a sprite).
  static std::shared_ptr<Texture> Solid(int w, int h, Color color);
  // Built from packed pixels, rows from the top, 4 bytes a pixel (R, G, B, A).
  static std::shared_ptr<Texture> FromPixels(int w, int h, const uint8_t* rgba);
  // One shared white pixel.
  static const std::shared_ptr<Texture>& White();

  int width() const { return width_; }
  int height() const { return height_; }
  bool IsValid() const { return surface_ != nullptr || !encoded_.empty(); }
  // False while the pixels of a file loaded on the Null backend wait to be decoded.
  bool IsDecoded() const { return encoded_.empty(); }
  // Colour of a texel; (0, 0) is the top-left pixel of the image file.
  Color GetPixel(int x, int y) const;
  std::string name;

  // Unique to this texture for the whole process (its pixels never change):
  // what a frame's drawing names it by when frames are compared.
  uint64_t serial() const { return serial_; }

  // Renderer side: the GPU copy for the current renderer, created on demand.
  SDL_Texture* GetNative(SDL_Renderer* renderer, uint64_t rendererGeneration);

private:
  Texture();
  // Decodes the file's bytes kept by LoadFile, once (const: GetPixel may be first).
  void Decode() const;
  mutable SDL_Surface* surface_ = nullptr;
  mutable std::string encoded_;  // a PNG file's bytes, not decoded yet
  std::string path_;             // the file, for the log line of a late failure
  SDL_Texture* native_ = nullptr;
  uint64_t nativeGeneration_ = 0;
  int width_ = 0, height_ = 0;
  uint64_t serial_ = 0;
};

}  // namespace engine
