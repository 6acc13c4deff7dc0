// UserView: the settings screen: the player's picture, the withdrawal type
// chosen in the newbie guide, the user agreement and privacy policy pages, a
// log-out button and the music and game-sound switches.
//
// Each switch stores, under "BGSound" / "GameSound", the state it had before
// it was pressed (1 = it was on, so the press turned it off), and sets its
// mixer group: music at 0 dB when on, game sounds at -13 dB; -80 dB when off.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/ui/framework/base_view.h"
#include "game/util/date_time.h"

class UserView : public BaseView {
  DROVIK_COMPONENT(UserView)

  UserView() = default;

  static constexpr const char* BG_SOUND_KEY = "BGSound";
  static constexpr const char* GAME_SOUND_KEY = "GameSound";
  static constexpr const char* DAY_REWARD_TYPE_KEY = "dayRewardType";
  static constexpr float BG_ON_DB = 0.f;
  static constexpr float GAME_ON_DB = -13.f;
  static constexpr float OFF_DB = -80.f;

  void CloseView();
  void OnClickUserAgreement();
  void OnClickPrivacyPolicy();
  void OnClickExit();
  void OnClickBGSound();
  void OnClickGameSound();
  // Restores both switches from the preference store (nothing calls it yet).
  void SettingSound();

  engine::Ref<engine::Button> closeBtn;
  engine::Ref<engine::Text> userName, userID;
  engine::Ref<engine::Image> userImage;
  engine::Ref<engine::Toggle> versionToggle, version1Toggle;  // normal, worry-free withdrawal
  engine::Ref<engine::Button> userAgreementBtn, privacyPolicyBtn;
  engine::Ref<engine::Button> exitBtn;
  engine::Ref<engine::Button> bgSoundBtn, gameSoundBtn;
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
  }

protected:
  void OnEnter() override { InitView(); }

private:
  void InitView();
  // One switch: flips `state`, stores the old state, shows the sprite and
  // sets the mixer parameter.
  void Switch(bool& state, const char* key, engine::Button* button, const char* parameter, float onDb);
};
