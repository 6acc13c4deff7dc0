// FakeAds: placeholder ads where the native ad SDK is not available. It
// shows banner, interstitial and rewarded-video panels in the scene and
// raises the ad manager's events as the SDK's callbacks would, so screens
// listening to AdsManager behave as with real ads. The rewarded video is a
// countdown panel: it counts as watched only when the countdown has run
// out before the player closes it.
//
// On the desktop the SDK stand-in (game/sdk/desktop) shows these panels for
// AdsManager's rewarded video, interstitial and banners, so a player sees
// the ad, its countdown and its close button.
//
// With an ad network set (adNetworkBase, from the setting "ads.network"),
// each rewarded video is also asked of that network, which confirms a video
// watched to its end to the game server; the ad manager then hears of the
// completion only once the network has confirmed it (AdNetworkVideo).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace VantorSDK {

class FakeAds : public engine::Component {
  DROVIK_COMPONENT(FakeAds)

  // The registered simulator: the first one started.
  static inline engine::Ref<FakeAds> instance;

  engine::Ref<engine::GameObject> TopBanner;
  engine::Ref<engine::GameObject> BottomBanner;
  engine::Ref<engine::GameObject> Interstitial;
  engine::Ref<engine::GameObject> RewardVideo;
  engine::Ref<engine::Text> rewardVideoCountTimeText;  // seconds left
  // The panels' close buttons, wired to OnCloseInterstitial and
  // OnClickCloseRewardVideo when the component starts.
  engine::Ref<engine::Button> interstitialCloseButton;
  engine::Ref<engine::Button> rewardVideoCloseButton;
  int rewardVideoTimeLength = 5;            // seconds of a simulated rewarded video (game time)
  bool isCompleteWatchRewardVideo = false;  // the current video ran to its end
  bool isStop = false;                      // the last video was closed before its end

  // Run time only, set by the game's setup: the ad network that confirms
  // watched videos ("" : none, the simulated video needs no confirmation),
  // the player it is watched for, and the placement of the video shown (the
  // SDK call's "scenes").
  std::string adNetworkBase;
  std::function<std::string()> adNetworkUser;
  std::string rewardPlacement;

  // Shows the top banner when `top`, else the bottom one; onBannerImpression.
  void ShowBanner(bool top);
  // Hides each banner that is showing.
  void HideBanner();
  // Shows the interstitial; onInterstitialOpen.
  void ShowInterstitial();
  // Hides it; onInterstitialClose; onInterstitialLoaded 0 to 9 s later.
  void OnCloseInterstitial();
  void onInterstitialLoaded();
  // Shows the rewarded video; onRewardOpen; starts the countdown.
  void ShowRewardVideo();
  // Hides it; onRewardComplete when the countdown had run out, else
  // onRewardInterrupt; onRewardLoaded 0 to 9 s later. A video opened while
  // an earlier countdown still ran is judged by its own countdown only.
  void OnClickCloseRewardVideo();
  void onRewardLoaded();
  // Native ads are not simulated. `where` is a screen position.
  void ShowNative(engine::Vector2) {}
  void HideNative() {}

  template <class V>
  void Fields(V& v) {
    v("TopBanner", TopBanner);
    v("BottomBanner", BottomBanner);
    v("Interstitial", Interstitial);
    v("RewardVideo", RewardVideo);
    v("rewardVideoCountTimeText", rewardVideoCountTimeText);
    v("interstitialCloseButton", interstitialCloseButton);
    v("rewardVideoCloseButton", rewardVideoCloseButton);
    v("rewardVideoTimeLength", rewardVideoTimeLength);
  }

protected:
  void Start() override;

private:
  engine::Routine RewardVideoCountdown(int video);
  // A watched video: its confirmation first, then onRewardComplete (or
  // onRewardInterrupt when the network confirmed nothing).
  engine::Routine CompleteRewardVideo();
  // Waits for the ad network's confirmation of the video just closed; true
  // without a network.
  engine::Routine FetchRewardConfirmation(bool* confirmed);
  int videosOpened_ = 0;  // the newest video's number; older countdowns end
  struct NetworkWatch;
  std::shared_ptr<NetworkWatch> networkWatch_;  // the newest video's, with a network
  engine::Routine CallLater(int seconds, void (FakeAds::*call)());
};

}  // namespace VantorSDK
