/*
 * Runs kept drawing calls on an SDL renderer and hashes them so that two frames can be compared
 * cheaply. Execute and DigestOf switch over the same kinds: a field that changes what Execute
 * draws must also enter the digest, or a changed frame would pass for the one already shown. The
 * bytes are folded into one running hash, so the order of the commands counts too.
 */
#include "engine/render/detail/draw_commands.h"

#include <cstring>

namespace engine::detail {

void Execute(SDL_Renderer* r, const DrawCommand& c) {
  switch (c.kind) {
    case DrawCommand::Kind::Clear:
      SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
      SDL_RenderClear(r);
      break;
    case DrawCommand::Kind::Clip:
      SDL_RenderSetClipRect(r, c.hasClip ? &c.clip : nullptr);
      break;
    case DrawCommand::Kind::Fill:
      // An unblended fill replaces the pixels, alpha included. The mode must go back to BLEND
      // afterwards, since later fills and untextured geometry use whatever mode the renderer
      // holds.
      if (!c.blend) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
      SDL_RenderFillRectF(r, &c.rect);
      if (!c.blend) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
      break;
    case DrawCommand::Kind::Geometry:
      SDL_RenderGeometry(r, c.native, c.vertices.data(), int(c.vertices.size()),
                         c.indices.empty() ? nullptr : c.indices.data(), int(c.indices.size()));
      break;
  }
}

namespace {

// FNV-1a, 64 bits.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Hashes v as it lies in memory, so T must have no padding: stray bytes could make equal values
  // differ.
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
};

}  // namespace

uint64_t DigestOf(const std::vector<DrawCommand>& commands) {
  Digest d;
  for (const DrawCommand& c : commands) {
    d.Value(uint8_t(c.kind));
    switch (c.kind) {
      case DrawCommand::Kind::Clear:
        d.Value(c.color);
        break;
      case DrawCommand::Kind::Clip:
        d.Value(c.hasClip);
        if (c.hasClip) d.Value(c.clip);
        break;
      case DrawCommand::Kind::Fill:
        d.Value(c.color);
        d.Value(c.blend);
        d.Value(c.rect);
        break;
      case DrawCommand::Kind::Geometry:
        // A texture's pixels never change, so its serial stands for them.
        d.Value(c.textureSerial);
        // Each count goes in before its array, so bytes cannot shift between the vertex and index
        // lists unnoticed.
        d.Value(c.vertices.size());
        // SDL_Vertex is floats and bytes without padding: its bytes are its value.
        static_assert(sizeof(SDL_Vertex) == sizeof(SDL_FPoint) * 2 + sizeof(SDL_Color));
        if (!c.vertices.empty()) d.Bytes(c.vertices.data(), c.vertices.size() * sizeof(SDL_Vertex));
        d.Value(c.indices.size());
        if (!c.indices.empty()) d.Bytes(c.indices.data(), c.indices.size() * sizeof(int));
        break;
    }
  }
  return d.h;
}

}  // namespace engine::detail
