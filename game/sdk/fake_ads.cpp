#include "game/sdk/fake_ads.h"

#include "game/sdk/ad_network_video.h"
#include "game/sdk/ads_manager.h"
#include "game/util/view_random.h"

namespace VantorSDK {

struct FakeAds::NetworkWatch {
  bool closedEarly = false;  // the panel was closed before its countdown ran out
  bool done = false;         // the network's answer is in
  AdVideoOutcome outcome;
};

namespace {

// Raises an event of the registered ad manager, if there is one with a listener.
void Raise(SdkEvent<> AdsManager::*event) {
  AdsManager* ads = AdsManager::instance;
  if (ads && (ads->*event).listenerCount() > 0) (ads->*event).Invoke();
}

void SetShown(const engine::Ref<engine::GameObject>& panel, bool shown) {
  if (panel) panel->SetActive(shown);
}

// Whole seconds from 0 to 9 before the SDK would have the next ad ready.
int ReloadDelay() { return ViewRandom::Range(0, 10); }

}  // namespace

void FakeAds::Start() {
  if (!instance) instance = this;
  if (interstitialCloseButton) interstitialCloseButton->onClick.AddListener([this] { OnCloseInterstitial(); });
  if (rewardVideoCloseButton) rewardVideoCloseButton->onClick.AddListener([this] { OnClickCloseRewardVideo(); });
}

void FakeAds::ShowBanner(bool top) {
  SetShown(top ? TopBanner : BottomBanner, true);
  Raise(&AdsManager::onBannerImpression);
}

void FakeAds::HideBanner() {
  for (auto* banner : {&TopBanner, &BottomBanner})
    if (*banner && (*banner)->activeSelf()) (*banner)->SetActive(false);
}

void FakeAds::ShowInterstitial() {
  SetShown(Interstitial, true);
  Raise(&AdsManager::onInterstitialOpen);
}

void FakeAds::OnCloseInterstitial() {
  // Hidden before the event is raised, because listeners run inside Raise: one that shows the next
  // interstitial at once would otherwise have its panel switched off again.
  SetShown(Interstitial, false);
  Raise(&AdsManager::onInterstitialClose);
  StartCoroutine(CallLater(ReloadDelay(), &FakeAds::onInterstitialLoaded));
}

void FakeAds::onInterstitialLoaded() { Raise(&AdsManager::onInterstitialLoaded); }

void FakeAds::ShowRewardVideo() {
  SetShown(RewardVideo, true);
  Raise(&AdsManager::onRewardOpen);
  networkWatch_.reset();
  if (!adNetworkBase.empty()) {
    auto watch = std::make_shared<NetworkWatch>();
    networkWatch_ = watch;
    StartCoroutine(AdNetworkVideo::Watch(
        adNetworkBase, adNetworkUser ? adNetworkUser() : std::string(), rewardPlacement,
        [watch](const AdVideoOutcome& o) {
          watch->outcome = o;
          watch->done = true;
        },
        [watch] { return watch->closedEarly; }));
  }
  StartCoroutine(RewardVideoCountdown(++videosOpened_));
}

void FakeAds::OnClickCloseRewardVideo() {
  SetShown(RewardVideo, false);
  isStop = !isCompleteWatchRewardVideo;
  if (networkWatch_ && !isCompleteWatchRewardVideo) networkWatch_->closedEarly = true;
  if (isCompleteWatchRewardVideo) StartCoroutine(CompleteRewardVideo());
  else Raise(&AdsManager::onRewardInterrupt);
  StartCoroutine(CallLater(ReloadDelay(), &FakeAds::onRewardLoaded));
}

void FakeAds::onRewardLoaded() { Raise(&AdsManager::onRewardLoaded); }

engine::Routine FakeAds::RewardVideoCountdown(int video) {
  int time = rewardVideoTimeLength;
  isCompleteWatchRewardVideo = false;
  while (time > 0) {
    // A video closed early ticks one frame slower, and still runs out.
    if (isStop) co_await engine::NextFrame();
    // A newer video has its own countdown: an older one running out must not
    // mark the newer one watched (a player could close it at once and be paid).
    if (video != videosOpened_) co_return;
    if (rewardVideoCountTimeText) rewardVideoCountTimeText->SetText(std::to_string(time));
    --time;
    co_await engine::WaitForSeconds(1.0);
  }
  if (video != videosOpened_) co_return;
  if (time == 0) {
    if (rewardVideoCountTimeText) rewardVideoCountTimeText->SetText("");
    isCompleteWatchRewardVideo = true;
  }
}

engine::Routine FakeAds::CompleteRewardVideo() {
  bool confirmed = true;
  co_await FetchRewardConfirmation(&confirmed);
  Raise(confirmed ? &AdsManager::onRewardComplete : &AdsManager::onRewardInterrupt);
}

engine::Routine FakeAds::FetchRewardConfirmation(bool* confirmed) {
  std::shared_ptr<NetworkWatch> watch = networkWatch_;
  if (!watch) co_return;  // no network: the simulated video is all there is
  // The network's own clock may run a little behind the panel's countdown;
  // its transfers have time limits of their own, so this ends.
  // The predicate holds a plain pointer (`watch` keeps the answer alive): a temporary
  // in a co_await expression that owns a shared_ptr was released twice by the compiler,
  // freeing the answer under the panel that still held it.
  const NetworkWatch* answer = watch.get();
  co_await engine::WaitUntil([answer] { return answer->done; });
  *confirmed = watch->outcome.confirmed;
}

engine::Routine FakeAds::CallLater(int seconds, void (FakeAds::*call)()) {
  co_await engine::WaitForSeconds(seconds);
  (this->*call)();
}

}  // namespace VantorSDK
