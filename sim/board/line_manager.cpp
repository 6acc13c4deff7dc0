/*
 * Sets the side borders at the screen edges during Init and keeps the aim line with the current
 * piece each frame. While the fruit manager's isMove is set, the line takes its width and x from
 * the piece's sprite; holding the button clears that flag, and the line then follows the piece's
 * transform. The fruit manager is borrowed from the context and let go in Destroy.
 */
#include "sim/board/line_manager.h"

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_object_path_in_scene_define.h"
#include "sim/board/soft_sprite.h"
#include "sim/board/tools.h"

namespace Quorbex {

using Paths = GameObjectPathInSceneDefine;

void LineManager::Init(const BoardContext& context) {
  engine::Transform* worldTrans = context.worldTrans;
  engine::Transform* uiTrans = context.uiTrans;
  auto under = [](engine::Transform* parent, const char* path) {
    return engine::Ref<engine::Transform>(parent ? parent->Find(path) : nullptr);
  };
  m_BorderLine_Left = under(worldTrans, Paths::BORDERLINE_LEFT_PATH);
  m_BorderLine_Right = under(worldTrans, Paths::BORDERLINE_RIGHT_PATH);
  m_Aimline = under(uiTrans, Paths::AIM_LINE_PATH);
  m_Warningline = under(uiTrans, Paths::WARNING_LINE_PATH);
  m_MainCameraTrans = under(worldTrans, Paths::Main_Camera_TRANS_PATH);
  m_MainCamera = engine::Ref<engine::Camera>(m_MainCameraTrans ? m_MainCameraTrans->GetComponent<engine::Camera>() : nullptr);
  // Comes after the lookups above, as it needs the camera and both borders.
  BorderLineSimpleAdaptScreen();
  m_FruitManager = context.fruits;
}

void LineManager::Destroy() {
  m_BorderLine_Left.reset();
  m_BorderLine_Right.reset();
  m_Aimline.reset();
  m_Warningline.reset();
  m_FruitManager = nullptr;
}

// Only x is replaced, by the world position of screen x 0 or of the full screen width; height and
// depth stay as the scene set them.
void LineManager::BorderLineSimpleAdaptScreen() {
  if (!m_MainCamera) return;
  if (m_BorderLine_Left) {
    engine::Vector3 p = m_BorderLine_Left->position();
    p.x = Tools::ScreenPosToWorldPos(m_BorderLine_Left, m_MainCamera, {0, 0}).x;
    m_BorderLine_Left->SetPosition(p);
  }
  if (m_BorderLine_Right) {
    engine::Vector3 p = m_BorderLine_Right->position();
    p.x = Tools::ScreenPosToWorldPos(m_BorderLine_Right, m_MainCamera, {float(engine::Screen::width()), 0}).x;
    m_BorderLine_Right->SetPosition(p);
  }
}

void LineManager::UpdateAimlineHandle() {
  if (m_FruitManager && m_FruitManager->CurFruit() && m_FruitManager->isMove && m_Aimline) {
    // A new piece waits untouched: the line takes its width from the piece's
    // sprite and stands at the sprite's own centre.
    auto* soft = m_FruitManager->CurFruit()->GetComponent<SoftSprite>();
    // The conditional yields a temporary shared_ptr, which this reference keeps alive to the end
    // of the block.
    const std::shared_ptr<engine::Sprite>& sprite = soft ? soft->GetSprite() : nullptr;
    if (sprite) {
      float w = sprite->rect().width;
      auto* canvas = m_Aimline->GetComponentInParent<engine::Canvas>();
      // The canvas scale feeds the width below: at 0.01, a sprite 120 wide gives 120 + 120 * 0.01
      // * 100 = 240.
      float s = canvas ? canvas->transform()->localScale().x : 1.f;
      if (auto* rect = engine::ComponentCast<engine::RectTransform>(m_Aimline.get()))
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, w + w * s * 100);
      engine::Vector3 p = m_Aimline->position();
      p.x = sprite->bounds().center.x;
      m_Aimline->SetPosition(p);
    }
  }
  // Runs after the sizing above, so on the frame of a press the line still gets its width, and its
  // x is then overwritten with the piece's own.
  if (engine::Input::GetMouseButton(0)) {
    if (m_FruitManager) m_FruitManager->isMove = false;
    UpdateAimlinePos();
  }
}

void LineManager::UpdateAimlinePos() {
  if (!m_FruitManager || !m_FruitManager->CurFruit() || !m_Aimline) return;
  engine::Vector3 p = m_Aimline->position();
  p.x = m_FruitManager->CurFruit()->transform()->position().x;
  m_Aimline->SetPosition(p);
}

}  // namespace Quorbex
