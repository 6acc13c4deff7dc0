// CertifictionPanel: the real-name verification of a new player, shown by
// the login screen. The player types the name on the identity card and the
// 18-character ID number; the panel checks both locally, sends one signed
// check to the identity service (see identity_check.h) and, on a pass,
// records it ("RealName" 1, and "WXToken" "1" when no token is stored),
// marks the player's progress as verified and opens the game scene. A minor
// sees a notice first and enters with its button. A check that gets no
// readable answer (no network) says so, apart from a refusal.
//
// At most one check is in flight: a new submit stops the one before, so
// only the last answer counts. Every object is assigned in the scene.
#pragma once
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "game/ui/framework/base_view.h"

class CertifictionPanel : public BaseView {
  DROVIK_COMPONENT(CertifictionPanel)

  CertifictionPanel() = default;

  engine::Ref<engine::InputField> nameInput;  // the name as typed
  engine::Ref<engine::InputField> idInput;    // the ID number as typed
  engine::Ref<engine::Text> Tips;             // the tip line; its parent is the tip box
  engine::Ref<engine::Button> GoTobtn;        // submit
  engine::Ref<engine::GameObject> nonageTips;  // the notice shown to a minor
  engine::Ref<engine::Button> Cancelbtn;      // the notice's button that enters the game
  engine::Coroutine verifyRoutine;            // the check in flight; none when 0

  // Seconds a local check's tip and a refusal's tip stay up.
  static constexpr float INPUT_TIP_SECONDS = 1.0f;
  static constexpr float FAIL_TIP_SECONDS = 2.0f;
  // The tip when the service could not be reached or gave no readable
  // answer; a readable refusal says "认证失败".
  static constexpr const char* NETWORK_FAILURE_TIP = "网络异常，请稍后重试";

  void submit();
  // The local checks; each true when the input passes. A failed name check
  // sets the tip text.
  bool checkNameInput();
  bool checkIDInput();
  // A UTF-16 unit in U+4E00..U+9FA5; every unit of `ch` so (true for none).
  static bool isChinese(char16_t c);
  static bool checkString(const std::u16string& ch);
  // Signs and starts the identity check, replacing one in flight.
  void SendToVerify(const std::string& name, const std::string& id);
  // The passed state of an adult, and of the reviewer identity.
  void Hide();
  void HidePanel();

  template <class V>
  void Fields(V& v) {
    v("nameInput", nameInput);
    v("idInput", idInput);
    v("Tips", Tips);
    v("GoTobtn", GoTobtn);
    v("nonageTips", nonageTips);
    v("Cancelbtn", Cancelbtn);
  }

protected:
  void OnActive() override;

private:
  engine::Routine VerifyRoutine(std::string body, std::string url);
  engine::Routine HideTipsAfter(float seconds);
  void ShowTips(float seconds);
  void SetTip(const std::string& text);
  void StorePassed();
  std::string TypedName() const;
  std::string TypedId() const;
  engine::Coroutine tipRoutine_;
  bool bound_ = false;
};
