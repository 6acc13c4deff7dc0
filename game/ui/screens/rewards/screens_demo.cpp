/*
 * Steps through six popups and then the guide's four steps, driven by a frame counter. Start
 * plants sample player values and opens the HUD before the first popup, since the screens read
 * those values when they are filled. Update turns the frame count into a screen index and calls
 * Show once for each change; after the last index the final screen stays up.
 */
#include "game/ui/screens/rewards/screens_demo.h"

#include "engine/storage/preference_store.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"
#include "game/ui/screens/rewards/newbie_guide_view.h"
#include "game/ui/screens/rewards/withdraw_record_panel.h"

namespace {

constexpr UIType kPopups[] = {UIType::Game_Cash_View,        UIType::Game_Task_Reward_View,
                              UIType::Game_Red_Envelope_View, UIType::Game_Withdraw_Red_Envelope,
                              UIType::Game_User_View,        UIType::Game_Withdraw_Record_View};
constexpr int kPopupCount = int(std::size(kPopups));
constexpr int kGuideSteps = 4;

}  // namespace

void ScreensDemo::Start() {
  UserData* user = UserData::inst();
  user->userCoinsNum = 12345678.f;  // 1234.5678 yuan on the withdrawal screen
  user->EightiethNum = 3;
  user->UserLevel = 12;
  // Tasks with a stage up to 5 show as claimable, as a row compares its stage with CurLevel - 1.
  user->CurLevel = 6;
  user->TaskCollection = {1, 2};
  user->PassRewardAmount = "12345678";
  user->AllBigSynthesisNum = 3;
  engine::PreferenceStore::SetInt(NewbieGuideView::DAY_REWARD_TYPE_KEY, 1);
  UIManager::Instance()->ShowView<GameMainView>(UIType::Game_Main_View);
}

void ScreensDemo::Update() {
  // With 60 frames per screen, frames 0 to 59 give index 0 and frame 60 gives 1. A setting of zero
  // or less counts as 1, which avoids a division by zero.
  const int index = frame_ / (framesPerScreen > 0 ? framesPerScreen : 1);
  ++frame_;
  if (index != shown_ && index < kPopupCount + kGuideSteps) Show(index);
}

void ScreensDemo::Show(int index) {
  UIManager* ui = UIManager::Instance();
  if (shown_ >= 0 && shown_ < kPopupCount) ui->CloseView(kPopups[shown_], true, UIViewAniType::None);
  shown_ = index;
  if (index < kPopupCount) {
    if (index == 1) ui->CloseView(UIType::Game_Cash_View, true, UIViewAniType::None);
    ui->ShowView(kPopups[index], UIViewAniType::None, false);
    if (kPopups[index] == UIType::Game_Withdraw_Record_View) {
      Withdrawals page;
      page.records = {{"2026-12-20 10:12", 0.3f, "已到账", "", ""},
                      {"2026-12-22 19:40", 888.f, "审核中", "", ""},
                      {"2026-12-23 08:05", 1288.f, "已到账", "", ""}};
      WebDataManager::inst()->withdrawalsRecords = page;
      if (auto* panel = ui->GetView<WithdrawRecordPanel>(UIType::Game_Withdraw_Record_View)) panel->RecherUI();
    }
    return;
  }
  const int step = index - kPopupCount + 1;  // the guide's steps 1 to 4
  if (step == 1) {
    // Clears any step left by an earlier run, so that the guide starts at step 1 when it is
    // entered.
    engine::PreferenceStore::SetInt(NewbieGuideView::GUIDANCE_STEPS_KEY, 0);
    ui->ShowView(UIType::Game_Newbie_Guide_View, UIViewAniType::None, false);
    return;
  }
  auto* guide = ui->GetView<NewbieGuideView>(UIType::Game_Newbie_Guide_View);
  if (!guide) return;
  // The demo jumps between steps without the closing animations, so the previous panel has to be
  // hidden by hand.
  for (auto& s : guide->step)
    if (s) s->SetActive(false);
  // In normal play the third panel is shown by the callback that closes step 2; Gudiances(3) only
  // stores the step, so the panel is switched on here.
  if (step == 3) {
    if (guide->step.size() > 2 && guide->step[2]) guide->step[2]->SetActive(true);
  } else {
    guide->Gudiances(step);
  }
}
