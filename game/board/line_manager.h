// LineManager: fits the box's side walls to the screen's edges at start and
// keeps the aim line under the hanging piece.
#pragma once
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "game/board/i_manager.h"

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
  void Init(engine::Transform* worldTrans, engine::Transform* uiTrans, const ManagerList& manager) override;
  void Update() override { UpdateAimlineHandle(); }
  void Destroy() override;

  // Each wall's world x becomes the screen edge's x in the wall's depth plane.
  void BorderLineSimpleAdaptScreen();
  void UpdateAimlineHandle();
  void UpdateAimlinePos();
};

}  // namespace Quorbex
