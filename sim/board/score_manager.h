// ScoreManager: the score of one load of the game scene.
#pragma once
#include <cstdint>
#include <functional>

#include "sim/board/i_manager.h"

namespace Quorbex {

class ScoreManager : public IManager {
public:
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
