/*
 * Drives the first-run guide from one stored number. Gudiances(n) enters a step: it shows the
 * panel and wires the control whose press leads on; steps 1 and 2 then close their panel through
 * CloseStep and go on in its callback. Step 4 runs as coroutines: one counts the gift up while
 * another animates the green envelope, until a press brings in the red one. Callbacks can outlive
 * the view, so those that use it hold an engine::Ref and test it first.
 */
#include "game/ui/screens/rewards/newbie_guide_view.h"

#include <cstdlib>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/scene.h"
#include "engine/render/animation.h"
#include "engine/storage/preference_store.h"
#include "engine/ui/rect_transform.h"
#include "game/resources/audio_manager.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/framework/view_ani.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/ui/screens/screen_text.h"

namespace {

constexpr int GAME_SCENE = 1;
int g_openListener = 0;

void PlaySound(const char* name) { ::AudioManager::instance()->Play(name, PriceType::GameSound, false); }

void SetSteps(int value) { engine::PreferenceStore::SetInt(NewbieGuideView::GUIDANCE_STEPS_KEY, value); }

}  // namespace

// Removes the earlier listener first, so a repeated call leaves one listener and a scene load
// opens one guide.
void NewbieGuideView::InstallOpenOnGameStart(bool enabled) {
  if (g_openListener) engine::SceneManager::RemoveSceneLoadedListener(g_openListener);
  g_openListener = 0;
  if (!enabled) return;
  g_openListener = engine::SceneManager::AddSceneLoadedListener([](engine::Scene& scene) {
    if (scene.buildIndex != GAME_SCENE) return;
    // Read at each scene load, not at installation: once InitView has stored 1, later loads of the
    // game scene no longer open the guide.
    if (engine::PreferenceStore::GetInt(GUIDANCE_STEPS_KEY, 0) != 0) return;
    UIManager::Instance()->ShowView(UIType::Game_Newbie_Guide_View, UIViewAniType::None, false);
  });
}

bool NewbieGuideView::Showing() {
  for (NewbieGuideView* g : UIManager::ViewsOfType<NewbieGuideView>()) {
    if (!g->isActiveAndEnabled()) continue;
    for (const auto& panel : g->step)
      if (panel && panel->activeInHierarchy()) return true;
  }
  return false;
}

void NewbieGuideView::InitView() {
  _step = engine::PreferenceStore::GetInt(GUIDANCE_STEPS_KEY, 0);
  if (_step == 0) {
    // Step 1 does not store its own number as steps 2 to 4 do, so it is stored here. `_step` keeps
    // the value read, 0 on a first run.
    SetSteps(1);
    Gudiances(1);
  } else {
    Gudiances(_step);
  }
}

engine::GameObject* NewbieGuideView::Step(size_t index) const {
  return index < step.size() ? step[index].get() : nullptr;
}

void NewbieGuideView::ShowStep(size_t index, bool on) {
  if (engine::GameObject* s = Step(index)) s->SetActive(on);
}

void NewbieGuideView::CloseStep(size_t index, std::function<void()> then) {
  engine::GameObject* s = Step(index);
  auto* rect = s ? dynamic_cast<engine::RectTransform*>(s->transform()) : nullptr;
  // `then` is not called on this path, so the guide stays at the current step instead of moving
  // on.
  if (!rect) {
    engine::Debug::LogError("NewbieGuideView: step panel " + std::to_string(index) + " is missing from the template");
    return;
  }
  ViewAni::Instance()->CloseReduceAni(rect, std::move(then));
}

void NewbieGuideView::Gudiances(int n) {
  engine::Ref<NewbieGuideView> self(this);
  switch (n) {
    case 1:
      ShowStep(0, true);
      if (toggle1)
        toggle1->onValueChanged.AddListener([](bool) {
          engine::Debug::Log("选择普通提");
          engine::PreferenceStore::SetInt(DAY_REWARD_TYPE_KEY, 0);
        });
      if (toggle2)
        toggle2->onValueChanged.AddListener([self](bool) {
          engine::Debug::Log("选择放心提");
          // UserView reads this key when it is made: 0 selects versionToggle, another value
          // version1Toggle.
          engine::PreferenceStore::SetInt(DAY_REWARD_TYPE_KEY, 1);
          if (NewbieGuideView* v = self.get())
            v->CloseStep(0, [self] {
              if (NewbieGuideView* g = self.get()) g->Gudiances(2);
            });
        });
      break;
    case 2:
      StopAllCoroutines();
      ShowStep(1, true);
      SetSteps(2);
      if (step2Btn)
        step2Btn->onClick.AddListener([self] {
          if (NewbieGuideView* v = self.get())
            v->CloseStep(1, [self] {
              NewbieGuideView* g = self.get();
              if (!g) return;
              g->ShowStep(2, true);
              SetSteps(3);
              // step2Btn can be pressed again while its panel closes, and each press ends here;
              // the flag keeps step3Btn at one listener, so one press enters step 4 once.
              if (!g->step3Wired_ && g->step3Btn) {
                g->step3Wired_ = true;
                g->step3Btn->onClick.AddListener([self] {
                  if (NewbieGuideView* h = self.get()) h->Gudiances(4);
                });
              }
            });
        });
      break;
    case 3:
      SetSteps(3);
      break;
    case 4:
      ShowStep(2, false);
      SetSteps(4);
      StartStep4();
      break;
    default:
      break;
  }
}

