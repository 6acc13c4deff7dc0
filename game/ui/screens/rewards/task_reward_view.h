// TaskRewardView: the pass reward popup shown after a task claim. It shows
// the reward from the server and offers to double it by watching a rewarded
// video: the doubled reward is asked for only when the video was watched to
// the end (a video closed early or one that cannot play asks for nothing).
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/sdk/ad_network_video.h"
#include "game/server/facade_event.h"
#include "game/ui/framework/base_view.h"

class GameMainView;

class TaskRewardView : public BaseView {
  DROVIK_COMPONENT(TaskRewardView)

  TaskRewardView() = default;
  ~TaskRewardView() override;

  // The rewarded video's placement name in the SDK's reports.
  // The ad placement: for the SDK's reports and the ad network's confirmation.
  static constexpr const char* AD_PLACEMENT = VantorSDK::AdNetworkVideo::PLACEMENT_PASS_DOUBLE;

  // Writes UserData::PassRewardAmount (1/10000 yuan) as "+1,234.57元";
  // nothing when the amount is absent or the ad button was pressed.
  void ReuUI();
  // The ad button: plays a rewarded video, then asks for the doubled reward.
  void PlayAdFunc();

  engine::Ref<engine::Button> CloseBtn, CloseBtn1, ADBtn;
  engine::Ref<engine::Text> TaskMoneyText;
  std::string rext;     // the last amount written, without the plus sign
  bool isAdd = false;   // the ad button was pressed; never cleared
  engine::Ref<GameMainView> m_GameMainView;

  // True while a video started by this popup has not answered yet.
  bool AdPending() const { return adListeners_.complete != 0; }

  template <class V>
  void Fields(V& v) {
    v("CloseBtn", CloseBtn);
    v("CloseBtn1", CloseBtn1);
    v("ADBtn", ADBtn);
    v("TaskMoneyText", TaskMoneyText);
  }

protected:
  void OnEnter() override;
  void OnActive() override;
  void OnInactive() override { passReward_.Reset(); }

private:
  void Close();
  void EndAd(bool watched);
  struct {
    int complete = 0, interrupt = 0, error = 0;
  } adListeners_;
  Subscription passReward_;  // on the facade's PassRewardRead while the popup is shown
};
