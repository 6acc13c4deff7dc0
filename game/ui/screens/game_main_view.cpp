#include "game/ui/screens/game_main_view.h"

#include "engine/core/debug.h"
#include "game/ui/framework/ui_manager.h"

void GameMainView::OnEnter() {}

void GameMainView::OnActive() { Refresh(); }

void GameMainView::Refresh() {}

void GameMainView::SingleSyntheticRewards(engine::Vector2) {}

void GameMainView::MultipleSyntheticRewards() {
  m_MultipleSynthetic += 1;
  if (m_MultipleSynthetic <= 2) {
    UIManager::Instance()->ShowView(UIType::Game_Red_Envelope_View, UIViewAniType::None, false);
  } else {
    m_MultipleSynthetic = 0;
    engine::Debug::LogError("播放插屏广告");
  }
}
