/*
 * Wires the buttons of the two red-envelope popups as each is entered: three of them close their
 * own popup by its view id, while withdrawalBtn opens the withdrawal history and leaves its popup
 * open; a button the template lacks is skipped.
 */
#include "game/ui/screens/rewards/red_envelope_view.h"

#include "engine/core/debug.h"
#include "game/ui/framework/ui_manager.h"

void RedEnvelopeView::Init() {
  if (adRewardBtn)
    adRewardBtn->onClick.AddListener([this] {
      engine::Debug::Log("播放广告");
      UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None);
    });
  if (rewardBtn)
    rewardBtn->onClick.AddListener([this] {
      engine::Debug::Log("关闭界面");
      UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None);
    });
}

void WithdrawRedEnvelopeView::Init() {
  if (closeBtn)
    closeBtn->onClick.AddListener([this] { UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None); });
  if (withdrawalBtn)
    withdrawalBtn->onClick.AddListener(
        [] { UIManager::Instance()->ShowView(UIType::Game_Withdraw_Record_View, UIViewAniType::None, false); });
}
