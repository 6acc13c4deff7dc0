/*
 * Drives the HUD over the board from two sources. Board events, subscribed in OnEnter and dropped
 * in OnExit, set the score and start the icon flights. Player data, subscribed in OnActive and
 * dropped in OnInactive, goes through Refresh, which sets the badge, the balance texts and the
 * withdrawal popups. The moving parts are coroutines: the balance count and the envelope flight
 * keep a handle so that a new run can stop the old one, while the marquee loops without end.
 * shownCoins_ ties Refresh to CountBalance, since a new count starts from the value on screen.
 */
#include "game/ui/screens/game_main_view.h"

#include "game/ui/framework/big_candy_flight.h"
#include "sim/board/board_events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/layout_rebuilder.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_string.h"
#include "game/ui/screens/screen_text.h"
#include "game/util/text_format.h"
#include "game/util/view_random.h"

namespace {

// A widget the template leaves unset is an empty reference; Show and SetText skip it, so callers
// need no check of their own.
void Show(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
  if (t) t->SetText(s);
}

using screens::General;
using screens::Whole;
using screens::Yuan;

void Open(UIType type) { UIManager::Instance()->ShowView(type, UIViewAniType::None, false); }

// Where a point the board gives in screen pixels lies on the fixed layer, where the HUD's effects fly.
engine::Vector2 FixedLayerPoint(engine::Vector2 screen) {
  UIManager* ui = UIManager::Instance();
  return ui ? ui->ScreenToFixedLayerPoint(screen) : engine::Vector2{};
}

}  // namespace

void GameMainView::OnEnter() {
  rewardListener_ =
      BoardEvents::Instance().reward.AddListener([this](const BoardReward& r) {
        SingleSyntheticRewards(FixedLayerPoint(r.screenPosition));
      });
  scoreListener_ = BoardEvents::Instance().scoreChanged.AddListener([this](int32_t score) { ShowScore(score); });
  // Both nodes are looked up by path at each flight, so renaming either in the template breaks the
  // flight.
  flightListener_ = BoardEvents::Instance().bigCandyFlight.AddListener([this](const BoardFlight& flight) {
    StartCoroutine(BigCandyFlight::Fly(engine::Ref<engine::Transform>(transform()->Find("SoftCandyBig")),
                                       engine::Ref<engine::Transform>(transform()->Find("CandyCount/WatermelonIcon")),
                                       FixedLayerPoint(flight.screenPosition)));
  });
  Init();
}

// The listeners capture a bare `this`, so each one added in OnEnter has to be removed here before
// the view goes away.
void GameMainView::OnExit() {
  BoardEvents::Instance().reward.RemoveListener(rewardListener_);
  BoardEvents::Instance().scoreChanged.RemoveListener(scoreListener_);
  BoardEvents::Instance().bigCandyFlight.RemoveListener(flightListener_);
}

void GameMainView::OnActive() {
  playerState_ = WebDataManager::inst()->PlayerStateRead.Subscribe([this] { Refresh(); });
  // Called directly as well, so the HUD shows the current data without waiting for the next server
  // reply.
  Refresh();
}

// Replies that arrive while the HUD is hidden are not drawn; the Refresh in OnActive catches up.
void GameMainView::OnInactive() { playerState_.Reset(); }

void GameMainView::ShowScore(int32_t score) { SetText(scoreText, std::to_string(score)); }

// Runs once, from OnEnter. Listeners add up, so a second call would make one click act twice and
// start a second marquee loop on the same rows.
void GameMainView::Init() {
  StartCoroutine(DelayedLayoutRebuild());
  StartCoroutine(LoopObjects());
  if (userBtn) userBtn->onClick.AddListener([this] { OnClickUserBtn(); });
  if (redEnvelopeBalanceBtn) redEnvelopeBalanceBtn->onClick.AddListener([this] { OnClickRedEnvelopeBalanceBtn(); });
  if (allBigSynthesisNumBtn) allBigSynthesisNumBtn->onClick.AddListener([this] { OnClickAllBigSynthesisNumBtn(); });
  if (closeSynthesisPopupBtn) closeSynthesisPopupBtn->onClick.AddListener([this] { OnClickCloseSynthesisPopupBtn(); });
  if (cashBalanceBtn) cashBalanceBtn->onClick.AddListener([] { Open(UIType::Game_Cash_View); });
}

void GameMainView::OnClickUserBtn() { Open(UIType::Game_User_View); }
void GameMainView::OnClickRedEnvelopeBalanceBtn() { Open(UIType::Game_Withdraw_Red_Envelope); }
void GameMainView::OnClickAllBigSynthesisNumBtn() { Show(synthesisPopupObj, true); }
void GameMainView::OnClickCloseSynthesisPopupBtn() { Show(synthesisPopupObj, false); }

