/*
 * Keeps the score and tells of each change twice, first through the callback, then through the
 * board-wide event.
 */
#include "sim/board/score_manager.h"

#include "sim/board/board_events.h"

namespace Quorbex {

void ScoreManager::SetScore(int32_t value) {
  if (value == m_Score) return;
  m_Score = value;
  if (OnValueChanged) OnValueChanged(value);
  BoardEvents::Instance().scoreChanged.Invoke(value);
}

void ScoreManager::Init(const BoardContext&) { SetScore(0); }

void ScoreManager::Destroy() {
  // Cleared first, so the reset below reaches only the event.
  OnValueChanged = nullptr;
  SetScore(0);
}

}  // namespace Quorbex
