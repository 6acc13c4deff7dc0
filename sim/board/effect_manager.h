// EffectManager: shows the merge effect at a point, reusing finished effect
// objects from a first-in first-out pool that never shrinks while the scene lives.
#pragma once
#include <deque>

#include "engine/core/game_object.h"
#include "sim/board/effect.h"
#include "sim/board/i_manager.h"

namespace Quorbex {

class EffectManager : public IManager {
public:
  engine::Ref<engine::GameObject> m_EffectPrefab;     // "Prefabs/Particle_1"
  std::deque<engine::Ref<Effect>> m_IdleEffectQueue;  // finished effects, inactive, oldest first

  // Loads the template (an error is logged when it is missing) and empties the pool.
  void Init(const BoardContext& context) override;
  void Update() override {}
  // Drops the template and destroys the idle effects; effects still showing
  // go with the scene.
  void Destroy() override;

  // Shows an effect at world position `pos` (nothing without a template).
  void ShowEffect(engine::Vector3 pos);
  // A pooled effect (activated) or a new one from the template; null without a template.
  Effect* GetEffect();
  void OnEffectShowEndAction(Effect* effect);

  // Effect objects made so far by this manager.
  int createdCount() const { return createdCount_; }

private:
  int createdCount_ = 0;
};

}  // namespace Quorbex
