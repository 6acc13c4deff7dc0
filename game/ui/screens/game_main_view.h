// GameMainView: the HUD over the board for the whole game: balance, level
// badge, big-merge count, the withdrawal popups, the marquee of other
// players' withdrawals, and the red-envelope icon placed at each merge.
// Every number comes from UserData: read when the HUD becomes active and
// whenever a server reply changes it while the HUD is shown (it subscribes to
// WebDataManager::PlayerStateRead). Money shows in yuan; a new balance counts up.
//
// Its template holds "SoftCandyBig" (an inactive image the HUD flies for
// every BoardEvents::bigCandyFlight, game/ui/framework/big_candy_flight.h)
// and "CandyCount/WatermelonIcon" (where that flight ends).
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/server/facade_event.h"
#include "game/ui/framework/base_view.h"

class GameMainView : public BaseView {
  DROVIK_COMPONENT(GameMainView)

  GameMainView() = default;

  // Shows the red-envelope icon at `UIPosition`, a point in the local
  // coordinates of UIManager::_fixedLayer (canvas units of the 1080 × 1920
  // layout), then flies it to `redEnvelopeFlyPos` in one second and hides it.
  // Called for every BoardEvents::reward while the view exists.
  void SingleSyntheticRewards(engine::Vector2 UIPosition);
  // Opens the red-envelope popup on the first and second call of every
  // three; the third logs the interstitial line instead.
  void MultipleSyntheticRewards();
  // Recomputes every text and badge from UserData; a balance that changed
  // counts up (or down) to the new one over COUNT_SECONDS.
  void Refresh();
  // The balance the two balance texts show at this moment, in coins.
  float ShownCoins() const { return shownCoins_; }
  // Shows the running score of the board; called for every
  // BoardEvents::scoreChanged while the view exists.
  void ShowScore(int32_t score);

  void OnClickUserBtn();
  void OnClickRedEnvelopeBalanceBtn();
  void OnClickAllBigSynthesisNumBtn();
  void OnClickCloseSynthesisPopupBtn();

  // ---- widgets, set on the view template ----
  engine::Ref<engine::Button> userBtn;
  engine::Ref<engine::Image> userImage;
  engine::Ref<engine::GameObject> userLevelObj;
  engine::Ref<engine::Text> userLevelText;
  engine::Ref<engine::Button> redEnvelopeBalanceBtn;
  engine::Ref<engine::GameObject> redEnvelopeBalanceObj;   // balance reached the smallest withdrawal
  engine::Ref<engine::GameObject> redEnvelopeBalanceObj1;  // balance below it
  engine::Ref<engine::Text> redEnvelopeBalanceText;
  engine::Ref<engine::Text> cashBalanceText;
  engine::Ref<engine::GameObject> redDotCashBalanceObj;
  engine::Ref<engine::GameObject> cashBalancePopupObj;   // how much more to earn
  engine::Ref<engine::GameObject> cashBalancePopupObj1;  // how many more big merges
  engine::Ref<engine::Button> cashBalanceBtn;
  engine::Ref<engine::Text> cashBalancePopupText;
  engine::Ref<engine::Text> cashBalancePopupText1;
  engine::Ref<engine::Button> allBigSynthesisNumBtn;
  engine::Ref<engine::Text> allBigSynthesisNumText;
  engine::Ref<engine::GameObject> synthesisPopupObj;
  engine::Ref<engine::Button> closeSynthesisPopupBtn;
  engine::Ref<engine::Transform> redEnvelopeFlyIcon;
  engine::Ref<engine::Transform> redEnvelopeFlyPos;
  engine::Ref<engine::Slider> taskSlider;
  engine::Ref<engine::Text> taskText;
  engine::Ref<engine::Text> taskRewardText;
  engine::Ref<engine::Image> otherUserImage;
  engine::Ref<engine::Text> otherUserText;
  engine::Ref<engine::RectTransform> desLayout;
  engine::Ref<engine::RectTransform> bottomDesLayout;
  float moveSpeed = 1.f;          // seconds per marquee slide
  float delayBetweenLoops = 3.f;  // kept for the template; the pause is MARQUEE_PAUSE
  engine::Ref<engine::Text> text1, text2, text3;
  engine::Ref<engine::RectTransform> rectTransform, rectTransform1, rectTransform2;  // the marquee rows
  // The marquee strip; hidden while there is no name to show.
  engine::Ref<engine::GameObject> marqueeObj;
  engine::Ref<engine::Text> scoreText;  // the running score of the board

