// LineManager: fits the box's side walls to the screen's edges at start and
// sizes and moves the aim line, the vertical guide under the hanging piece.
// The warning line is only looked up here.
#pragma once
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "sim/board/i_manager.h"

namespace engine {
class Camera;
}

namespace Quorbex {

class FruitManager;

class LineManager : public IManager {
public:
  engine::Ref<engine::Transform> m_BorderLine_Left;   // "BorderLine_Left" under "World"
  engine::Ref<engine::Transform> m_BorderLine_Right;  // "BorderLine_Right" under "World"
  engine::Ref<engine::Transform> m_Aimline;           // "Canvas/AimLine" under "UI"
  engine::Ref<engine::Transform> m_Warningline;       // "Canvas/Warningline" under "UI"
  engine::Ref<engine::Transform> m_MainCameraTrans;   // "Main Camera" under "World"
  engine::Ref<engine::Camera> m_MainCamera;
  FruitManager* m_FruitManager = nullptr;

  // manager: [0] the FruitManager.
  void Init(const BoardContext& context) override;
  void Update() override { UpdateAimlineHandle(); }
  void Destroy() override;

  // Each wall's world x becomes the screen edge's x in the wall's depth plane.
  void BorderLineSimpleAdaptScreen();
  // Once per frame: while a new piece waits untouched the aim line's rect
  // width becomes w + w * s * 100 (w: the piece sprite's width in pixels, s:
  // the x scale of the canvas holding the line) and its world x the sprite's
  // own centre x; while the pointer is down (HUD presses too) it follows the
  // piece and the re-sizing ends until the next piece comes.
  void UpdateAimlineHandle();
  // The aim line's world x becomes the current piece's (y and z stay).
  void UpdateAimlinePos();
};

}  // namespace Quorbex
