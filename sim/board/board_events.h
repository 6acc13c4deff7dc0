// BoardEvents: what the merge board tells the rest of the game. The board
// raises them and knows nothing of who listens: it opens no view, finds no
// HUD object and makes no server call. The game's setup (game/setup/
// board_wiring.cpp) turns them into the HUD, the game-over screen, the pass
// calls and the analytics funnel; the HUD subscribes to what it shows
// (UIEvent: AddListener returns an id for RemoveListener).
//
//   built()               the game scene's board was made (its managers are
//                         new, before any piece exists): the HUD opens
//   scoreChanged(total)   the running score of this game, after every change
//                         (0 when a game starts)
//   firstDrop()           the first piece of this board game was let go
//   reward(event)         a merged piece finished growing and pays its
//                         red-envelope reward where it stands
//   passCounted()         a largest candy finished growing: a pass is counted
//                         (before the piece leaves; the server's call goes out here)
//   bigCandyFlight(flight) the largest piece left the board; the HUD flies
//                         its big candy image from where the piece stood, and
//                         the board sets off its burst on the flight's
//                         schedule (BoardFlight's phases) by itself
//   gameOver(score)       the pile stayed over the line: the game ended with
//                         this score (every piece is frozen by then)
#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/math.h"
#include "engine/ui/ui_event.h"

struct BoardReward {
  engine::Vector2 screenPosition;  // where the piece stands, in screen pixels (the board's camera)
  engine::Vector3 worldPosition;   // where the piece stands on the board
  int32_t kind = 0;                // the piece's kind (a FruitSeriesType value)
};

struct BoardFlight {
  // The flight's phases in game seconds: to the middle, the squeeze, the
  // release. The board's burst goes off on the frame after they are over,
  // counted as the HUD counts them (each frame's delta added until a phase's
  // length is reached), so a board re-played without its screens bursts on
  // the same frame and draws its particles from the random stream there.
  static constexpr float moveDuration = 1.0f;
  static constexpr float scaleDuration = 0.5f;
  static constexpr float enlargeDuration = 0.5f;
  engine::Vector2 screenPosition;  // where the piece stood, in screen pixels (the board's camera)
};

class BoardEvents {
public:
  // One for the process, like the board controller itself.
  static BoardEvents& Instance();

  engine::UIEvent<> built;
  engine::UIEvent<int32_t> scoreChanged;
  engine::UIEvent<> firstDrop;
  engine::UIEvent<const BoardReward&> reward;
  engine::UIEvent<> passCounted;
  engine::UIEvent<const BoardFlight&> bigCandyFlight;
  engine::UIEvent<int32_t> gameOver;
};
