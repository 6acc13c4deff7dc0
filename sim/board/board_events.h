// BoardEvents: what the merge board tells the views, so that board code never
// reaches into a view's objects. The board raises; any view subscribes
// (UIEvent: AddListener returns an id for RemoveListener).
//
//   scoreChanged(total)   the running score of this game, after every change
//                         (0 when a game starts)
//   reward(event)         a merged piece finished growing and pays its
//                         red-envelope reward at `hudPosition`
//   bigCandyFlight(flight) the largest piece left the board (its pass is
//                         counted); the HUD flies its big candy image from
//                         `hudPosition` and calls `burst` once it has pulsed
#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/math.h"
#include "engine/ui/ui_event.h"

struct BoardReward {
  engine::Vector2 hudPosition;    // local point of the HUD's fixed layer (canvas units)
  engine::Vector3 worldPosition;  // where the piece stands on the board
  int32_t kind = 0;               // the piece's kind (a FruitSeriesType value)
};

struct BoardFlight {
  engine::Vector2 hudPosition;  // local point of the HUD's fixed layer where the piece stood
  std::function<void()> burst;  // the board's burst; may be empty
};

class BoardEvents {
public:
  // One for the process, like the board controller itself.
  static BoardEvents& Instance();

  engine::UIEvent<int32_t> scoreChanged;
  engine::UIEvent<const BoardReward&> reward;
  engine::UIEvent<const BoardFlight&> bigCandyFlight;
};
