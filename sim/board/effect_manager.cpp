/*
 * Lends out merge effects and takes them back. ShowEffect gets one from GetEffect, places it and
 * starts its timed show; when the time is up, OnEffectShowEndAction switches it off and queues it
 * for a later call. Init has to come first, as new effects are made from the template it loads.
 */
#include "sim/board/effect_manager.h"

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "sim/board/res_path_define.h"

namespace Quorbex {

void EffectManager::Init(const BoardContext&) {
  m_EffectPrefab = engine::Ref<engine::GameObject>(engine::Resources::LoadPrefab(ResPathDefine::EFFECT_PREFAB_PATH));
  if (!m_EffectPrefab)
    engine::Debug::LogError(std::string("Quorbex.EffectManager") + "/Init()/m_EffectPrefab Loaded is null, path = " +
                            ResPathDefine::EFFECT_PREFAB_PATH);
  m_IdleEffectQueue.clear();
}

void EffectManager::Destroy() {
  m_EffectPrefab.reset();
  for (auto& e : m_IdleEffectQueue)
    if (e) engine::Destroy(e->gameObject());
  m_IdleEffectQueue.clear();
}

Effect* EffectManager::GetEffect() {
  // Effects destroyed from outside (a scene unload) are skipped.
  while (!m_IdleEffectQueue.empty()) {
    Effect* e = m_IdleEffectQueue.front().get();
    m_IdleEffectQueue.pop_front();
    if (!e || e->IsDestroyRequested()) continue;
    // Active again before Show starts the wait on it, because an inactive object's wait is
    // stopped.
    e->gameObject()->SetActive(true);
    return e;
  }
  if (!m_EffectPrefab) return nullptr;
  engine::GameObject* go = engine::Instantiate(m_EffectPrefab.get());
  if (!go) return nullptr;
  ++createdCount_;
  return go->AddComponent<Effect>();
}

void EffectManager::ShowEffect(engine::Vector3 pos) {
  Effect* effect = GetEffect();
  if (!effect) return;
  effect->transform()->SetPosition(pos);
  // The callback holds a bare pointer to this manager, which must therefore outlive the effects
  // still showing.
  effect->Show([this](Effect* e) { OnEffectShowEndAction(e); });
}

void EffectManager::OnEffectShowEndAction(Effect* effect) {
  effect->gameObject()->SetActive(false);
  m_IdleEffectQueue.emplace_back(effect);
}

}  // namespace Quorbex