void NewbieGuideView::StartStep4() {
  if (!isActiveAndEnabled()) return;
  ShowStep(3, true);
  engine::Ref<NewbieGuideView> self(this);
  if (step4GreenBtn) {
    step4GreenBtn->SetInteractable(false);
    step4GreenBtn->onClick.RemoveAllListeners();
    step4GreenBtn->onClick.AddListener([self] {
      NewbieGuideView* v = self.get();
      if (!v) return;
      // The green routine loops without end, so it is stopped here; otherwise its GreenAni3 pulses
      // would cut into the opening clips.
      if (v->greenRoutine_.IsRunning()) v->StopCoroutine(v->greenRoutine_);
      v->step4GreenBtn->SetInteractable(false);
      v->StartCoroutine(v->PlayAnimationAndWaitRed());
    });
  }
  StartCoroutine(NumberAddAni());
  greenRoutine_ = StartCoroutine(PlayAnimationAndWaitGreen());
}

// Returns the clip's length in seconds, or 0 when the object, its Animation or the clip is
// missing, so a routine waiting on the result goes on rather than hanging.
float NewbieGuideView::PlayClip(engine::GameObject* target, const char* clip) {
  auto* anim = target ? target->GetComponent<engine::Animation>() : nullptr;
  if (!anim) return 0.f;
  anim->Play(clip);
  const engine::AnimationClip* c = anim->GetClip(clip);
  return c ? c->GetLength() : 0.f;
}

engine::Routine NewbieGuideView::NumberAddAni() {
  // The envelope holds the new player's gift the server pays, or shows no amount.
  UserData* user = UserData::inst();
  // The answer is recognised by this counter changing, so it is read before the request; an amount
  // left from an earlier answer is not taken for the new one.
  const int answers = user->NewPlayerGiftAnswers;
  if (step4GreenText) step4GreenText->SetText("");
  WebDataManager::inst()->GetNewPlayerGift();
  float waited = 0;
  while (user->NewPlayerGiftAnswers == answers && waited < GIFT_WAIT_SECONDS) {
    co_await engine::NextFrame();
    waited += engine::Time::deltaTime();
  }
  const double coins = user->NewPlayerGiftAnswers != answers && user->NewPlayerGiftAmount
                           ? std::strtod(user->NewPlayerGiftAmount->c_str(), nullptr)
                           : 0.0;
  if (!(coins > 0)) co_return;  // nothing paid: no amount
  PlaySound("new_cash_sound_change");
  for (int tick = 1; tick <= COUNT_TICKS; ++tick) {
    // A gift of 5000 coins shows the yuan for 50 at tick 1, for 2500 at tick 50 and for the full
    // 5000 at tick 100, after about two seconds.
    if (step4GreenText) step4GreenText->SetText(screens::Yuan(coins * tick / COUNT_TICKS) + "元");
    co_await engine::WaitForSeconds(COUNT_TICK);
  }
}

engine::Routine NewbieGuideView::PlayAnimationAndWaitGreen() {
  const float length = PlayClip(step4Green.get(), "GreenAni");
  if (step4GreenBtn && !step4GreenBtn->interactable()) {
    co_await engine::WaitForSeconds(length);
    if (step4GreenBtn) step4GreenBtn->SetInteractable(true);
  }
  while (true) {
    PlayClip(step4Green.get(), "GreenAni3");
    co_await engine::WaitForSeconds(GREEN_PULSE_PAUSE);
  }
}

engine::Routine NewbieGuideView::PlayAnimationAndWaitRed() {
  co_await engine::WaitForSeconds(PlayClip(step4Green.get(), "GreenAni1"));
  // The length is kept, not waited for at once, because the red envelope appears while GreenAni2
  // still plays; the green one is hidden when that time is over.
  const float open = PlayClip(step4Green.get(), "GreenAni2");
  PlaySound("new_cash_sound1000");
  if (step4Red) step4Red->SetActive(true);
  PlayClip(step4Red.get(), "RedAni");
  co_await engine::WaitForSeconds(open);
  if (step4Green) step4Green->SetActive(false);
  if (step4GreenBtn) step4GreenBtn->SetInteractable(true);
  PlayClip(step4Red.get(), "RedAni1");
  if (step4RedBtn) {
    engine::Ref<NewbieGuideView> self(this);
    // Added only after the opening waits, so an earlier press does not end the guide.
    step4RedBtn->onClick.AddListener([self] {
      NewbieGuideView* v = self.get();
      if (!v) return;
      PlaySound("Audio_UI_ClipCollect");
      v->ShowStep(3, false);
      v->StopAllCoroutines();
      // 5 has no case in Gudiances, so the stored step stays 4.
      v->Gudiances(5);
    });
  }
}