void GameMainView::Refresh() {
  const UserData& user = *UserData::inst();
  const float coins = user.userCoinsNum;
  const float first = user.FirstWithdrawCoins();
  // The level badge once balance and days are there: the level is what is left to reach.
  if (coins >= first && user.EightiethNum >= user.WithdrawMinDays) {
    Show(userLevelObj, true);
    SetText(userLevelText, std::to_string(user.UserLevel));
  } else {
    Show(userLevelObj, false);
  }
  const bool reached = coins >= first;
  Show(redEnvelopeBalanceObj, reached);
  Show(redEnvelopeBalanceObj1, !reached);
  if (!balanceShown_ || !gameObject()->activeInHierarchy()) {
    // The first balance, or one read while the HUD is away: drawn as it is.
    balanceShown_ = true;
    // A count left running would overwrite the balance drawn here on its next frame.
    if (count_.IsRunning()) StopCoroutine(count_);
    count_ = {};
    countTarget_ = coins;
    ShowBalance(coins);
  } else if (coins != countTarget_ || (!count_.IsRunning() && shownCoins_ != coins)) {
    // A count stopped by the HUD closing goes on from where it stood.
    if (count_.IsRunning()) StopCoroutine(count_);
    // The target is kept apart from the shown value so that a refresh with an unchanged balance
    // leaves a running count alone. With 3 shown on the way to 5, another reply of 5 changes
    // nothing, while a reply of 8 starts a new count from 3.
    countTarget_ = coins;
    count_ = StartCoroutine(CountBalance(shownCoins_, coins));
  }
  JudgeCashBalancePopup();
  SetText(allBigSynthesisNumText, std::to_string(user.AllBigSynthesisNum));
}

// The only writer of shownCoins_, which keeps that field equal to what both texts show, even in
// the middle of a count.
void GameMainView::ShowBalance(float coins) {
  shownCoins_ = coins;
  SetText(redEnvelopeBalanceText, Yuan(coins));
  SetText(cashBalanceText, Yuan(coins));
}

engine::Routine GameMainView::CountBalance(float from, float to) {
  float elapsed = 0;
  while (elapsed < COUNT_SECONDS) {
    // Linear in time: from 10 to 18, after 0.2 of the 0.8 seconds, it shows 10 + 8 * 0.25 = 12.
    // Unscaled time keeps the count going when the game's time scale is changed.
    ShowBalance(from + (to - from) * (elapsed / COUNT_SECONDS));
    co_await engine::NextFrame();
    elapsed += engine::Time::unscaledDeltaTime();
  }
  // The loop ends without drawing the last value, so the exact target is set here.
  ShowBalance(to);
  count_ = {};
}

void GameMainView::JudgeCashBalancePopup() {
  const UserData& user = *UserData::inst();
  const float coins = user.userCoinsNum;
  const float first = user.FirstWithdrawCoins();
  if (coins < first) {
    Show(cashBalancePopupObj, true);
    Show(cashBalancePopupObj1, false);
    // The gap is taken in double, so the subtraction adds no float rounding of its own.
    SetText(cashBalancePopupText,
            TextFormat::Format("再赚<color=#FFE340>{0}</color>元可提现<color=#FFE340>{1}元</color>",
                               {Yuan(double(first) - coins, true), Yuan(first)}));
  } else if (user.EightiethNum < user.WithdrawMinDays) {
    // The big merges still needed for the days: the days left at a full day each, less what
    // today already has when today is not counted yet.
    const int daysLeft = user.WithdrawMinDays - user.EightiethNum;
    const bool todayCounted = user.PassNumToday >= user.DayPasses;
    // With 7 days needed, 5 done and 10 merges a day, 4 merges today leave 2 * 10 - 4 = 16. With
    // 12 today the day is already among the 5, so nothing is taken off and 20 remain.
    const int merges = daysLeft * user.DayPasses - (todayCounted ? 0 : user.PassNumToday);
    Show(cashBalancePopupObj, false);
    Show(cashBalancePopupObj1, true);
    // If DayPasses is 0 the product is 0 too; the floor keeps the text from asking for 0 more.
    SetText(cashBalancePopupText1, TextFormat::Format("再合<color=#FFE340>{0}</color>个", {std::max(merges, 1)}));
  }
  // Otherwise both popups keep what the last refresh left.
}

engine::Routine GameMainView::DelayedLayoutRebuild() {
  // The rebuild comes a frame after Init, when texts set in the same frame as Init are already in
  // place.
  co_await engine::NextFrame();
  if (desLayout) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(desLayout.get());
  if (bottomDesLayout) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(bottomDesLayout.get());
}

