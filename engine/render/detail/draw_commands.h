// The drawing calls of one frame, kept before they reach the window so the
// frame can be compared with the last one shown: a window whose picture has
// not changed (a screen waiting for a tap) is neither drawn nor presented
// again, which is most of what an idle game costs without vsync.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Texture;
}

namespace engine::detail {

struct DrawCommand {
  enum class Kind : uint8_t { Clear, Clip, Fill, Geometry };
  Kind kind = Kind::Clear;
  SDL_Color color{0, 0, 0, 255};  // Clear, Fill
  bool blend = true;              // Fill: alpha blended, else written as is
  bool hasClip = false;           // Clip: false clears the clip
  SDL_Rect clip{};
  SDL_FRect rect{};               // Fill
  // Geometry: the texture is held until the frame has been drawn (a text's
  // texture may be dropped by its widget right after the call).
  std::shared_ptr<const Texture> texture;
  uint64_t textureSerial = 0;
  SDL_Texture* native = nullptr;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
};

// Runs one command on `renderer`.
void Execute(SDL_Renderer* renderer, const DrawCommand& command);
// A digest of what the commands draw (equal frames give equal digests).
uint64_t DigestOf(const std::vector<DrawCommand>& commands);

}  // namespace engine::detail
