// FruitManager's largest-candy flight: a finished SoftCandy10 leaves the
// board and the big candy image of the HUD flies from its place to the middle
// of the screen, pulses, sets off the burst and lands on the candy icon.
#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/board/fruit_manager.h"
#include "game/board/game_manager.h"
#include "game/ui/framework/ui_manager.h"

namespace Quorbex {

namespace {

const engine::Vector3 ONE{1, 1, 1};
const engine::Vector3 START_SCALE{0.2f, 0.2f, 1};
constexpr float SQUEEZE_FACTOR = 0.8f;

// from + (to − from) × t, and `to` itself once t reaches 1, so every phase
// ends exactly on its target whatever the rounding on the way.
engine::Vector3 Toward(engine::Vector3 from, engine::Vector3 to, float t) {
  return t >= 1.f ? to : from + (to - from) * t;
}

// One frame of a phase: the frame's game time added, the phase's share of
// its duration in [0, 1].
float Advance(float& elapsedTime, float duration) {
  elapsedTime += engine::Time::deltaTime();
  return std::clamp(elapsedTime / duration, 0.f, 1.f);
}

}  // namespace

engine::Vector2 FruitManager::FixedLayerPoint(engine::Vector3 world) const {
  UIManager* ui = UIManager::Instance();
  if (!m_MainCamera || !ui) return {};
  engine::Vector3 screen = m_MainCamera->WorldToScreenPoint(world);
  return ui->ScreenToFixedLayerPoint({screen.x, screen.y});
}

engine::Routine FruitManager::SoftCandyMove(engine::Ref<Fruit> fruit) {
  if (!fruit) co_return;
  GameManager* game = GameManager::Instance();
  engine::Ref<engine::Transform> softCandyBig = game->m_SoftCandyBig;
  engine::Ref<engine::Transform> bigPos = game->m_BigPos;
  if (!softCandyBig) {
    // Without the image there is nothing to fly; the piece still leaves the board.
    engine::Debug::LogWarning("Quorbex.FruitManager/SoftCandyMove()/ no SoftCandyBig on the main HUD");
    engine::Destroy(fruit->gameObject());
    co_return;
  }

  // Start.
  softCandyBig->gameObject()->SetActive(true);
  softCandyBig->SetLocalScale(START_SCALE);
  const engine::Vector2 canvasPosition = FixedLayerPoint(fruit->transform()->position());
  engine::Destroy(fruit->gameObject());
  engine::Vector3 targetPosition{0, 0, 0};
  float elapsedTime = 0;

  // Fly to the middle of the parent, growing to full size; the start frame is its first frame.
  const engine::Vector3 startPosition{canvasPosition.x, canvasPosition.y, 0};
  while (elapsedTime < moveDuration) {
    if (!softCandyBig) co_return;
    const float t = Advance(elapsedTime, moveDuration);
    softCandyBig->SetLocalPosition(Toward(startPosition, targetPosition, t));
    softCandyBig->SetLocalScale(Toward(START_SCALE, ONE, t));
    co_await engine::NextFrame();
  }

  // Squeeze to 0.8 of the present scale, then back.
  if (!softCandyBig) co_return;
  const engine::Vector3 S = softCandyBig->localScale();
  engine::Vector3 targetScale = S * SQUEEZE_FACTOR;
  elapsedTime = 0;
  while (elapsedTime < scaleDuration) {
    if (!softCandyBig) co_return;
    softCandyBig->SetLocalScale(Toward(S, targetScale, Advance(elapsedTime, scaleDuration)));
    co_await engine::NextFrame();
  }
  elapsedTime = 0;
  while (elapsedTime < enlargeDuration) {
    if (!softCandyBig) co_return;
    softCandyBig->SetLocalScale(Toward(targetScale, S, Advance(elapsedTime, enlargeDuration)));
    co_await engine::NextFrame();
  }

  // The burst, then one second of real time: a paused game still gets its candy.
  if (engine::Transform* burst = game->m_ParticleSystem.get()) {
    burst->gameObject()->SetActive(true);
    if (auto* particles = burst->GetComponent<engine::ParticleSystem>()) particles->Play();
  }
  co_await engine::WaitForSecondsRealtime(1.0);

  // Land on the icon: each frame covers a share of what is left, so it slows down at the end.
  if (!softCandyBig) co_return;
  if (bigPos) {
    targetScale = bigPos->localScale();
    targetPosition = bigPos->position();
    elapsedTime = 0;
    while (elapsedTime < scaleDuration) {
      if (!softCandyBig) co_return;
      const float t = Advance(elapsedTime, scaleDuration);
      softCandyBig->SetPosition(Toward(softCandyBig->position(), targetPosition, t));
      softCandyBig->SetLocalScale(Toward(softCandyBig->localScale(), targetScale, t));
      co_await engine::NextFrame();
    }
  } else {
    engine::Debug::LogWarning("Quorbex.FruitManager/SoftCandyMove()/ no candy icon on the main HUD");
  }
  if (softCandyBig) softCandyBig->gameObject()->SetActive(false);
}

}  // namespace Quorbex
