// NewbieGuideView: the first-run guide. Its step panels walk a new player
// through choosing a withdrawal type (normal or worry-free, kept under
// "dayRewardType" for the settings screen) and a first red-envelope
// presentation. How far the player got is kept under "GuidanceSteps"
// (1 to 4); a guide created again enters the stored step.
//
// The guide opens when the game scene loads for a player who has never
// started it ("GuidanceSteps" absent or 0). Step 3's button enters step 4,
// which shows the envelope panel and starts the count-up and the green
// envelope's routine; the green envelope's button, once enabled, starts
// the red envelope's routine, and the red envelope's button ends the guide.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/ui/framework/base_view.h"

class NewbieGuideView : public BaseView {
  DROVIK_COMPONENT(NewbieGuideView)

  NewbieGuideView() = default;

  static constexpr const char* GUIDANCE_STEPS_KEY = "GuidanceSteps";
  static constexpr const char* DAY_REWARD_TYPE_KEY = "dayRewardType";
  static constexpr int COUNT_TICKS = 100;          // the gift counts up from 0 in this many steps
  static constexpr float COUNT_TICK = 0.02f;       // seconds per count-up step
  static constexpr float GIFT_WAIT_SECONDS = 5.f;  // for the server's answer; then no amount
  static constexpr float GREEN_PULSE_PAUSE = 5.f;  // seconds between green pulses

  // Enters step `_step` (1 to 4; any other does nothing).
  void Gudiances(int _step);

  // The step-4 routines. NumberAddAni asks the server for the new player's gift and counts the
  // envelope up to it in yuan; with nothing paid the envelope shows no amount.
  engine::Routine NumberAddAni();
  engine::Routine PlayAnimationAndWaitGreen();
  engine::Routine PlayAnimationAndWaitRed();

  // Opens the guide when the game scene (build index 1) loads and the guide
  // was never started; installed once by the game's set-up, `enabled` false
  // removes it.
  static void InstallOpenOnGameStart(bool enabled);
  // Whether an open guide shows one of its step panels now (its shades take
  // the pointer from the board below).
  static bool Showing();

  std::vector<engine::Ref<engine::GameObject>> step;  // the step panels, 0 to 3
  engine::Ref<engine::Toggle> toggle1;  // normal withdrawal
  engine::Ref<engine::Toggle> toggle2;  // worry-free withdrawal; ends step 1
  engine::Ref<engine::Button> step2Btn;
  engine::Ref<engine::Transform> stepImage;
  engine::Ref<engine::Button> step3Btn;  // enters step 4
  engine::Ref<engine::GameObject> step3RedObj;
  engine::Ref<engine::GameObject> step4Green;  // clips "GreenAni", "GreenAni1", "GreenAni2", "GreenAni3"
  engine::Ref<engine::Text> step4GreenText;
  engine::Ref<engine::Button> step4GreenBtn;
  engine::Ref<engine::Button> step4RedBtn;
  engine::Ref<engine::GameObject> step4GreenBg, step4RedBg;
  engine::Ref<engine::GameObject> step4Red;  // clips "RedAni", "RedAni1"
  engine::Ref<engine::Button> step5Btn, step5Btn1, step5CloseBtn;
  int32_t _step = 0;  // "GuidanceSteps" at creation

  template <class V>
  void Fields(V& v) {
    v("step", step);
    v("toggle1", toggle1);
    v("toggle2", toggle2);
    v("step2Btn", step2Btn);
    v("stepImage", stepImage);
    v("step3Btn", step3Btn);
    v("step3RedObj", step3RedObj);
    v("step4Green", step4Green);
    v("step4GreenText", step4GreenText);
    v("step4GreenBtn", step4GreenBtn);
    v("step4RedBtn", step4RedBtn);
    v("step4GreenBg", step4GreenBg);
    v("step4RedBg", step4RedBg);
    v("step4Red", step4Red);
    v("step5Btn", step5Btn);
    v("step5Btn1", step5Btn1);
    v("step5CloseBtn", step5CloseBtn);
  }

protected:
  void OnEnter() override { InitView(); }

private:
  void InitView();
  engine::GameObject* Step(size_t index) const;
  void ShowStep(size_t index, bool on);
  void CloseStep(size_t index, std::function<void()> then);
  void StartStep4();
  float PlayClip(engine::GameObject* target, const char* clip);
  engine::Coroutine greenRoutine_;
  bool step3Wired_ = false;
};
