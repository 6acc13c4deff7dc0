/*
 * Drops one piece per round through a small state machine that moves at most one phase per call.
 * Once the piece has hung long enough, the press fixes both end points of the drag, and later
 * calls only move between them. The call that releases returns true and goes back to waiting.
 */
#include "sim/bot/drop_gesture.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_manager.h"

namespace app {

using namespace Quorbex;

bool DropGesture::BeforeFrame(FruitManager* fm, const std::function<float(Fruit*)>& aim) {
  if (!fm) {
    phase_ = Phase::WaitPiece;
    return false;
  }
  Fruit* cur = fm->CurFruit();
  switch (phase_) {
    case Phase::WaitPiece:
      // The remembered id keeps the piece just released from being taken for a new one.
      if (cur && fm->m_IsSpeedUp && !fm->m_IsFalled && cur->GetInstanceID() != pieceId_) {
        pieceId_ = cur->GetInstanceID();
        phase_ = Phase::Hang;
        phaseFrames_ = 0;
      }
      return false;
    case Phase::Hang: {
      if (++phaseFrames_ < SETTLE_FRAMES) return false;
      const float w = float(engine::Screen::width());
      const float y = float(engine::Screen::height()) * PRESS_HEIGHT;
      float x0 = w * 0.5f;
      if (fm->m_MainCamera)
        x0 = fm->m_MainCamera->WorldToScreenPoint(cur ? cur->transform()->position() : engine::Vector3{}).x;
      from_ = {x0, y};
      to_ = {aim(cur), y};
      engine::Input::SimulatePointerDown(from_);
      phase_ = Phase::Drag;
      phaseFrames_ = 0;
      return false;
    }
    case Phase::Drag: {
      ++phaseFrames_;
      // With 6 drag frames, calls 1 to 5 move to 1/6 up to 5/6 of the way and call 6 releases at
      // the target.
      const float t = float(phaseFrames_) / float(DRAG_FRAMES);
      if (phaseFrames_ < DRAG_FRAMES) {
        engine::Input::SimulatePointerMove(from_ + (to_ - from_) * std::min(t, 1.f));
        return false;
      }
      engine::Input::SimulatePointerUp(to_);
      phase_ = Phase::WaitPiece;
      return true;
    }
  }
  return false;
}

}  // namespace app
