// FruitManager's largest-candy exit: a finished SoftCandy10 leaves the board
// and the board tells the HUD (BoardEvents::bigCandyFlight), which flies its
// big candy image; the board's part of the show is the burst on the world.
#include "engine/core/debug.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_manager.h"
#include "sim/board/board_events.h"
#include "game/util/funnel.h"
#include "game/ui/framework/ui_manager.h"

namespace Quorbex {

engine::Vector2 FruitManager::FixedLayerPoint(engine::Vector3 world) const {
  UIManager* ui = UIManager::Instance();
  if (!m_MainCamera || !ui) return {};
  engine::Vector3 screen = m_MainCamera->WorldToScreenPoint(world);
  return ui->ScreenToFixedLayerPoint({screen.x, screen.y});
}

void FruitManager::SoftCandyMove(engine::Ref<Fruit> fruit) {
  if (!fruit) return;
  BoardFlight flight;
  flight.hudPosition = FixedLayerPoint(fruit->transform()->position());
  if (GameManager* game = GameManager::Instance()) {
    engine::Ref<engine::Transform> burst = game->m_ParticleSystem;
    flight.burst = [burst] {
      if (!burst) return;
      burst->gameObject()->SetActive(true);
      if (auto* particles = burst->GetComponent<engine::ParticleSystem>()) particles->Play();
    };
  }
  engine::Destroy(fruit->gameObject());
  Funnel::Reached(Funnel::PASS);
  BoardEvents::Instance().bigCandyFlight.Invoke(flight);
}

}  // namespace Quorbex
