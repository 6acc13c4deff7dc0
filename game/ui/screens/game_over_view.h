// GameOverView: the screen shown when the pile reaches the warning line. It
// shows the game's final score and the best score ever reached on this
// device (kept in the preference store); its one button closes it and
// starts a new game by reloading the active scene.
#pragma once
#include <cstdint>

#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/ui/framework/base_view.h"
#include "sim/board/score_manager.h"

class GameOverView : public BaseView {
  DROVIK_COMPONENT(GameOverView)

  GameOverView() = default;

  // Preference key of the best score (an integer; absent: 0): the board's.
  static constexpr const char* BEST_SCORE_KEY = Quorbex::ScoreManager::BEST_SCORE_KEY;

  // Shows `score` as this game's final score; a score above the stored best
  // becomes the new best (written at once). Returns the best score shown.
  int32_t ShowScore(int32_t score);

  // Closes this screen (it is parked for the next game over), then reloads
  // the active scene by its name at the end of the frame.
  void PlayAgain();

  engine::Ref<engine::Button> playAgainBtn;
  engine::Ref<engine::Text> scoreText;      // this game's score
  engine::Ref<engine::Text> bestScoreText;  // best score on this device

  template <class V>
  void Fields(V& v) {
    v("playAgainBtn", playAgainBtn);
    v("scoreText", scoreText);
    v("bestScoreText", bestScoreText);
  }

protected:
  void OnEnter() override;
};