  int32_t m_RanDomName = 0;         // index of the last name drawn for the marquee
  int32_t m_MultipleSynthetic = 0;  // calls of MultipleSyntheticRewards, modulo three

  static constexpr float COUNT_SECONDS = 0.8f;  // a new balance counts up over this long
  static constexpr float MARQUEE_ROW_STEP = 127.f;  // canvas units between rows
  static constexpr float MARQUEE_ROW_X = -1.f;
  static constexpr double MARQUEE_PAUSE = 3.0;  // seconds a name stays
  static constexpr float FLY_SECONDS = 1.f;

  template <class V>
  void Fields(V& v) {
    v("userBtn", userBtn);
    v("userImage", userImage);
    v("userLevelObj", userLevelObj);
    v("userLevelText", userLevelText);
    v("redEnvelopeBalanceBtn", redEnvelopeBalanceBtn);
    v("redEnvelopeBalanceObj", redEnvelopeBalanceObj);
    v("redEnvelopeBalanceObj1", redEnvelopeBalanceObj1);
    v("redEnvelopeBalanceText", redEnvelopeBalanceText);
    v("cashBalanceText", cashBalanceText);
    v("redDotCashBalanceObj", redDotCashBalanceObj);
    v("cashBalancePopupObj", cashBalancePopupObj);
    v("cashBalancePopupObj1", cashBalancePopupObj1);
    v("cashBalanceBtn", cashBalanceBtn);
    v("cashBalancePopupText", cashBalancePopupText);
    v("cashBalancePopupText1", cashBalancePopupText1);
    v("allBigSynthesisNumBtn", allBigSynthesisNumBtn);
    v("allBigSynthesisNumText", allBigSynthesisNumText);
    v("synthesisPopupObj", synthesisPopupObj);
    v("closeSynthesisPopupBtn", closeSynthesisPopupBtn);
    v("redEnvelopeFlyIcon", redEnvelopeFlyIcon);
    v("redEnvelopeFlyPos", redEnvelopeFlyPos);
    v("taskSlider", taskSlider);
    v("taskText", taskText);
    v("taskRewardText", taskRewardText);
    v("otherUserImage", otherUserImage);
    v("otherUserText", otherUserText);
    v("desLayout", desLayout);
    v("bottomDesLayout", bottomDesLayout);
    v("moveSpeed", moveSpeed);
    v("delayBetweenLoops", delayBetweenLoops);
    v("text1", text1);
    v("text2", text2);
    v("text3", text3);
    v("rectTransform", rectTransform);
    v("rectTransform1", rectTransform1);
    v("rectTransform2", rectTransform2);
    v("marqueeObj", marqueeObj);
    v("scoreText", scoreText);
  }

protected:
  void OnEnter() override;
  void OnActive() override;
  void OnInactive() override;
  void OnExit() override;

private:
  void Init();
  void JudgeCashBalancePopup();
  engine::Routine DelayedLayoutRebuild();
  engine::Routine LoopObjects();
  engine::Routine MoveRedEnvlope();
  engine::Routine CountBalance(float from, float to);
  void ShowBalance(float coins);
  // One marquee step: a new name into `text`, `out` slides up and away,
  // `waiting` jumps below, `in` slides into view.
  void MarqueeStep(engine::Text* text, engine::RectTransform* out, engine::RectTransform* waiting,
                   engine::RectTransform* in);
  // The next name line, or empty when no name can be drawn.
  std::string DrawNameLine();

  engine::Coroutine flight_;
  engine::Coroutine count_;
  float shownCoins_ = 0;     // what the balance texts show
  float countTarget_ = 0;    // where the running count ends
  bool balanceShown_ = false;  // a balance has been drawn once (the first one is drawn at once)
  int rewardListener_ = 0;  // on BoardEvents::reward while the view exists
  int scoreListener_ = 0;   // on BoardEvents::scoreChanged while the view exists
  int flightListener_ = 0;  // on BoardEvents::bigCandyFlight while the view exists
  Subscription playerState_;  // on the facade's PlayerStateRead while the view is shown
};
