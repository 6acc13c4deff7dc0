// LinesContainer: a sprite's first physics outline as a closed chain of
// segments, so a distance along the outline maps to the segment under it.
#pragma once
#include <memory>
#include <vector>

#include "sim/board/line.h"

namespace engine {
class Sprite;
}

namespace Quorbex {

class LinesContainer {
public:
  std::vector<Line> lines;  // in outline order; the last closes back to the first point
  float length = 0;         // total outline length, sprite units

  // Builds the chain from the sprite's first physics outline; none (or no
  // sprite) leaves it empty.
  void Init(const std::shared_ptr<engine::Sprite>& sprite);
  void Init(const std::vector<engine::Vector2>& outline);
  // The segment whose range [Sum - Length, Sum] holds value + offset, after
  // wrapping past the end once per segment visited; null when none does.
  const Line* GetLine(float value, float offset) const;
  float GetLength() const { return length; }
};

}  // namespace Quorbex
