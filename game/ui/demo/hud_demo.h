// HudDemo: opens the HUD over an empty board with sample player values, so
// the HUD can be looked at (and screenshotted) without the board.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"

class HudDemo : public engine::Component {
  DROVIK_COMPONENT(HudDemo)

  float coins = 12.9f;             // yuan
  int32_t eightiethNum = 2;
  int32_t allBigSynthesisNum = 3;
  std::vector<std::string> names;  // other players' nicknames for the marquee
  bool openGameOver = false;       // also open the game-over screen over the HUD

  template <class V>
  void Fields(V& v) {
    v("coins", coins);
    v("eightiethNum", eightiethNum);
    v("allBigSynthesisNum", allBigSynthesisNum);
    v("names", names);
    v("openGameOver", openGameOver);
  }

protected:
  void Start() override;
};
