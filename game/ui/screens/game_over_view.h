// GameOverView: the screen shown when the pile reaches the warning line; its
// one button closes it and starts a new game by reloading the active scene.
#pragma once
#include "engine/core/object.h"
#include "game/ui/framework/base_view.h"

namespace engine {
class Button;
}

class GameOverView : public BaseView {
  DROVIK_COMPONENT(GameOverView)

  GameOverView() = default;
  GameOverView(const GameOverView&) = default;

  // Closes this screen, then reloads the active scene by its name.
  void PlayAgain();

protected:
  void OnEnter() override;
};
