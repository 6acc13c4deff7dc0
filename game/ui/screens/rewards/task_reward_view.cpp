/*
 * Shows the pass reward's amount and trades a watched video for a doubled one. The facade's
 * PassRewardRead brings the amount into ReuUI, which parses and writes it. PlayAdFunc puts three
 * listeners on the ad manager, and each answer ends in EndAd, which removes them and asks for the
 * doubled reward only after a complete video. A nonzero adListeners_.complete marks a video as
 * pending.
 */
#include "game/ui/screens/rewards/task_reward_view.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/core/debug.h"
#include "game/resources/audio_manager.h"
#include "game/sdk/ads_manager.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"
#include "game/util/funnel.h"
#include "game/util/text_format.h"

using VantorSDK::AdsManager;

namespace {

// A whole decimal number text, as the server sends amounts; false for anything else.
bool ParseAmount(const std::string& text, double& out) {
  if (text.empty() || text.size() > 64) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text and report no range error: "12500" passes, "12a" stops
  // early, while "0x10" gets through here and fails on its x below.
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  // strtod also reads hexadecimal, "inf" and "nan": only digits, sign, point and exponent pass.
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
      return false;
  out = v;
  return true;
}

}  // namespace

// Removes the listeners of a pending video without asking for a reward.
TaskRewardView::~TaskRewardView() { EndAd(false); }

void TaskRewardView::OnEnter() {
  m_GameMainView = engine::Ref<GameMainView>(UIManager::Instance()->GetView<GameMainView>(UIType::Game_Main_View));
  if (CloseBtn) CloseBtn->onClick.AddListener([this] { Close(); });
  if (CloseBtn1) CloseBtn1->onClick.AddListener([this] { Close(); });
  if (ADBtn) ADBtn->onClick.AddListener([this] { PlayAdFunc(); });
}

void TaskRewardView::OnActive() {
  // The amount comes after the popup opened: it shows once read.
  passReward_ = WebDataManager::inst()->PassRewardRead.Subscribe([this] { ReuUI(); });
  ReuUI();
}

void TaskRewardView::Close() { UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None); }

void TaskRewardView::ReuUI() {
  const auto& amount = UserData::inst()->PassRewardAmount;
  // After the ad button is pressed, a later read no longer rewrites the text or replays the sound.
  if (!amount || isAdd) return;
  double parsed = 0;
  if (!ParseAmount(*amount, parsed)) {
    engine::Debug::LogError("TaskRewardView: the pass reward amount \"" + amount->substr(0, 64) +
                            "\" is not a number; the amount shown stays as it was");
    return;
  }
  // An amount of "25000" gives 2.5, so rext is "2.50元" and the popup shows "+2.50元".
  const float yuan = float(parsed) / 10000.f;
  rext = TextFormat::Format("{0:N2}元", {yuan});
  if (TaskMoneyText) TaskMoneyText->SetText("+" + rext);
  AudioManager::PlayIfRegistered(AudioManager::REWARD_SOUND);
}

void TaskRewardView::PlayAdFunc() {
  isAdd = true;
  if (AdPending()) return;  // one video at a time
  WebDataManager::inst()->showad();
  AdsManager* ads = AdsManager::instance.get();
  if (!ads) {
    engine::Debug::LogWarning("TaskRewardView: no ad manager, so no video and no doubled reward");
    return;
  }
  engine::Ref<TaskRewardView> self(this);
  adListeners_.complete = ads->onRewardComplete.AddListener([self] {
    if (TaskRewardView* v = self.get()) v->EndAd(true);
  });
  adListeners_.interrupt = ads->onRewardInterrupt.AddListener([self] {
    if (TaskRewardView* v = self.get()) v->EndAd(false);
  });
  adListeners_.error = ads->onRewardPlayError.AddListener([self] {
    if (TaskRewardView* v = self.get()) v->EndAd(false);
  });
  // Comes after the listeners are in place, so an answer given during the call is not lost.
  AdsManager::ShowRewardVideo(AD_PLACEMENT);
}

void TaskRewardView::EndAd(bool watched) {
  // Lets one video count once: a second answer finds no pending ids and returns.
  if (!AdPending()) return;
  if (AdsManager* ads = AdsManager::instance.get()) {
    ads->onRewardComplete.RemoveListener(adListeners_.complete);
    ads->onRewardInterrupt.RemoveListener(adListeners_.interrupt);
    ads->onRewardPlayError.RemoveListener(adListeners_.error);
  }
  adListeners_ = {};
  if (watched) Funnel::Reached(Funnel::VIDEO_WATCHED, {{"placement", AD_PLACEMENT}});
  // TaskLevelNum is the stage WithdrawCashView::Claim stored before it opened this popup; Claim
  // passed false for the last argument, and true here asks for the doubled reward.
  if (watched) WebDataManager::inst()->GetPassReward(UserData::inst()->TaskLevelNum, true);
}
