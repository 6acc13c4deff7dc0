// ScoreManager: the score of one load of the game scene.
#pragma once
#include <cstdint>
#include <functional>

#include "sim/board/i_manager.h"

namespace Quorbex {

class ScoreManager : public IManager {
public:
  // Preference key of the best score of all games (an integer; absent: 0).
  // The game-over screen keeps it; the bot's report reads it.
  static constexpr const char* BEST_SCORE_KEY = "BestScore";

  int32_t m_Score = 0;
  // Called with the new score whenever it changes.
  std::function<void(int)> OnValueChanged;

  int32_t Score() const { return m_Score; }
  // Stores a different value and calls OnValueChanged with it; the same value does nothing.
  void SetScore(int32_t value);

  void Init(const BoardContext& context) override;
  void Update() override {}
  void Destroy() override;
};

}  // namespace Quorbex
