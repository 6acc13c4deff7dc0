/*
 * Wires the settings screen on entry and routes its buttons. Both sound buttons go through Switch,
 * which changes the flag, the stored value, the button picture and the mixer level together. The
 * stored value is the state before the press, so SettingSound can rebuild a switch by loading that
 * value and pressing the button once more. The player's picture comes from the main view's HUD and
 * is left as it is when that view is not found.
 */
#include "game/ui/screens/rewards/user_view.h"

#include "engine/core/debug.h"
#include "engine/platform/application.h"
#include "engine/storage/preference_store.h"
#include "game/resources/audio_manager.h"
#include "game/resources/global_data.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"

void UserView::InitView() {
  if (closeBtn) closeBtn->onClick.AddListener([this] { CloseView(); });
  if (userAgreementBtn) userAgreementBtn->onClick.AddListener([this] { OnClickUserAgreement(); });
  if (privacyPolicyBtn) privacyPolicyBtn->onClick.AddListener([this] { OnClickPrivacyPolicy(); });
  if (exitBtn) exitBtn->onClick.AddListener([this] { OnClickExit(); });
  if (bgSoundBtn) bgSoundBtn->onClick.AddListener([this] { OnClickBGSound(); });
  if (gameSoundBtn) gameSoundBtn->onClick.AddListener([this] { OnClickGameSound(); });
  beginTime = DateTime::Now();
  if (GameMainView* hud = UIManager::Instance()->GetView<GameMainView>(UIType::Game_Main_View))
    if (hud->userImage && userImage) userImage->sprite = hud->userImage->sprite;
  // An absent key reads as 0 and selects versionToggle; a non-zero value selects version1Toggle.
  if (engine::PreferenceStore::GetInt(DAY_REWARD_TYPE_KEY, 0) != 0) {
    if (version1Toggle) version1Toggle->SetIsOn(true);
  } else {
    if (versionToggle) versionToggle->SetIsOn(true);
  }
}

void UserView::CloseView() { UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None); }

void UserView::OnClickUserAgreement() { engine::Application::OpenURL(globalData::Termurl()); }

void UserView::OnClickPrivacyPolicy() { engine::Application::OpenURL(globalData::Policyurl()); }

void UserView::OnClickExit() {
  CloseView();
  engine::Debug::LogError("退出登录");
}

void UserView::OnClickBGSound() { Switch(isBGSound, BG_SOUND_KEY, bgSoundBtn.get(), "BGSoundGroup", BG_ON_DB); }

void UserView::OnClickGameSound() {
  Switch(isGameSound, GAME_SOUND_KEY, gameSoundBtn.get(), "GameSoundGroup", GAME_ON_DB);
}

void UserView::Switch(bool& state, const char* key, engine::Button* button, const char* parameter, float onDb) {
  // The old state is kept because the store gets it, not the new one: switching music off writes
  // 1.
  const bool old = state;
  state = !old;
  engine::PreferenceStore::SetInt(key, old ? 1 : 0);
  // Both sprites must be present before either is used, since the new state is the index.
  if (button && settingBtnImgs.size() >= 2)
    if (auto* image = button->GetComponent<engine::Image>()) image->sprite = settingBtnImgs[state ? 1 : 0];
  if (AudioManager* audio = AudioManager::instance(); audio && audio->audioMixer)
    audio->audioMixer->SetFloat(parameter, state ? onDb : OFF_DB);
}

void UserView::SettingSound() {
  // A stored 1 loads as on, and the press below turns it off and writes 1 again. An absent key
  // loads as off and ends up on.
  isBGSound = engine::PreferenceStore::GetInt(BG_SOUND_KEY, 0) == 1;
  OnClickBGSound();
  isGameSound = engine::PreferenceStore::GetInt(GAME_SOUND_KEY, 0) == 1;
  OnClickGameSound();
}
