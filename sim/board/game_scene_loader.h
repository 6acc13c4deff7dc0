// GameSceneLoader: loads the game scene when it starts. The start-up scene
// uses it to go straight to the board.
#pragma once
#include "engine/core/component.h"

namespace Quorbex {

class GameSceneLoader : public engine::Component {
  DROVIK_COMPONENT(GameSceneLoader)

  int sceneIndex = 1;  // build index of the scene to load

  template <class V>
  void Fields(V& v) {
    v("sceneIndex", sceneIndex);
  }

protected:
  void Start() override;
};

}  // namespace Quorbex