std::string GameMainView::DrawNameLine() {
  const auto& list = UserData::inst()->OtherUserList;
  GameString* names = GameString::Ins.get();
  if (list.empty() || !names) return {};
  // The index is used unchecked below, so the draw has to stay under the list size; the early
  // return rules out an empty list.
  m_RanDomName = ViewRandom::Range(0, int(list.size()));
  return "<color=#FFE340>" + names->ConcealName(list[size_t(m_RanDomName)].nickname) +
         "</color>成功提现<color=#FF3232>1288</color>元";
}

void GameMainView::MarqueeStep(engine::Text* text, engine::RectTransform* out, engine::RectTransform* waiting,
                               engine::RectTransform* in) {
  std::string line = DrawNameLine();
  // With no names the strip stays hidden; the rows keep moving so that the
  // first name that arrives shows up in step.
  Show(marqueeObj, !line.empty());
  if (text) text->SetText(line);
  if (out)
    engine::DOLocalMove(out, {MARQUEE_ROW_X, MARQUEE_ROW_STEP, 0}, moveSpeed).SetEase(engine::Ease::Linear);
  // This row slid out in the step before and sits at +127; it jumps to -127 at once, ready to be
  // the next one in.
  if (waiting) waiting->SetLocalPosition({MARQUEE_ROW_X, -MARQUEE_ROW_STEP, 0});
  if (in) engine::DOLocalMove(in, {MARQUEE_ROW_X, 0, 0}, moveSpeed).SetEase(engine::Ease::Linear);
}

// Each row passes through three roles: out, waiting, in. rectTransform leaves in the first step,
// waits in the second and returns in the third, with text1 filled just then. MARQUEE_PAUSE has to
// stay longer than moveSpeed, or a row would be moved below while its slide out is still running.
engine::Routine GameMainView::LoopObjects() {
  while (true) {
    MarqueeStep(text2.get(), rectTransform.get(), rectTransform2.get(), rectTransform1.get());
    co_await engine::WaitForSeconds(MARQUEE_PAUSE);
    MarqueeStep(text3.get(), rectTransform1.get(), rectTransform.get(), rectTransform2.get());
    co_await engine::WaitForSeconds(MARQUEE_PAUSE);
    MarqueeStep(text1.get(), rectTransform2.get(), rectTransform1.get(), rectTransform.get());
    co_await engine::WaitForSeconds(MARQUEE_PAUSE);
  }
}

void GameMainView::SingleSyntheticRewards(engine::Vector2 UIPosition) {
  if (!redEnvelopeFlyIcon) return;
  redEnvelopeFlyIcon->gameObject()->SetActive(true);
  // The point is in the fixed layer's own space; place the icon there.
  engine::Transform* layer = UIManager::Instance()->GetChildLayer(UILayer::Fixed);
  engine::Vector3 local{UIPosition.x, UIPosition.y, 0};
  redEnvelopeFlyIcon->SetPosition(layer ? layer->TransformPoint(local) : local);
  // One icon serves all rewards. A merge during a flight takes the icon to the new point, and the
  // old flight must stop or two coroutines would move it at once.
  if (flight_.IsRunning()) StopCoroutine(flight_);
  if (redEnvelopeFlyPos && isActiveAndEnabled()) flight_ = StartCoroutine(MoveRedEnvlope());
}

engine::Routine GameMainView::MoveRedEnvlope() {
  const engine::Vector3 target = redEnvelopeFlyPos->position();
  float elapsed = 0;
  while (true) {
    co_await engine::NextFrame();
    // The icon may have been destroyed during the wait, so it is checked again after each frame.
    if (!redEnvelopeFlyIcon) co_return;
    elapsed += engine::Time::deltaTime();
    const float t = std::clamp(elapsed / FLY_SECONDS, 0.f, 1.f);
    // The start of the Lerp is the icon's current position, not where it took off, so the flight
    // runs ahead of a linear one. Two frames of 0.1 s leave 0.9 * 0.8 = 0.72 of the way, not 0.8.
    // At t = 1 it lands exactly on the target.
    redEnvelopeFlyIcon->SetPosition(engine::Vector3::Lerp(redEnvelopeFlyIcon->position(), target, t));
    if (elapsed >= FLY_SECONDS) {
      redEnvelopeFlyIcon->gameObject()->SetActive(false);
      co_return;
    }
  }
}

void GameMainView::MultipleSyntheticRewards() {
  m_MultipleSynthetic += 1;
  if (m_MultipleSynthetic <= 2) {
    Open(UIType::Game_Red_Envelope_View);
  } else {
    m_MultipleSynthetic = 0;
    engine::Debug::Log("播放插屏广告");
  }
}
