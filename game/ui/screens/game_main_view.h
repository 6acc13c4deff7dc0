// GameMainView: the HUD over the board for the whole game: balance, level
// badge, big-merge count, the withdrawal popups, the marquee of other
// players' withdrawals, and the red-envelope icon placed at each merge.
// Every number comes from UserData when the HUD becomes active.
//
// Its template holds "SoftCandyBig" (an inactive image the board flies to
// the HUD) and "CandyCount/WatermelonIcon" (where that flight ends).
#pragma once
#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/ui/framework/base_view.h"

class GameMainView : public BaseView {
  DROVIK_COMPONENT(GameMainView)

  GameMainView() = default;
  GameMainView(const GameMainView&) = default;

  // Shows the red-envelope icon at `UIPosition`, a point in the local
  // coordinates of UIManager::_fixedLayer (HUD pixels at the reference size).
  void SingleSyntheticRewards(engine::Vector2 UIPosition);
  // Opens the red-envelope popup on the first and second call of every three.
  void MultipleSyntheticRewards();
  // Recomputes every text and badge from UserData.
  void Refresh();

  int32_t m_RanDomName = 0;         // index of the last name drawn for the marquee
  int32_t m_MultipleSynthetic = 0;  // calls of MultipleSyntheticRewards, modulo three

protected:
  void OnEnter() override;
  void OnActive() override;
};
