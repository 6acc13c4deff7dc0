/*
 * Holds the score and reports a change to two optional callbacks.
 */
#include "game/board/score_manager.h"

namespace Quorbex {

void ScoreManager::SetScore(int32_t value) {
  if (value == m_Score) return;
  m_Score = value;
  if (OnValueChanged) OnValueChanged(value);
  if (OnScoreShown) OnScoreShown(value);
}

void ScoreManager::Init(engine::Transform*, engine::Transform*, const ManagerList&) {
  SetScore(0);
  // SetScore is silent when the score is already 0, so the display is told here.
  if (OnScoreShown) OnScoreShown(m_Score);
}

void ScoreManager::Destroy() {
  OnValueChanged = nullptr;
  OnScoreShown = nullptr;
  SetScore(0);
}

}  // namespace Quorbex
