/*
 * Plays the game from login to a fresh board by simulated pointer and text input, and writes what
 * happened as a JSON report. The constructor builds a table of steps; BeforeFrame walks it,
 * waiting until a step is ready, acting once, then waiting for the expected result or a timeout.
 * Presses and typing go into the queue pending_, which BeforeFrame empties one event per call
 * before it looks at the step again. OnReply collects server replies in calls_, which the step
 * conditions, the history watch and the report all read. The first failure is kept and names the
 * step it happened in.
 */
#include "app/flow_bot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/assets/json_math.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/storage/preference_store.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_manager.h"
#include "sim/board/score_manager.h"
#include "sim/bot/autoplay_bot.h"
#include "game/login/certifiction_panel.h"
#include "game/resources/global_data.h"
#include "game/login/login_panel.h"
#include "game/sdk/fake_ads.h"
#include "game/server/user_data.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"
#include "game/ui/screens/game_over_view.h"
#include "game/ui/screens/policy_page_view.h"
#include "game/ui/screens/rewards/new_task_item.h"
#include "game/ui/screens/rewards/newbie_guide_view.h"
#include "game/ui/screens/rewards/red_envelope_view.h"
#include "game/ui/screens/rewards/task_reward_view.h"
#include "game/ui/screens/rewards/user_view.h"
#include "game/ui/screens/rewards/withdraw_cash_view.h"
#include "game/ui/screens/rewards/withdraw_record_panel.h"
#include "game/ui/screens/screen_text.h"

