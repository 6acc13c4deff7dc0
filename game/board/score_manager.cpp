#include "game/board/score_manager.h"

namespace Quorbex {

void ScoreManager::SetScore(int32_t value) {
  if (value == m_Score) return;
  m_Score = value;
  if (OnValueChanged) OnValueChanged(value);
}

void ScoreManager::Init(engine::Transform*, engine::Transform*, const ManagerList&) { SetScore(0); }

void ScoreManager::Destroy() {
  OnValueChanged = nullptr;
  SetScore(0);
}

}  // namespace Quorbex
