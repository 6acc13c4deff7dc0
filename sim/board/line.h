// Line: one segment of a sprite's outline, with the outline length up to its end.
#pragma once
#include "engine/core/math.h"

namespace Quorbex {

struct Line {
  engine::Vector2 Start;  // sprite units
  engine::Vector2 End;
  float Length = 0;       // |End - Start|
  float Sum = 0;          // outline length from the first point to End
};

}  // namespace Quorbex
