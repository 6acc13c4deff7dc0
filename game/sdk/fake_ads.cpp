#include "game/sdk/fake_ads.h"

#include "engine/core/random.h"
#include "game/sdk/ads_manager.h"

namespace VantorSDK {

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
int ReloadDelay() { return engine::Random::Range(0, 10); }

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
  SetShown(Interstitial, false);
  Raise(&AdsManager::onInterstitialClose);
  StartCoroutine(CallLater(ReloadDelay(), &FakeAds::onInterstitialLoaded));
}

void FakeAds::onInterstitialLoaded() { Raise(&AdsManager::onInterstitialLoaded); }

void FakeAds::ShowRewardVideo() {
  SetShown(RewardVideo, true);
  Raise(&AdsManager::onRewardOpen);
  StartCoroutine(RewardVideoCountdown(++videosOpened_));
}

void FakeAds::OnClickCloseRewardVideo() {
  SetShown(RewardVideo, false);
  isStop = !isCompleteWatchRewardVideo;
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
  co_await FetchRewardConfirmation();
  Raise(&AdsManager::onRewardComplete);
}

engine::Routine FakeAds::FetchRewardConfirmation() { co_return; }

engine::Routine FakeAds::CallLater(int seconds, void (FakeAds::*call)()) {
  co_await engine::WaitForSeconds(seconds);
  (this->*call)();
}

}  // namespace VantorSDK
