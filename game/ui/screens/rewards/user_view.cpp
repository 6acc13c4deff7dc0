/*
 * Runs the settings screen. InitView wires the buttons and restores the stored choices when the
 * view is made; OnActive refreshes the name and id at each showing. A sound press and the restore
 * both go through Switch, which changes the field, the store, the sprite and the mixer together.
 * Logging out passes from the question to ConfirmExit, which drops the session before the login
 * scene loads.
 */
#include "game/ui/screens/rewards/user_view.h"

#include "engine/core/debug.h"
#include "engine/platform/application.h"
#include "engine/storage/preference_store.h"
#include "game/resources/audio_manager.h"
#include "engine/core/scene.h"
#include "game/resources/global_data.h"
#include "game/server/user_data.h"
#include "game/server/web_request.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/policy_page_view.h"
#include "game/ui/screens/game_main_view.h"

void UserView::InitView() {
  if (closeBtn) closeBtn->onClick.AddListener([this] { CloseView(); });
  if (userAgreementBtn) userAgreementBtn->onClick.AddListener([this] { OnClickUserAgreement(); });
  if (privacyPolicyBtn) privacyPolicyBtn->onClick.AddListener([this] { OnClickPrivacyPolicy(); });
  if (exitBtn) exitBtn->onClick.AddListener([this] { OnClickExit(); });
  if (bgSoundBtn) bgSoundBtn->onClick.AddListener([this] { OnClickBGSound(); });
  if (gameSoundBtn) gameSoundBtn->onClick.AddListener([this] { OnClickGameSound(); });
  beginTime = DateTime::Now();
  // Without a HUD or its picture, the template's own sprite stays.
  if (GameMainView* hud = UIManager::Instance()->GetView<GameMainView>(UIType::Game_Main_View))
    if (hud->userImage && userImage) userImage->sprite = hud->userImage->sprite;
  if (engine::PreferenceStore::GetInt(DAY_REWARD_TYPE_KEY, 0) != 0) {
    if (version1Toggle) version1Toggle->SetIsOn(true);
  } else {
    if (versionToggle) versionToggle->SetIsOn(true);
  }
  if (exitConfirmBtn) exitConfirmBtn->onClick.AddListener([this] { ConfirmExit(); });
  if (exitCancelBtn) exitCancelBtn->onClick.AddListener([this] { CancelExit(); });
  if (exitConfirm) exitConfirm->SetActive(false);
  // The switches show what the player chose, also after a restart.
  SettingSound();
}

void UserView::OnActive() {
  ShowPlayer();
  // A screen closed while the question was open must not show it again.
  if (exitConfirm) exitConfirm->SetActive(false);
}

void UserView::ShowPlayer() {
  const UserData* data = UserData::inst();
  // Before the player record has come, the template's guest name stays.
  if (userName && !data->userName.empty()) userName->SetText(data->userName);
  if (userID && !data->UserUniqueID.empty()) userID->SetText("ID：" + data->UserUniqueID);
}

void UserView::CloseView() { UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None); }

void UserView::OnClickUserAgreement() { PolicyPages::Open(PolicyPage::Terms); }

void UserView::OnClickPrivacyPolicy() { PolicyPages::Open(PolicyPage::Privacy); }

void UserView::OnClickExit() {
  if (exitConfirm) exitConfirm->SetActive(true);
  else ConfirmExit();  // a template without the question logs out at once
}

void UserView::CancelExit() {
  if (exitConfirm) exitConfirm->SetActive(false);
}

void UserView::ConfirmExit() {
  CancelExit();
  CloseView();
  engine::Debug::Log("退出登录");
  // Forgotten before the scene change, so the login scene does not start with the old session.
  WebRequest::ForgetCredentials();
  if (AudioManager* audio = AudioManager::registered()) audio->Stop(AudioManager::MUSIC);
  engine::SceneManager::LoadScene(LOGIN_SCENE);
}

void UserView::OnClickBGSound() { Switch(isBGSound, BG_SOUND_KEY, bgSoundBtn.get(), "BGSoundGroup", BG_ON_DB); }

void UserView::OnClickGameSound() {
  Switch(isGameSound, GAME_SOUND_KEY, gameSoundBtn.get(), "GameSoundGroup", GAME_ON_DB);
}

// The stored number is the state before the press: switching off from on stores 1, shows sprite 0
// and sets OFF_DB. With fewer than two sprites the picture is left alone.
void UserView::Switch(bool& state, const char* key, engine::Button* button, const char* parameter, float onDb) {
  const bool old = state;
  state = !old;
  engine::PreferenceStore::SetInt(key, old ? 1 : 0);
  if (button && settingBtnImgs.size() >= 2)
    if (auto* image = button->GetComponent<engine::Image>()) image->sprite = settingBtnImgs[state ? 1 : 0];
  if (AudioManager* audio = AudioManager::instance(); audio && audio->audioMixer)
    audio->audioMixer->SetFloat(parameter, state ? onDb : OFF_DB);
}

// Loads the opposite of the wanted state and lets Switch flip it. A stored 1 gives true, which
// Switch turns to false, storing 1 again and muting the group; a missing key gives false, which
// ends as on with 0 stored. The stored meaning thus survives each restore.
void UserView::SettingSound() {
  isBGSound = engine::PreferenceStore::GetInt(BG_SOUND_KEY, 0) == 1;
  OnClickBGSound();
  isGameSound = engine::PreferenceStore::GetInt(GAME_SOUND_KEY, 0) == 1;
  OnClickGameSound();
}
