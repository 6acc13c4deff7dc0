// GameOverView: the screen shown when the pile reaches the warning line; its
// one button closes it and starts a new game by reloading the active scene.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "game/ui/framework/base_view.h"

class GameOverView : public BaseView {
  DROVIK_COMPONENT(GameOverView)

  GameOverView() = default;

  // Closes this screen (it is parked for the next game over), then reloads
  // the active scene by its name at the end of the frame.
  void PlayAgain();

  engine::Ref<engine::Button> playAgainBtn;

  template <class V>
  void Fields(V& v) {
    v("playAgainBtn", playAgainBtn);
  }

protected:
  void OnEnter() override;
};
