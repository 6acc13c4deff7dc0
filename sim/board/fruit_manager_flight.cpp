// FruitManager's largest-candy exit: a finished SoftCandy10 leaves the board
// and the board tells whoever listens (BoardEvents::bigCandyFlight: the HUD
// flies its big candy image); the board's part of the show is the burst on
// the world.
#include "engine/core/debug.h"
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
  if (GameManager* game = GameManager::Instance()) {
    engine::Ref<engine::Transform> burst = game->m_ParticleSystem;
    flight.burst = [burst] {
      if (!burst) return;
      burst->gameObject()->SetActive(true);
      if (auto* particles = burst->GetComponent<engine::ParticleSystem>()) particles->Play();
    };
  }
  engine::Destroy(fruit->gameObject());
  BoardEvents::Instance().bigCandyFlight.Invoke(flight);
}

}  // namespace Quorbex
