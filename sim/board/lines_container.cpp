/*
 * Turns a closed outline into segments with running length totals, so a lookup by distance need
 * only compare ranges.
 */
#include "sim/board/lines_container.h"

#include "engine/render/sprite.h"

namespace Quorbex {

void LinesContainer::Init(const std::shared_ptr<engine::Sprite>& sprite) {
  std::vector<engine::Vector2> points;
  if (sprite && sprite->GetPhysicsShapeCount() > 0) sprite->GetPhysicsShape(0, points);
  Init(points);
}

void LinesContainer::Init(const std::vector<engine::Vector2>& points) {
  const size_t n = points.size();
  if (n < 1) return;
  lines.assign(n, Line{});
  length = 0;
  for (size_t i = 0; i < n; ++i) {
    Line& l = lines[i];
    l.Start = points[i];
    l.End = points[(i + 1) % n];
    l.Length = engine::Vector2::Distance(l.Start, l.End);
    l.Sum = l.Length + (i == 0 ? 0.f : lines[i - 1].Sum);
    length += l.Length;
  }
}

const Line* LinesContainer::GetLine(float value, float offset) const {
  // On a unit square (length 4), value 3.5 with offset 1 wraps to 0.5 and finds the first segment.
  // A distance exactly on a corner goes to the earlier segment; a negative one finds none.
  for (const Line& l : lines) {
    if (value + offset > length) value -= length;
    float d = value + offset;
    if (l.Sum - l.Length <= d && d <= l.Sum) return &l;
  }
  return nullptr;
}

}  // namespace Quorbex
