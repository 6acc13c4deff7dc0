// GameStart: the entry component of the game scene. It hands each engine
// call to the GameManager and hosts the board's timed routines.
#pragma once
#include "engine/core/component.h"

namespace Quorbex {

class GameStart : public engine::Component {
  DROVIK_COMPONENT(GameStart)

protected:
  void Awake() override;
  void Start() override;  // also sets the frame-rate target to 60
  void Update() override;
  void OnDestroy() override;
};

}  // namespace Quorbex
