/*
 * Wires the login screen once and drives the path out of the login scene. Bind starts OpenScence
 * at once when a token is stored; otherwise the start button or the prompt's accept button starts
 * it. OpenScence raises IsShowBegin, on which Update fills the slider frame by frame, while the
 * coroutine waits on a timer of its own and then picks the game scene or the verification panel
 * from the stored real-name value.
 */
#include "game/login/login_panel.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/storage/preference_store.h"
#include "game/resources/global_data.h"
#include "game/ui/screens/policy_page_view.h"

namespace {
constexpr int GAME_SCENE = 1;
constexpr const char* kTokenKey = "WXToken";  // protected: the game server's bearer token
constexpr const char* kRealNameKey = "RealName";

void Show(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
void OnClick(const engine::Ref<engine::Button>& b, std::function<void()> f) {
  if (b) b->onClick.AddListener(std::move(f));
}
}  // namespace

void LoginPanel::OnActive() {
  // A second binding would add every listener again, and one press of ToggleBtn would then flip
  // the toggle twice, back to where it was.
  if (bound_) return;
  bound_ = true;
  Bind();
}

void LoginPanel::Bind() {
  // The facade lives across scenes, so the scene cannot assign this screen to it.
  WebDataManager::inst()->loginPanel = engine::Ref<engine::Component>(this);
  if (BeginSlide) BeginSlide->SetValue(0);
  if (engine::PreferenceStore::GetProtectedString(kTokenKey).empty()) {
    OnClick(BeginBtn, [this] {
      if (BeginToggle && BeginToggle->isOn()) StartCoroutine(OpenScence());
      else Show(AgreeObj, true);
    });
  } else {
    // The start button gets no listener on this path, since the progress runs without a press.
    StartCoroutine(OpenScence());
  }
  OnClick(ToggleBtn, [this] {
    if (BeginToggle) BeginToggle->SetIsOn(!BeginToggle->isOn());
  });
  OnClick(AgreePanelBtn, [this] {
    if (BeginToggle) BeginToggle->SetIsOn(true);
    StartCoroutine(EnterTheGame());
  });
  OnClick(AgreePanelCloseBtn, [this] { Show(AgreeObj, false); });
  OnClick(AgeOpenBtn, [this] { Show(AgeObj, true); });
  OnClick(AgeCloseBtn, [this] { Show(AgeObj, false); });
  if (BeginToggle) BeginToggle->onValueChanged.AddListener([this](bool on) { ToggleDebug(on); });
  OnClick(UsedataBtn, [this] { UseConnectUrl(); });
  OnClick(UsedataBtn1, [this] { UseConnectUrl(); });
  OnClick(ProxyBtn, [this] { ProxyConnectUrl(); });
  OnClick(ProxyBtn1, [this] { ProxyConnectUrl(); });
}

engine::Routine LoginPanel::OpenScence() {
  IsShowBegin = true;
  if (BeginSlide) {
    // From 0.2 at one unit per second the bar is full after about 0.8 s, so it stands full for the
    // rest of the 2 s wait.
    BeginSlide->SetValue(START_PROGRESS);
    BeginSlide->gameObject()->SetActive(true);
  }
  Show(loginPanel, false);
  co_await engine::WaitForSeconds(OPEN_SECONDS);
  // An absent key reads as 0 and leads to the verification panel; any other number, not just 1,
  // opens the game scene.
  const int realName = engine::PreferenceStore::GetInt(kRealNameKey, 0);
  engine::Debug::Log("RealName===" + std::to_string(realName));
  if (realName != 0) {
    if (BeginToggle) BeginToggle->SetIsOn(true);
    engine::SceneManager::LoadScene(GAME_SCENE);
  } else {
    IsShowCertifictionFunc(1);
  }
}

engine::Routine LoginPanel::EnterTheGame() {
  co_await engine::WaitForSeconds(ENTER_DELAY_SECONDS);
  co_await OpenScence();
}

void LoginPanel::IsShowCertifictionFunc(int IsShow) { Show(CertifictionPanel, IsShow == 1); }

void LoginPanel::ToggleDebug(bool Value) {
  if (!Value || !BeginCanvasGroup) return;
  BeginCanvasGroup->gameObject()->SetActive(false);
  BeginCanvasGroup->alpha = 0;
}

void LoginPanel::UseConnectUrl() { PolicyPages::Open(PolicyPage::Terms); }

void LoginPanel::ProxyConnectUrl() { PolicyPages::Open(PolicyPage::Privacy); }

void LoginPanel::Update() {
  if (!IsShowBegin || !BeginSlide) return;
  BeginSlide->SetValue(BeginSlide->value() + engine::Time::deltaTime());
  // Once the bar is full the flag drops, and later frames leave at the first test.
  if (BeginSlide->value() >= 1.0f) IsShowBegin = false;
}
