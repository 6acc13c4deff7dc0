// RedEnvelopeView: the red-envelope popup the HUD opens after merges. Both
// buttons close it; its texts keep the template's content.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/resources/audio_manager.h"
#include "game/ui/framework/base_view.h"

class RedEnvelopeView : public BaseView {
  DROVIK_COMPONENT(RedEnvelopeView)

  RedEnvelopeView() = default;

  void Init();
  void Refresh() {}

  engine::Ref<engine::Text> redEnvelopeText, cashBalanceText;
  engine::Ref<engine::Button> adRewardBtn, rewardBtn;

  template <class V>
  void Fields(V& v) {
    v("redEnvelopeText", redEnvelopeText);
    v("cashBalanceText", cashBalanceText);
    v("adRewardBtn", adRewardBtn);
    v("rewardBtn", rewardBtn);
  }

protected:
  void OnEnter() override { Init(); }
  void OnActive() override { AudioManager::PlayIfRegistered(AudioManager::REWARD_SOUND); }
};

// WithdrawRedEnvelopeView: the red-envelope balance popup; its button leads
// to the withdrawal history, which opens above it.
class WithdrawRedEnvelopeView : public BaseView {
  DROVIK_COMPONENT(WithdrawRedEnvelopeView)

  WithdrawRedEnvelopeView() = default;

  void Init();

  engine::Ref<engine::Button> closeBtn;
  engine::Ref<engine::Text> redEnvelopeText, withdrawalAmount, withdrawalRatio;
  engine::Ref<engine::Button> withdrawalBtn;

  template <class V>
  void Fields(V& v) {
    v("closeBtn", closeBtn);
    v("redEnvelopeText", redEnvelopeText);
    v("withdrawalAmount", withdrawalAmount);
    v("withdrawalRatio", withdrawalRatio);
    v("withdrawalBtn", withdrawalBtn);
  }

protected:
  void OnEnter() override { Init(); }
};
