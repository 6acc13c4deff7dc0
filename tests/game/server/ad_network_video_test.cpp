// The game's rewarded video from the ad network against the reference server checking videos:
// a video watched to its end is confirmed by the network to the server, and the red envelope it
// earns is then paid to the game once; a video closed early confirms nothing and earns nothing.
#include <atomic>
#include <memory>
#include <optional>

#include "tests/game/server/reference_server_fixture.h"

#include "backend/ad_confirmation.h"
#include "backend/ad_network.h"
#include "engine/core/time.h"
#include "protocol/clock.h"
#include "game/sdk/ad_network_video.h"

namespace facadetest {
namespace {

class AdNetworkVideoTest : public ReferenceServerTest {
protected:
  void SetUp() override {
    ReferenceServerTest::SetUp();
    networkKey_ = backend::AdKey::Generate();
    serverKey_ = networkKey_->PublicOnly();
    StartServer({}, nullptr, serverKey_.get());
    backend::AdNetworkConfig config;
    config.callbackBase = globalData::formalUrl;
    config.videoSeconds = 1;
    // Frames are stepped by hand here, so the video's seconds pass on the engine's clock: the
    // network reads the same clock (kept by the main thread in NetworkNow()).
    config.clock = [this] { return networkNow_.load(); };
    network_ = std::make_unique<backend::AdNetwork>(*networkKey_, config);
    std::string error;
    ASSERT_TRUE(network_->Bind(&error)) << error;
    network_->Start();
  }
  void TearDown() override {
    engine::ShutdownNetModule();
    network_.reset();
    ReferenceServerTest::TearDown();
  }

  bool NetworkNow() {
    networkNow_ = start_ + static_cast<std::int64_t>(engine::Time::realtimeSinceStartupAsDouble());
    return false;
  }

  VantorSDK::AdVideoOutcome Watch(std::function<bool()> closedEarly) {
    NetworkNow();
    std::optional<VantorSDK::AdVideoOutcome> outcome;
    facade()->StartCoroutine(VantorSDK::AdNetworkVideo::Watch(
        "http://127.0.0.1:" + std::to_string(network_->Port()), data()->UserUniqueID,
        VantorSDK::AdNetworkVideo::PLACEMENT_RED_PACKET, [&](const VantorSDK::AdVideoOutcome& o) { outcome = o; },
        std::move(closedEarly)));
    EXPECT_TRUE(StepUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(VantorSDK::AdVideoOutcome{});
  }

  std::optional<std::string> ClaimRedEnvelope() {
    data()->RedPacketAmount.reset();
    facade()->GetPassRedEnvelope(true);
    Settle();
    return data()->RedPacketAmount;
  }

  std::unique_ptr<backend::AdKey> networkKey_, serverKey_;
  std::unique_ptr<backend::AdNetwork> network_;
  const std::int64_t start_ = protocol::UnixSecondsNow();
  std::atomic<std::int64_t> networkNow_{0};
};

TEST_F(AdNetworkVideoTest, AWatchedVideoEarnsItsRewardOnceAndAnEarlyCloseNothing) {
  LogIn("ad-video-player");
  EXPECT_FALSE(ClaimRedEnvelope()) << "no video, no reward";

  VantorSDK::AdVideoOutcome early = Watch([] { return true; });
  EXPECT_FALSE(early.confirmed);
  EXPECT_NE(early.why.find("closed before its end"), std::string::npos) << early.why;
  EXPECT_FALSE(ClaimRedEnvelope());

  VantorSDK::AdVideoOutcome watched = Watch([this] { return NetworkNow(); });
  ASSERT_TRUE(watched.confirmed) << watched.why << "\n" << ServerLog();
  EXPECT_EQ(watched.seconds, 1);
  EXPECT_FALSE(watched.transId.empty());
  const backend::EconomyRules rules;
  EXPECT_EQ(ClaimRedEnvelope(), std::to_string(rules.redPacketAmount * rules.adMultiplier));
  EXPECT_FALSE(ClaimRedEnvelope()) << "one video, one reward";
  EXPECT_EQ(ServerCalls("code=" + std::to_string(backend::CODE_NO_AD_CONFIRMATION)), 3) << ServerLog();
}

}  // namespace
}  // namespace facadetest
