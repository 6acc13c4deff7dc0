// LoginPanel: the first screen of the game, in the login scene. A new player
// ticks the agreement (the user agreement and the privacy policy) and presses
// start; a player who has passed before (a "WXToken" is stored) goes straight
// on. A two-second progress bar follows; then the game scene is loaded when
// the real-name step is done ("RealName" 1), and the verification panel is
// shown otherwise. The screen ends with the login scene.
//
// Every object below is assigned in the scene (Scenes/Login). When it first
// becomes active the screen hands itself to WebDataManager as the login
// screen an anti-addiction status reply opens the game from.
#pragma once
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "game/server/web_data_manager.h"
#include "game/ui/framework/base_view.h"

class LoginPanel : public BaseView, public LoginSceneOpener {
  DROVIK_COMPONENT(LoginPanel)

  LoginPanel() = default;

  engine::Ref<engine::Button> BeginBtn;                // the start button
  engine::Ref<engine::Toggle> BeginToggle;             // the agreement is accepted
  engine::Ref<engine::Button> ToggleBtn;               // flips BeginToggle
  engine::Ref<engine::CanvasGroup> BeginCanvasGroup;   // the reminder hidden once the agreement is ticked
  engine::Ref<engine::Slider> BeginSlide;              // the progress bar, 0 to 1
  bool IsShowBegin = false;                            // the progress bar is filling
  engine::Ref<engine::GameObject> loginPanel;          // the block hidden when the progress starts
  engine::Ref<engine::Button> UsedataBtn, UsedataBtn1;  // open the user agreement
  engine::Ref<engine::Button> ProxyBtn, ProxyBtn1;      // open the privacy policy
  engine::Ref<engine::Button> AgeOpenBtn;              // shows the age-rating notice
  engine::Ref<engine::GameObject> AgeObj;              // the age-rating notice
  engine::Ref<engine::Button> AgeCloseBtn;             // hides it
  engine::Ref<engine::GameObject> AgreeObj;            // the prompt to accept the agreement
  engine::Ref<engine::Button> AgreePanelBtn;           // the prompt's accept-and-enter button
  engine::Ref<engine::Button> AgreePanelCloseBtn;      // closes the prompt
  engine::Ref<engine::GameObject> CertifictionPanel;   // the real-name verification panel

  // Seconds the progress bar runs before the screen is left; the bar starts at
  // START_PROGRESS and gains one unit per second.
  static constexpr float OPEN_SECONDS = 2.0f;
  static constexpr float START_PROGRESS = 0.2f;
  // Seconds between the prompt's accept and the progress bar.
  static constexpr float ENTER_DELAY_SECONDS = 0.5f;

  // Shows the progress bar, waits OPEN_SECONDS, then loads the game scene
  // ("RealName" not 0) or shows the verification panel.
  engine::Routine OpenScence() override;
  // Waits ENTER_DELAY_SECONDS, then runs OpenScence().
  engine::Routine EnterTheGame();
  // Shows the verification panel for 1, hides it for anything else.
  void IsShowCertifictionFunc(int IsShow);
  // A tick hides the reminder group for good (deactivated, opacity 0); an
  // untick changes nothing.
  void ToggleDebug(bool Value);
  // Open the user agreement ("pages.terms") and the privacy policy
  // ("pages.privacy") in the system browser.
  void UseConnectUrl();
  void ProxyConnectUrl();

  template <class V>
  void Fields(V& v) {
    v("BeginBtn", BeginBtn);
    v("BeginToggle", BeginToggle);
    v("ToggleBtn", ToggleBtn);
    v("BeginCanvasGroup", BeginCanvasGroup);
    v("BeginSlide", BeginSlide);
    v("loginPanel", loginPanel);
    v("UsedataBtn", UsedataBtn);
    v("UsedataBtn1", UsedataBtn1);
    v("ProxyBtn", ProxyBtn);
    v("ProxyBtn1", ProxyBtn1);
    v("AgeOpenBtn", AgeOpenBtn);
    v("AgeObj", AgeObj);
    v("AgeCloseBtn", AgeCloseBtn);
    v("AgreeObj", AgreeObj);
    v("AgreePanelBtn", AgreePanelBtn);
    v("AgreePanelCloseBtn", AgreePanelCloseBtn);
    v("CertifictionPanel", CertifictionPanel);
  }

protected:
  void OnActive() override;
  void Update() override;

private:
  void Bind();
  bool bound_ = false;
};
