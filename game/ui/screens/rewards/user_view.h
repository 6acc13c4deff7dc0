// UserView: the settings screen: the player's picture, name and id (from the
// server's player record), the withdrawal type chosen in the newbie guide,
// the user agreement and privacy policy pages, a log-out button and the
// music and game-sound switches.
//
// Each switch stores, under "BGSound" / "GameSound", the state it had before
// it was pressed (1 = it was on, so the press turned it off), and sets its
// mixer group: music at 0 dB when on, game sounds at -13 dB; -80 dB when off.
// The screen shows the stored states when it is made (SettingSound).
//
// Logging out asks first; then the stored session (bearer token and signing
// key) is forgotten, the music stops and the login scene comes back. The
// progress stays on the server for the next login.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/resources/audio_manager.h"
#include "game/ui/framework/base_view.h"
#include "game/util/date_time.h"

class UserView : public BaseView {
  DROVIK_COMPONENT(UserView)

  UserView() = default;

  static constexpr const char* BG_SOUND_KEY = AudioManager::MUSIC_SWITCH_KEY;
  static constexpr const char* GAME_SOUND_KEY = AudioManager::GAME_SOUND_SWITCH_KEY;
  static constexpr const char* DAY_REWARD_TYPE_KEY = "dayRewardType";
  static constexpr float BG_ON_DB = AudioManager::MUSIC_ON_DB;
  static constexpr float GAME_ON_DB = AudioManager::GAME_SOUND_ON_DB;
  static constexpr float OFF_DB = AudioManager::SWITCH_OFF_DB;
  static constexpr int LOGIN_SCENE = 0;

  void CloseView();
  void OnClickUserAgreement();
  void OnClickPrivacyPolicy();
  // Asks whether to log out (the exit button).
  void OnClickExit();
  // The answer: logs out, or keeps the screen as it was.
  void ConfirmExit();
  void CancelExit();
  void OnClickBGSound();
  void OnClickGameSound();
  // Restores both switches from the preference store (the screen does when it is made).
  void SettingSound();
  // The player's name and id as the server's player record gave them.
  void ShowPlayer();

  engine::Ref<engine::Button> closeBtn;
  engine::Ref<engine::Text> userName, userID;
  engine::Ref<engine::Image> userImage;
  engine::Ref<engine::Toggle> versionToggle, version1Toggle;  // normal, worry-free withdrawal
  engine::Ref<engine::Button> userAgreementBtn, privacyPolicyBtn;
  engine::Ref<engine::Button> exitBtn;
  engine::Ref<engine::Button> bgSoundBtn, gameSoundBtn;
  engine::Ref<engine::GameObject> exitConfirm;                  // the question before logging out
  engine::Ref<engine::Button> exitConfirmBtn, exitCancelBtn;
  std::vector<std::shared_ptr<engine::Sprite>> settingBtnImgs;  // 0: switch off, 1: switch on
  bool isBGSound = true, isGameSound = true;
  bool isVibrate = true, isVoicePrompts = true;
  DateTime beginTime;  // local time at creation

  template <class V>
  void Fields(V& v) {
    v("closeBtn", closeBtn);
    v("userName", userName);
    v("userID", userID);
    v("userImage", userImage);
    v("versionToggle", versionToggle);
    v("version1Toggle", version1Toggle);
    v("userAgreementBtn", userAgreementBtn);
    v("privacyPolicyBtn", privacyPolicyBtn);
    v("exitBtn", exitBtn);
    v("bgSoundBtn", bgSoundBtn);
    v("gameSoundBtn", gameSoundBtn);
    v("settingBtnImgs", settingBtnImgs);
    v("exitConfirm", exitConfirm);
    v("exitConfirmBtn", exitConfirmBtn);
    v("exitCancelBtn", exitCancelBtn);
  }

protected:
  void OnEnter() override { InitView(); }
  void OnActive() override;

private:
  void InitView();
  // One switch: flips `state`, stores the old state, shows the sprite and
  // sets the mixer parameter.
  void Switch(bool& state, const char* key, engine::Button* button, const char* parameter, float onDb);
};
