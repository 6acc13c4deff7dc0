// FruitManager's largest-candy exit: a finished SoftCandy10 leaves the board
// and the board tells whoever listens (BoardEvents::bigCandyFlight: the HUD
// flies its big candy image); the board's part of the show is the burst on
// the world.
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_manager.h"
#include "sim/board/board_events.h"

namespace Quorbex {

engine::Vector2 FruitManager::ScreenPoint(engine::Vector3 world) const {
  if (!m_MainCamera) return {};
  engine::Vector3 screen = m_MainCamera->WorldToScreenPoint(world);
  return {screen.x, screen.y};
}

void FruitManager::SoftCandyMove(engine::Ref<Fruit> fruit) {
  if (!fruit) return;
  BoardFlight flight;
  flight.screenPosition = ScreenPoint(fruit->transform()->position());
  engine::Destroy(fruit->gameObject());
  // Started just before the HUD's flight, so it resumes right before it every frame: the burst's
  // particles draw from the random stream at the place in the frame where the HUD once set it off.
  if (m_Mono) m_Mono->StartCoroutine(BurstAfterFlight());
  BoardEvents::Instance().bigCandyFlight.Invoke(flight);
}

engine::Routine FruitManager::BurstAfterFlight() {
  const float phases[] = {BoardFlight::moveDuration, BoardFlight::scaleDuration, BoardFlight::enlargeDuration};
  for (float duration : phases) {
    float elapsed = 0;
    while (elapsed < duration) {
      elapsed += engine::Time::deltaTime();
      co_await engine::NextFrame();
    }
  }
  GameManager* game = GameManager::Instance();
  engine::Ref<engine::Transform> burst = game ? game->m_ParticleSystem : engine::Ref<engine::Transform>();
  if (!burst) co_return;
  burst->gameObject()->SetActive(true);
  if (auto* particles = burst->GetComponent<engine::ParticleSystem>()) particles->Play();
}

}  // namespace Quorbex