namespace app {

using namespace Quorbex;
using VantorSDK::FakeAds;

namespace {

constexpr int SETTLE_FRAMES = 6;       // frames a screen is up before the bot presses on it
constexpr int MID_GAME_DROPS = 150;  // the board's picture is drawn at this drop (a full board of a whole game)
constexpr float COLUMN_LEFT = 0.15f, COLUMN_RIGHT = 0.85f;  // the outer columns, share of the width

// A null object counts as not shown, and so does an active object under an inactive parent. The
// overloads below lead here, so callers can pass references that may be unset.
bool Shown(const engine::GameObject* go) { return go && go->activeInHierarchy(); }
bool Shown(const engine::Component* c) { return c && Shown(c->gameObject()); }
template <class T>
bool Shown(const engine::Ref<T>& r) {
  return Shown(r.get());
}

// The open screen of a kind: its component on an object shown now, from the
// view manager's registry of screens (no walk over the scene).
template <class T>
T* Open() {
  return UIManager::ShownView<T>();
}

std::string SceneName() { return engine::SceneManager::GetActiveScene().name; }

// The scene name is tested as well as the view, so conditions built on this stop holding as soon
// as the active scene is no longer the login scene.
LoginPanel* Login() { return SceneName() == "Login" ? Open<LoginPanel>() : nullptr; }
CertifictionPanel* Verification() {
  LoginPanel* l = Login();
  return l && Shown(l->CertifictionPanel) ? l->CertifictionPanel->GetComponent<CertifictionPanel>() : nullptr;
}
GameMainView* Hud() { return SceneName() == "Game" ? Open<GameMainView>() : nullptr; }
// The guide while one of its step panels shows (after its last step the view stays, empty).
NewbieGuideView* Guide() {
  NewbieGuideView* g = Open<NewbieGuideView>();
  if (!g) return nullptr;
  for (const auto& panel : g->step)
    if (Shown(panel)) return g;
  return nullptr;
}
// The index counts from zero while the step names in the table count from one: GuideStep(0) is
// "guide step 1". An index past the end gives false.
bool GuideStep(size_t i) {
  NewbieGuideView* g = Guide();
  return g && i < g->step.size() && Shown(g->step[i]);
}
// Null outside the game scene, without a game manager, and once the manager's game-over flag is
// set. A non-null result therefore means a board still in play.
FruitManager* Board() {
  if (SceneName() != "Game") return nullptr;
  GameManager* gm = GameManager::Instance();
  return gm && !gm->m_IsGameOVer ? gm->m_FruitManager.get() : nullptr;
}

// Any window over the HUD (the screens it opens, the guide, game over).
bool WindowOpen() {
  // The policy page, the big-merge popup and the ad panel are not in this list, so HudFree can
  // hold while one of them is up. Steps that deal with those test them directly.
  return Open<UserView>() || Open<WithdrawRedEnvelopeView>() || Open<WithdrawRecordPanel>() ||
         Open<WithdrawCashView>() || Open<TaskRewardView>() || Open<RedEnvelopeView>() || Guide() ||
         Open<GameOverView>();
}
bool HudFree() { return Hud() && !WindowOpen(); }

// The big-merge count the HUD shows (the server's count of passes).
int HudPasses() {
  GameMainView* hud = Hud();
  // A missing HUD and a text that does not start with a number both give 0. The pass step adds a
  // positive number of wanted passes to its starting count, so a HUD that is briefly gone cannot
  // look like the goal reached.
  return hud && hud->allBigSynthesisNumText ? std::atoi(hud->allBigSynthesisNumText->text().c_str()) : 0;
}

// The simulated ad network's rewarded video while its panel shows.
FakeAds* AdVideo() {
  FakeAds* ads = FakeAds::instance.get();
  return ads && Shown(ads->RewardVideo) ? ads : nullptr;
}
// Its countdown is showing seconds.
bool AdCounting() {
  FakeAds* ads = AdVideo();
  return ads && ads->rewardVideoCountTimeText && !ads->rewardVideoCountTimeText->text().empty();
}

// The first claimable task row of the open withdrawal screen.
const engine::Button* ClaimButton() {
  WithdrawCashView* cash = Open<WithdrawCashView>();
  if (!cash || !cash->RootTransForm) return nullptr;
  // The search may return rows that are not showing, so both the row and its button are tested.
  // Null means nothing can be claimed, which the claim step takes as a normal outcome.
  for (NewTaskITem* row : cash->RootTransForm->gameObject()->GetComponentsInChildren<NewTaskITem>())
    if (Shown(row) && Shown(row->GetRewardBtn)) return row->GetRewardBtn.get();
  return nullptr;
}

// Where a widget's centre is on the screen, in pixels, as its canvas shows it.
std::optional<engine::Vector2> ScreenPoint(const engine::Component* c) {
  auto* rt = c ? dynamic_cast<engine::RectTransform*>(c->transform()) : nullptr;
  if (!rt) return std::nullopt;
  engine::Vector3 corners[4];
  rt->GetWorldCorners(corners);
  // Corners 0 and 2 lie diagonally opposite each other, so their average is the centre wherever
  // the pivot is.
  const engine::Vector3 mid = (corners[0] + corners[2]) * 0.5f;
  engine::Canvas* canvas = c->GetComponentInParent<engine::Canvas>();
  // The root canvas decides how the widget is drawn, so a nested canvas is followed up to it. An
  // overlay canvas is drawn without a camera, hence the null camera in that case.
  if (canvas) canvas = canvas->rootCanvas();
  const engine::Camera* camera =
      canvas && canvas->renderMode != engine::RenderMode::ScreenSpaceOverlay ? canvas->worldCamera.get() : nullptr;
  return engine::RectTransformUtility::WorldToScreenPoint(camera, mid);
}

// The server address part of a reply's URL ("http://host:port/pass/reward" -> "/pass/reward").
std::string PathOf(const std::string& url) {
  size_t scheme = url.find("://");
  size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return slash == std::string::npos ? "/" : url.substr(slash);
}

// The test is a plain function pointer, so the lambdas in the list cannot capture anything and
// must find their screen through the helpers above.
struct Detector {
  const char* name;
  bool (*shown)();
};

// Every screen the report follows, in the order a new player meets them.
const std::vector<Detector>& Screens() {
  // Several entries can hold at once, such as Board and Settings. Screens first seen in the same
  // frame enter the report in this list's order.
  static const std::vector<Detector> list = {
      {"Login", [] { LoginPanel* l = Login(); return l && Shown(l->loginPanel); }},
      {"AgreementPrompt", [] { LoginPanel* l = Login(); return l && Shown(l->AgreeObj); }},
      {"LoginProgress", [] { LoginPanel* l = Login(); return l && l->IsShowBegin && !Shown(l->CertifictionPanel); }},
      {"Verification", [] { return Verification() != nullptr; }},
      {"Board", [] { return Hud() != nullptr; }},
      {"NewbieGuide", [] { return Guide() != nullptr; }},
      {"Settings", [] { return Open<UserView>() != nullptr; }},
      {"PolicyPage", [] { return Open<PolicyPageView>() != nullptr; }},
      {"RedEnvelopeBalance", [] { return Open<WithdrawRedEnvelopeView>() != nullptr; }},
      {"WithdrawRecord", [] { return Open<WithdrawRecordPanel>() != nullptr; }},
      {"BigMergeCount", [] { GameMainView* h = Hud(); return h && Shown(h->synthesisPopupObj); }},
      {"Withdrawal", [] { return Open<WithdrawCashView>() != nullptr; }},
      {"WithdrawalTip", [] { WithdrawCashView* c = Open<WithdrawCashView>(); return c && Shown(c->tipObj); }},
      {"TaskReward", [] { return Open<TaskRewardView>() != nullptr; }},
      {"RewardVideo", [] { return AdVideo() != nullptr; }},
      {"RedEnvelope", [] { return Open<RedEnvelopeView>() != nullptr; }},
      {"GameOver", [] { return Open<GameOverView>() != nullptr; }},
  };
  return list;
}

}  // namespace

// Each row of the table gives a name, the expected result in words, a timeout in seconds, and four
// functions: ready, act, next and each. An empty ready counts as ready, and an empty act or each
// does nothing. The next function has to be set, since BeforeFrame calls it without a test.
FlowBot::FlowBot() {
  name_ = engine::Settings::GetString("flow.name", "");
  idNumber_ = engine::Settings::GetString("flow.idNumber", "");
  // The settings have to be read before the table is built, because its timeouts take these
  // numbers by value. With 600 board seconds the board step times out after 660, which leaves it
  // room to end the board itself first.
  boardSeconds_ = std::max(1.0, engine::Settings::GetDouble("flow.boardSeconds", 600));
  shotDir_ = engine::Settings::GetString("flow.shots", "");
  // A negative count becomes 0, and 0 makes the pass step complete without dropping a piece.
  passesWanted_ = std::max(0, engine::Settings::GetInt("flow.passes", 1));
  passSeconds_ = std::max(1.0, engine::Settings::GetDouble("flow.passSeconds", 3600));
  // The aim has its own generator, so drawing from it does not use up numbers of the engine's
  // generator. It is derived from the engine's seed, so the same seed gives the same aims, and the
  // XOR with a nonzero constant keeps the two seeds different.
  aim_.seed(engine::Random::seed() ^ 0x9e3779b97f4a7c15ULL);
  // At 0 the step that waits for the operator's answer completes at once.
  awaitOperator_ = std::max(0.0, engine::Settings::GetDouble("flow.awaitOperatorSeconds", 0));
  closeVideoEarly_ = engine::Settings::GetBool("flow.closeVideoEarly", false);

  // True once a reply from this path with a code has come in during the current step. Starting at
  // callsAtStepStart_ keeps an older reply from the same path from completing the step: with 12
  // calls recorded at its start, the scan begins at index 12. The value of the code is not judged,
  // only that there is one.
  auto calledSinceStep = [this](const char* path) {
    for (size_t i = callsAtStepStart_; i < calls_.size(); ++i)
      if (calls_[i].path == path && !calls_[i].code.is_null()) return true;
    return false;
  };
  // The table: screen -> what to press -> what must show next.
  steps_ = {
      {"login: tick the agreement", "the agreement ticked", 60, [] { return Login() && Shown(Login()->loginPanel); },
       [this] { Tap(Login()->BeginToggle.get()); }, [] { return Login() && Login()->BeginToggle->isOn(); }, {}},
      {"login: start", "the verification panel", 30, [] { return Login() != nullptr; }, [this] {
         // The press is queued and its first event goes out on a later frame, so a picture taken
         // in this one still shows the screen before the press.
         Shot("login_agreement");
         Tap(Login()->BeginBtn.get());
       },
       [] { return Verification() != nullptr; }, {}},
      {"verification: type the name", "the name in its field", 10, [] { return Verification() != nullptr; },
       [this] {
         // Both values are tested before either is typed. An empty name would equal the text of an
         // empty field, and the step's check would pass with nothing entered.
         if (name_.empty() || idNumber_.empty()) return Fail("no test identity: set flow.name and flow.idNumber");
         Type(Verification()->nameInput.get(), name_);
       },
       [this] { return Verification() && Verification()->nameInput->text() == name_; }, {}},
      {"verification: type the ID number", "the ID number in its field", 10, [] { return Verification() != nullptr; },
       [this] { Type(Verification()->idInput.get(), idNumber_); },
       [this] { return Verification() && Verification()->idInput->text() == idNumber_; }, {}},
      {"verification: submit", "the board (the game scene with its HUD)", 60, [] { return Verification() != nullptr; },
       [this] { Tap(Verification()->GoTobtn.get()); }, [] { return Hud() != nullptr; },
       [this] {
         // A minor's notice has its own button into the game.
         if (CertifictionPanel* p = Verification(); p && Shown(p->nonageTips) && pending_.empty()) Tap(p->Cancelbtn.get());
       }},
      {"guide step 1: worry-free withdrawal", "guide step 2", 15,
       [this] {
         // A player reads the guide while the game logs in; the bot waits for the
         // saved progress to come back, as a save sent before it would replace it.
         for (const Call& c : calls_)
           if (c.path == "/user/content/infoV2" && !c.code.is_null()) return GuideStep(0);
         return false;
       },
       [this] { Tap(Guide()->toggle2.get()); }, [] { return GuideStep(1); }, {}},
      {"guide step 2", "guide step 3", 15, [] { return GuideStep(1); }, [this] { Tap(Guide()->step2Btn.get()); }, [] { return GuideStep(2); }, {}},
      {"guide step 3", "guide step 4", 15, [] { return GuideStep(2); }, [this] { Tap(Guide()->step3Btn.get()); }, [] { return GuideStep(3); }, {}},
      {"guide step 4: green envelope", "the red envelope", 20,
       [] { return GuideStep(3) && Guide()->step4GreenBtn->IsInteractable(); },
       [this] { Tap(Guide()->step4GreenBtn.get()); }, [] { return Guide() && Shown(Guide()->step4Red); }, {}},
      {"guide step 4: red envelope", "the board without the guide", 20,
       [] {
         // The red envelope takes presses once the green one has gone.
         return Guide() && Shown(Guide()->step4Red) && !Shown(Guide()->step4Green);
       },
       [this] { Tap(Guide()->step4RedBtn.get()); }, [] { return HudFree(); }, {}},
      {"HUD: settings button", "the settings screen", 10, [] { return HudFree(); }, [this] { Tap(Hud()->userBtn.get()); },
       [] { return Open<UserView>() != nullptr; }, {}},
      {"settings: the user agreement", "the agreement (in the game's panel or a browser)", 10,
       [] { return Open<UserView>() != nullptr; },
       [this] {
         Shot("settings");
         Tap(Open<UserView>()->userAgreementBtn.get());
       },
       [] {
         // Without a browser (or with pages.inGame) the game shows the page itself.
         for (const auto& u : engine::Application::OpenedUrls())
           if (u.accepted && u.url == globalData::Termurl()) return true;
         return Open<PolicyPageView>() != nullptr;
       },
       {}},
      {"agreement page: close", "the settings screen", 10, [] { return Open<UserView>() != nullptr; },
       [this] {
         // If the agreement opened in a browser there is no page to close. The step then presses
         // nothing, and its check holds because the settings screen is still open.
         if (!Open<PolicyPageView>()) return;
         Shot("policy_page");
         Tap(Open<PolicyPageView>()->closeBtn.get());
       },
       [] { return !Open<PolicyPageView>() && Open<UserView>(); }, {}},
      {"settings: close", "the board", 10, [] { return Open<UserView>() != nullptr; }, [this] { Tap(Open<UserView>()->closeBtn.get()); },
       [] { return HudFree(); }, {}},
      {"HUD: red-envelope balance", "the red-envelope balance", 10, [] { return HudFree(); },
       [this] { Tap(Hud()->redEnvelopeBalanceBtn.get()); }, [] { return Open<WithdrawRedEnvelopeView>() != nullptr; }, {}},
      {"red-envelope balance: history", "the withdrawal history", 30, [] { return Open<WithdrawRedEnvelopeView>() != nullptr; },
       [this] { Tap(Open<WithdrawRedEnvelopeView>()->withdrawalBtn.get()); },
       [this, calledSinceStep] { return Open<WithdrawRecordPanel>() != nullptr && calledSinceStep("/account/withdraw/list"); }, {}},
      {"withdrawal history: close", "the red-envelope balance", 10, [] { return Open<WithdrawRecordPanel>() != nullptr; },
       [this] { Tap(Open<WithdrawRecordPanel>()->CloseBtn.get()); },
       [] { return !Open<WithdrawRecordPanel>() && Open<WithdrawRedEnvelopeView>(); }, {}},
      {"red-envelope balance: close", "the board", 10, [] { return Open<WithdrawRedEnvelopeView>() != nullptr; },
       [this] { Tap(Open<WithdrawRedEnvelopeView>()->closeBtn.get()); }, [] { return HudFree(); }, {}},
      {"HUD: big-merge count", "the big-merge popup", 10, [] { return HudFree(); }, [this] { Tap(Hud()->allBigSynthesisNumBtn.get()); },
       [] { return Hud() && Shown(Hud()->synthesisPopupObj); }, {}},
      {"big-merge popup: close", "the board", 10, [] { return Hud() && Shown(Hud()->synthesisPopupObj); }, [this] { Tap(Hud()->closeSynthesisPopupBtn.get()); },
       [] { return Hud() && !Shown(Hud()->synthesisPopupObj); }, {}},
      {"board: play until a pass", "a pass counted on the HUD", passSeconds_ + 60,
       [this] { return passesWanted_ <= 0 || (HudFree() && Board()); },
       [this] { passesAtStart_ = HudPasses(); },
       [this] {
         // The goal is relative to the count when the step began: with 2 on the HUD and 1 wanted,
         // the step ends at 3. It also waits until no piece is being held, so the next step's
         // press does not fall into a drop.
         return passesWanted_ <= 0 ||
                (HudPasses() >= passesAtStart_ + passesWanted_ && HudFree() && !drop_.pressing() && pending_.empty());
       },
       [this] { PlayForPasses(); }},
      {"HUD: cash balance", "the withdrawal screen", 10, [] { return HudFree(); }, [this] { Tap(Hud()->cashBalanceBtn.get()); },
       [] { return Open<WithdrawCashView>() != nullptr; }, {}},
      {"withdrawal: history", "the withdrawal history", 30, [] { return Open<WithdrawCashView>() != nullptr; }, [this] { Tap(Open<WithdrawCashView>()->RecordBtn.get()); },
       [this, calledSinceStep] { return Open<WithdrawRecordPanel>() != nullptr && calledSinceStep("/account/withdraw/list"); }, {}},
      {"withdrawal history: close", "the withdrawal screen", 10, [] { return Open<WithdrawRecordPanel>() != nullptr; },
       [this] { Tap(Open<WithdrawRecordPanel>()->CloseBtn.get()); },
       [] { return !Open<WithdrawRecordPanel>() && Open<WithdrawCashView>(); }, {}},
      {"withdrawal: claim a task", "the pass reward popup with its amount", 30, [] { return Open<WithdrawCashView>() != nullptr; },
       [this] {
         const engine::Button* claim = ClaimButton();
         if (!claim) {  // nothing claimable: the reward steps have nothing to show
           // The reward steps that follow test this flag and leave out their presses, so the
           // withdrawal screen stays open.
           noClaim_ = true;
           return;
         }
         claimed_ = true;
         Tap(claim);
       },
       [this, calledSinceStep] { return noClaim_ || (Open<TaskRewardView>() && calledSinceStep("/pass/reward")); }, {}},
      {"pass reward: watch the video for double", "the rewarded video", 30, [this] { return noClaim_ || Open<TaskRewardView>(); },
       [this] {
         if (noClaim_) return;
         Tap(Open<TaskRewardView>()->ADBtn.get());
       },
       [this] { return noClaim_ || AdVideo() != nullptr; }, {}},
      {"rewarded video: watch it to the end", "the end of the countdown", 30, [this] { return noClaim_ || AdCounting(); },
       [this] {
         if (noClaim_) return;
         // With flow.closeVideoEarly the player closes it while its seconds still count down.
         if (closeVideoEarly_) return Tap(AdVideo()->rewardVideoCloseButton.get());
         Shot("ad_countdown");
       },
       [this] {
         // A video closed early is done when its panel has gone. One watched in full is done when
         // the ad reports completion, with the panel still up for the next step to close.
         if (noClaim_) return true;
         if (closeVideoEarly_) return !AdVideo() && pending_.empty();
         return AdVideo() && AdVideo()->isCompleteWatchRewardVideo;
       },
       {}},
      {"rewarded video: close", "the doubled reward from the server", 30,
       [this] { return noClaim_ || closeVideoEarly_ || AdVideo() != nullptr; },
       [this] {
         if (!noClaim_ && !closeVideoEarly_) Tap(AdVideo()->rewardVideoCloseButton.get());
       },
       [this, calledSinceStep] {
         // Closed early, the popup stays with its video button and nothing more is asked for.
         if (closeVideoEarly_) return Open<TaskRewardView>() != nullptr;
         // The claim already brought one reply from this path. It arrived in an earlier step, so
         // only a further reply after the video counts here.
         return noClaim_ || (!AdVideo() && calledSinceStep("/pass/reward"));
       },
       {}},
      {"pass reward: close", "the board", 10, [this] { return noClaim_ || Open<TaskRewardView>(); },
       [this] {
         if (noClaim_) return;
         Shot("reward_doubled");
         Tap(Open<TaskRewardView>()->CloseBtn.get());
       },
       [this] { return noClaim_ ? Open<WithdrawCashView>() != nullptr : HudFree(); }, {}},
      {"HUD: cash balance again", "the withdrawal screen", 10, [this] { return noClaim_ || HudFree(); },
       [this] {
         // Without a claim the withdrawal screen was never left, so there is nothing to press and
         // the check below already holds.
         if (!noClaim_) Tap(Hud()->cashBalanceBtn.get());
       },
       [] { return Open<WithdrawCashView>() != nullptr; }, {}},
      {"withdrawal: withdraw", "the withdrawal tip", 10, [] { return Open<WithdrawCashView>() != nullptr; }, [this] { Tap(Open<WithdrawCashView>()->withDrawBtn.get()); },
       [this] {
         WithdrawCashView* c = Open<WithdrawCashView>();
         if (!c || !Shown(c->tipObj)) return false;
         // The text is copied in the check itself, at the moment the tip is seen, so the report
         // still has it after the tip has gone.
         withdrawTip_ = c->tipText ? c->tipText->text() : "";
         return true;
       },
       {}},
      {"withdrawal: history after the withdrawal", "the withdrawal history with its rows", 30,
       [] { return Open<WithdrawCashView>() != nullptr; }, [this] { Tap(Open<WithdrawCashView>()->RecordBtn.get()); },
       [this, calledSinceStep] {
         WithdrawRecordPanel* panel = Open<WithdrawRecordPanel>();
         if (!panel || !calledSinceStep("/account/withdraw/list") || !panel->RootTransForm) return false;
         // Rows are read only after this step's own list reply, so rows left from the earlier
         // visit are not taken for the new state. The list may stay empty; the step completes
         // either way.
         historyAfter_.clear();
         for (WothDorwRecordItem* row : panel->RootTransForm->gameObject()->GetComponentsInChildren<WothDorwRecordItem>())
           if (Shown(row) && row->transferStatusDesc) historyAfter_.push_back(row->transferStatusDesc->text());
         return true;
       },
       {}},
      {"withdrawal history: close again", "the withdrawal screen", 10, [] { return Open<WithdrawRecordPanel>() != nullptr; },
       [this] { Tap(Open<WithdrawRecordPanel>()->CloseBtn.get()); },
       [] { return !Open<WithdrawRecordPanel>() && Open<WithdrawCashView>(); }, {}},
      {"withdrawal: the operator's answer in the history", "the withdrawal paid or refused in the history",
       awaitOperator_ + 30, [] { return Open<WithdrawCashView>() != nullptr; }, {},
       [this] {
         if (awaitOperator_ <= 0) return true;
         // Only the first row decides: any status other than "审核中" (under review) ends the wait.
         // The history panel must also be closed again, because the next step presses a button on
         // the withdrawal screen beneath it.
         return !historyAfterOperator_.empty() && historyAfterOperator_.front() != "审核中" && !Open<WithdrawRecordPanel>() &&
                pending_.empty();
       },
       [this] { WatchHistory(); }},
      {"withdrawal: close", "the board", 10, [] { return Open<WithdrawCashView>() != nullptr; },
       [this] {
         Shot("withdrawal");
         Tap(Open<WithdrawCashView>()->closeViewBtn.get());
       },
       [] { return HudFree(); }, {}},
      {"board: play until game over", "the game-over screen", boardSeconds_ + 60, [] { return HudFree() && Board(); },
       [this] { boardStart_ = Now(); }, [this] { return boardEnded_ || Open<GameOverView>() != nullptr; },
       [this] {
         // flow.boardSeconds ends the board early (between two drops), for short runs.
         if (Now() - boardStart_ >= boardSeconds_ && !drop_.pressing()) {
           boardEnded_ = true;
           engine::Debug::Log("FLOW: the board ends here, after flow.boardSeconds, without game over");
           return;
         }
         DropPieces();
       }},
      {"game over: play again", "a new board", 30, [this] { return boardEnded_ || Open<GameOverView>() != nullptr; },
       [this] {
         // A board ended by time has no game-over screen, so there is no result to record and no
         // button to press.
         if (boardEnded_) return;
         GameManager* gm = GameManager::Instance();
         // The result is stored before the press, because playing again loads the board anew.
         gameOver_ = {{"score", gm->m_ScoreManager ? gm->m_ScoreManager->Score() : 0},
                      {"drops", drops_},
                      {"time", gm->gameOverTime}};
         Tap(Open<GameOverView>()->playAgainBtn.get());
       },
       [this] { return boardEnded_ || (!Open<GameOverView>() && HudFree() && Board() && Board()->CurFruit()); }, {}},
      {"HUD: the balance the server holds", "the HUD's balance in yuan equal to the server's last answer", 15,
       [] { return HudFree(); }, {},
       [this] {
         // The loop runs on to the end, so the last suitable account reply wins. The step has no
         // act: it just compares the HUD with that reply each time until they agree or 15 seconds
         // have passed.
         const Call* account = nullptr;
         for (const Call& c : calls_)
           if (c.path == "/account/info" && c.code == 6000 && c.coins.is_number()) account = &c;
         GameMainView* hud = Hud();
         if (!account || !hud || !hud->cashBalanceText) return false;
         if (hud->cashBalanceText->text() != screens::Yuan(account->coins.get<double>())) return false;
         // Stored only on a match, so an empty hudAtEnd_ in the report means this step never
         // completed.
         hudAtEnd_ = hud->cashBalanceText->text();
         return true;
       },
       {}},
  };
  stepStart_ = Now();
  // The listener only counts; WatchScreens notices the change on the next frame. It captures this,
  // so it must be removed before the object goes.
  loadListener_ = engine::SceneManager::AddSceneLoadedListener([this](engine::Scene&) { ++sceneLoads_; });
}

FlowBot::~FlowBot() { engine::SceneManager::RemoveSceneLoadedListener(loadListener_); }

// Step timeouts, the board's time limit and the reply times use this real-time clock. The step and
// screen times in the report come from the engine's game time instead, so the two sets are not
// directly comparable.
double FlowBot::Now() const { return engine::Time::realtimeSinceStartupAsDouble(); }

void FlowBot::Queue(std::function<void()> event) { pending_.push_back(std::move(event)); }

// Down and up are separate events, so they reach the game on different frames. The point is fixed
// when queued: a widget that moves before its turn is pressed where it was.
void FlowBot::TapAt(engine::Vector2 p) {
  Queue([p] { engine::Input::SimulatePointerDown(p); });
  Queue([p] { engine::Input::SimulatePointerUp(p); });
}

// Whether the widget is visible or takes presses is not tested here; that belongs in the step's
// ready function, as the green envelope step does it.
void FlowBot::Tap(const engine::Component* widget) {
  if (!widget) return Fail("the widget to press is missing from its screen");
  std::optional<engine::Vector2> p = ScreenPoint(widget);
  if (!p) return Fail("the widget to press is not on a canvas");
  TapAt(*p);
}

// Four events in order: pointer down, pointer up, the text, then Return. The press has to come
// first so that the field has the focus when the text arrives.
void FlowBot::Type(const engine::Component* field, const std::string& text) {
  Tap(field);
  Queue([text] { engine::Input::SimulateText({engine::TextInputEvent::Kind::Text, text, 0}); });
  Queue([] { engine::Input::SimulateText({engine::TextInputEvent::Kind::Return, "", 0}); });
}

// One request is held at a time, so a second one made before TakeShot replaces the first. With no
// picture folder set nothing is requested.
void FlowBot::Shot(const std::string& name) {
  if (!shotDir_.empty()) shot_ = shotDir_ + "/" + name + ".png";
}

// Hands the path over and clears it in one go, so each request is returned once. An empty string
// means no picture is wanted.
std::string FlowBot::TakeShot() {
  std::string s;
  s.swap(shot_);
  return s;
}

// Later failures are ignored, since they tend to follow from the first. The index is clamped
// because step_ equals the table's size after the last step. Clearing the queue drops whatever is
// left of a gesture under way.
void FlowBot::Fail(const std::string& why) {
  if (!failure_.empty()) return;
  const Step& s = steps_[std::min(step_, steps_.size() - 1)];
  failure_ = "step '" + std::string(s.name) + "': " + why;
  engine::Debug::LogError("FLOW: " + failure_);
  pending_.clear();
}

void FlowBot::WatchScreens() {
  if (loadsSeen_ != sceneLoads_) {  // "play again" loads the board anew: it is a visit again
    loadsSeen_ = sceneLoads_;
    showing_.clear();
  }
  // A visit is recorded when a screen appears, not for each frame it is up. With {Board} before
  // and {Board, Settings} now, only Settings is added; closing and reopening it adds a second
  // visit.
  std::vector<std::string> now;
  for (const Detector& d : Screens())
    if (d.shown()) now.push_back(d.name);
  for (const std::string& s : now)
    if (std::find(showing_.begin(), showing_.end(), s) == showing_.end())
      visits_.push_back({s, engine::Time::frameCount(), engine::Time::timeAsDouble()});
  showing_ = std::move(now);
}

// Call once per frame. One call sends one queued event, acts, completes a step or runs the step's
// each function. While events are queued, neither the result nor the timeout is checked, so a step
// is judged after its gesture has been played out.
void FlowBot::BeforeFrame() {
  if (done()) return;
  WatchScreens();
  if (!pending_.empty()) {  // a gesture under way: its next event
    // The event is moved out and popped before it runs, so a change it causes to the queue cannot
    // destroy the function being executed.
    auto event = std::move(pending_.front());
    pending_.pop_front();
    event();
    return;
  }
  const Step& s = steps_[step_];
  // Counted from the start of the step, so the wait for its screen uses up the same time as the
  // wait for its result.
  const double elapsed = Now() - stepStart_;
  if (!acted_) {
    // The condition must hold on consecutive checks: the act comes on the sixth, and a single miss
    // sets the count back to 0. This keeps the bot from pressing while a screen is still coming or
    // going.
    if (s.ready && !s.ready()) {
      readyFrames_ = 0;
    } else if (++readyFrames_ >= SETTLE_FRAMES) {
      acted_ = true;
      if (s.act) s.act();
      return;  // its events go from the next frame on
    }
  } else if (s.next()) {
    // The result is tested before the timeout, so a step whose result shows on the very frame its
    // time runs out still counts as done.
    stepsDone_.push_back({s.name, engine::Time::frameCount(), engine::Time::timeAsDouble()});
    engine::Debug::Log("FLOW: " + std::string(s.name) + " done");
    if (++step_ == steps_.size()) {
      finished_ = true;
      engine::Debug::Log("FLOW: the whole flow played through");
      return;
    }
    acted_ = false;
    readyFrames_ = 0;
    stepStart_ = Now();
    // From here on calledSinceStep ignores what was recorded before. Everything the new step waits
    // for must arrive after this point.
    callsAtStepStart_ = calls_.size();
    return;
  } else if (s.each) {
    s.each();
  }
  // Covers both waits, and the message tells them apart. A step that never became ready reads "its
  // screen did not come up; the board did not show within 10 s"; one that acted leaves out the
  // first part.
  if (elapsed > s.timeout) {
    char b[64];
    std::snprintf(b, sizeof b, "%.0f", s.timeout);
    Fail(std::string(acted_ ? "" : "its screen did not come up; ") + s.expect + " did not show within " + b +
         " s");
  }
}

// Where the next piece goes: a short game wants a high pile and few merges,
// so of a few columns across the box it takes the highest one where the piece
// would come to rest clear of every piece of its own kind.
float FlowBot::AimX(FruitManager* fm, Fruit* cur) const {
  const float w = float(engine::Screen::width());
  // Without a camera, a parent for the pieces or a current piece nothing can be measured, so the
  // aim is the middle of the screen.
  if (!fm->m_MainCamera || !fm->m_SpawnFruitPosTrans || !cur) return w * 0.5f;
  struct Piece {
    engine::Vector3 at;
    float radius;
    bool same;
  };
  std::vector<Piece> pieces;
  for (engine::Transform* child : fm->m_SpawnFruitPosTrans->children()) {
    Fruit* f = child->gameObject()->GetComponent<Fruit>();
    // The piece in hand is not part of the pile, and one already marked for destruction will be
    // gone when the new piece lands.
    if (!f || f == cur || child->gameObject()->IsDestroyRequested()) continue;
    pieces.push_back({child->position(), std::abs(f->GetTopmostPoint().y), f->FruitType() == cur->FruitType()});
  }
  const float own = std::abs(cur->GetTopmostPoint().y);
  // COLUMNS points have COLUMNS - 1 gaps between them, so there must be at least two. Eight
  // columns, for example, would be 0.7 / 7 = 0.1 of the width apart.
  const float step = (COLUMN_RIGHT - COLUMN_LEFT) / float(COLUMNS - 1);
  int best = -1;
  float bestTop = 0;
  for (int i = 0; i < COLUMNS; ++i) {
    const float sx = w * (COLUMN_LEFT + step * float(i));
    const float x = fm->m_MainCamera->ScreenToWorldPoint({sx, 0, 0}).x;
    // An empty column keeps this very low top, so it counts as clear but loses to any clear column
    // with pieces in it.
    float top = -1e9f;
    for (const Piece& p : pieces)
      if (std::abs(p.at.x - x) < p.radius + own) top = std::max(top, p.at.y + p.radius);
    // The resting height is an estimate from the highest point of the pieces that overlap the
    // column, not the real contact. A piece at height 1 with radius 0.5 gives top 1.5, so a new
    // one of radius 0.5 is placed at 2.0, even if it would touch off-centre and come to rest
    // lower.
    const engine::Vector3 rest{x, top + own, 0};
    bool clear = true;
    for (const Piece& p : pieces) {
      const float dx = p.at.x - rest.x, dy = p.at.y - rest.y;
      // Half of the piece's own radius is added to the touching distance as a margin. With both
      // radii 0.5 the reach is 1.25. One unit up and 0.7 to the side gives 0.49 + 1 = 1.49, below
      // 1.5625, so the column is refused; at 0.9 to the side, 1.81 is clear.
      const float reach = p.radius + own * 1.5f;
      if (p.same && dx * dx + dy * dy < reach * reach) clear = false;
    }
    // The comparison is strict, so of equally high columns the leftmost is kept.
    if (clear && (best < 0 || top > bestTop)) best = i, bestTop = top;
  }
  // Every column would bring the piece near one of its own kind, so it goes to the middle one.
  if (best < 0) best = COLUMNS / 2;
  return w * (COLUMN_LEFT + step * float(best));
}

// A random point across the screen's width is drawn on each call and handed on with the piece.
// Since one number is used per aim whatever comes of it, the sequence depends only on the seed and
// the number of aims.
float FlowBot::AimSameKind(FruitManager* board, Fruit* piece) {
  const float random = std::uniform_real_distribution<float>(0.f, float(engine::Screen::width()))(aim_);
  return SameKindAimX(board, piece, random);
}

// The history opened again every two seconds, its rows read once its page has come, then closed.
void FlowBot::WatchHistory() {
  if (awaitOperator_ <= 0 || !pending_.empty()) return;
  size_t lists = 0;
  // Counts the answered list requests of the whole run. The count at the moment of opening is
  // remembered, and the rows are read only once it has grown: with 2 at the press, the third
  // answer releases them.
  for (const Call& c : calls_) lists += c.path == "/account/withdraw/list" && !c.code.is_null();
  WithdrawRecordPanel* panel = Open<WithdrawRecordPanel>();
  if (!panel) {
    // Once the first row has left "审核中" the history is not opened again, which lets the step
    // complete. An empty list keeps the polling going.
    if (!historyAfterOperator_.empty() && historyAfterOperator_.front() != "审核中") return;
    if (Now() - lastHistoryOpen_ < 2.0) return;
    if (WithdrawCashView* cash = Open<WithdrawCashView>()) {
      lastHistoryOpen_ = Now();
      listCallsAtOpen_ = lists;
      Tap(cash->RecordBtn.get());
    }
    return;
  }
  if (lists <= listCallsAtOpen_ || !panel->RootTransForm) return;
  historyAfterOperator_.clear();
  for (WothDorwRecordItem* row : panel->RootTransForm->gameObject()->GetComponentsInChildren<WothDorwRecordItem>())
    if (Shown(row) && row->transferStatusDesc) historyAfterOperator_.push_back(row->transferStatusDesc->text());
  Tap(panel->CloseBtn.get());
}

// A player after a pass aims at pieces of the same kind, and plays again after a game over.
void FlowBot::PlayForPasses() {
  if (GameOverView* over = Open<GameOverView>()) {
    // The game-over screen may stay up for some frames after the press. The gap of more than 30
    // frames keeps the bot from pressing again and counting the same restart twice.
    if (pending_.empty() && !drop_.pressing() && engine::Time::frameCount() - lastPlayAgainFrame_ > 30) {
      lastPlayAgainFrame_ = engine::Time::frameCount();
      ++gamesForPasses_;
      Tap(over->playAgainBtn.get());
    }
    return;
  }
  FruitManager* board = Board();
  // Nothing is dropped while a window lies over the HUD, as the press could land on the window
  // instead of the board.
  if (!board || WindowOpen()) return;
  // The counter is shared with DropPieces, so the reported drops are a total over both phases. The
  // lambda refers to local variables and must not be kept beyond this call.
  if (drop_.BeforeFrame(board, [&](Fruit* cur) { return AimSameKind(board, cur); })) ++drops_;
}

void FlowBot::DropPieces() {
  // The test for equality makes the picture a single request, at the drop that brings the counter
  // to 150.
  FruitManager* board = Board();
  if (drop_.BeforeFrame(board, [&](Fruit* cur) { return AimX(board, cur); }) && ++drops_ == MID_GAME_DROPS)
    Shot("board_mid_game");
}

// Keeps what the steps and the report need from a reply. The step stored with it is the one
// current when the reply arrives, which need not be the one that caused the request.
void FlowBot::OnReply(const engine::RecordedReply& r) {
  Call c;
  c.frame = engine::Time::frameCount();
  c.time = Now();
  // Replies can still come in after the last step, when step_ is past the table; they get an empty
  // step name.
  c.step = step_ < steps_.size() ? steps_[step_].name : "";
  c.method = r.method;
  c.path = PathOf(r.url);
  c.status = r.status;
  // A body that is not JSON (a resource, a broken reply) or is nested too deep has no code.
  nlohmann::json body = engine::ParseJsonOrDiscard(r.body);
  // Fields that are missing stay null, and a null code marks a reply that calledSinceStep does not
  // count. A body {"code":6000,"records":{"amount":"30"}} gives code 6000, amount "30" and no
  // coins.
  if (body.is_object()) {
    if (auto it = body.find("code"); it != body.end()) c.code = *it;
    if (auto rec = body.find("records"); rec != body.end() && rec->is_object()) {
      if (auto a = rec->find("amount"); a != rec->end()) c.amount = *a;
      if (auto t = rec->find("coinTotal"); t != rec->end()) c.coins = *t;
    }
  }
  calls_.push_back(std::move(c));
}

// Can be built at any point of a run, finished or not. The last pass count and the HUD balance are
// read from the screen at this moment, so without a HUD the count is 0 and the balance's "hud"
// entry is left out.
nlohmann::json FlowBot::Report(uint64_t seed, int frames) const {
  nlohmann::json r;
  r["mode"] = "full-flow";
  r["seed"] = seed;
  r["frames"] = frames;
  r["gameTime"] = engine::Time::timeAsDouble();
  r["finished"] = finished_;
  r["failure"] = failure_.empty() ? nlohmann::json(nullptr) : nlohmann::json(failure_);
  nlohmann::json steps = nlohmann::json::array();
  for (const StepDone& s : stepsDone_) steps.push_back({{"step", s.name}, {"frame", s.frame}, {"time", s.time}});
  r["steps"] = steps;
  nlohmann::json screens = nlohmann::json::array();
  for (const Visit& v : visits_) screens.push_back({{"screen", v.screen}, {"frame", v.frame}, {"time", v.time}});
  r["screens"] = screens;
  nlohmann::json calls = nlohmann::json::array();
  for (const Call& c : calls_) {
    nlohmann::json j = {{"frame", c.frame}, {"step", c.step}, {"method", c.method},
                        {"path", c.path},   {"status", c.status}, {"code", c.code}};
    if (!c.amount.is_null()) j["amount"] = c.amount;
    calls.push_back(std::move(j));
  }
  r["calls"] = calls;
  r["taskClaimed"] = claimed_;
  r["videoClosedEarly"] = closeVideoEarly_;
  r["withdrawalTip"] = withdrawTip_;
  r["historyAfterWithdrawal"] = historyAfter_;
  r["historyAfterOperator"] = historyAfterOperator_;
  r["passPhase"] = {{"passesWanted", passesWanted_}, {"playAgains", gamesForPasses_},
                    {"passesAtStart", passesAtStart_}, {"passesAtEnd", HudPasses()}};
  r["board"] = gameOver_;
  r["boardEndedEarly"] = boardEnded_;
  r["drops"] = drops_;
  const UserData& user = *UserData::inst();
  // What the game holds (read at login) and what the server's replies credited during the run.
  long long credited = 0;
  // Adds up amounts that came as strings in replies with code 6000: "30" and "60" make 90. An
  // amount sent as a JSON number is not counted.
  for (const Call& c : calls_)
    if (c.amount.is_string() && c.code == 6000) credited += std::atoll(c.amount.get<std::string>().c_str());
  nlohmann::json balance = {{"userCoinsNum", user.userCoinsNum}, {"creditedThisRun", credited}};
  if (GameMainView* hud = Hud(); hud && hud->cashBalanceText) balance["hud"] = hud->cashBalanceText->text();
  // The server's balance as its last account answer gave it, and whether the HUD showed it in yuan.
  const Call* account = nullptr;
  for (const Call& c : calls_)
    if (c.path == "/account/info" && c.code == 6000 && c.coins.is_number()) account = &c;
  balance["serverCoins"] = account ? account->coins : nlohmann::json(nullptr);
  balance["serverYuan"] = account ? nlohmann::json(screens::Yuan(account->coins.get<double>())) : nlohmann::json(nullptr);
  balance["hudAtEnd"] = hudAtEnd_;
  // Compares the text stored when the last step completed with the newest account reply. It is
  // false if that step was not reached or no such reply came.
  balance["hudMatchesServer"] = account && !hudAtEnd_.empty() && hudAtEnd_ == screens::Yuan(account->coins.get<double>());
  r["balance"] = balance;
  return r;
}

bool FlowBot::WriteReport(const std::string& path, uint64_t seed, int frames) const {
  const std::string failed = "FLOW: cannot write the report to " + path;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    engine::Debug::LogError(failed + " (" + std::strerror(errno) + "); give --report a path in a writable folder");
    return false;
  }
  out << Report(seed, frames).dump(2) << "\n";
  // Closing flushes the buffer, and an error such as a full disk may show only then. The stream is
  // therefore tested again after the close, before the report counts as written.
  out.close();
  if (!out) {
    engine::Debug::LogError(failed + "; give --report a path in a writable folder");
    return false;
  }
  return true;
}

}  // namespace app
