// Rewarded videos the server can check: with the ad network's public key, a reward a video earns
// (the red envelope's "type"=ad, a pass reward's doubling) is paid only against the network's own
// confirmation of a watched video, fresh, unused, for that player and placement; forged, replayed,
// stale and other players' confirmations pay nothing. The simulated network confirms a video only
// once it has run its length. Without the key the server pays such rewards as before.
#include "tests/backend/backend_fixture.h"

#include "backend/ad_confirmation.h"
#include "backend/ad_endpoints.h"
#include "backend/ad_network.h"
#include "backend/storage.h"

namespace backend_test {
namespace {

class AdVideoTest : public BackendTest {
 protected:
  void SetUp() override {
    networkKey = backend::AdKey::Generate();
    ASSERT_TRUE(networkKey);
    serverKey = networkKey->PublicOnly();
    backend::ServerConfig config;
    config.adNetworkKey = serverKey.get();
    StartServer(config);
    backend::AdNetworkConfig net;
    net.callbackBase = "http://127.0.0.1:" + std::to_string(server->Port());
    net.clock = [this] { return now.load(); };
    network = std::make_unique<backend::AdNetwork>(*networkKey, net);
    std::string error;
    ASSERT_TRUE(network->Bind(&error)) << error;
    network->Start();
  }
  void TearDown() override {
    network.reset();
    BackendTest::TearDown();
  }

  std::string PlayerId(SignedClient& c) { return c.Get("/user/info").records.value("id", ""); }

  // The network's own calls, as the game's ad piece makes them.
  nlohmann::json Network(const std::string& path, const protocol::Params& params) {
    httplib::Client http("127.0.0.1", network->Port());
    auto res = http.Get((path + "?" + protocol::EncodeParams(params)).c_str());
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
  }
  // Shows a video and completes it after `watched` seconds of the network's clock.
  nlohmann::json Watch(const std::string& user, std::string_view placement, int watched) {
    nlohmann::json shown = Network(std::string(backend::kAdShowPath), {{"user", user}, {"placement", std::string(placement)}});
    now += watched;
    return Network(std::string(backend::kAdCompletePath), {{"view", shown.value("view", "")}});
  }
  // A confirmation sent to the game server's callback by hand (forged, replayed, ...).
  int Callback(const backend::AdConfirmation& c) {
    httplib::Client http("127.0.0.1", server->Port());
    auto res = http.Get((std::string(backend::kAdCallbackPath) + "?" + protocol::EncodeParams(c.ToParams())).c_str());
    auto j = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    return j.is_object() ? j.value("code", -1) : -1;
  }
  backend::AdConfirmation Signed(const std::string& user, std::string_view placement, const std::string& trans,
                                 const backend::AdKey& key) {
    backend::AdConfirmation c{user, std::string(placement), "1", trans, now.load(), ""};
    c.signature = key.Sign(c.SignedText());
    return c;
  }
  backend::Money Balance(SignedClient& c) {
    return static_cast<backend::Money>(c.Get("/account/info").records.value("coinTotal", -1.0));
  }
  Reply RedPacketAd(SignedClient& c) { return c.Get("/redPacket/reward", {{"type", "ad"}, {"bizCode", "Turntable"}}); }

  std::unique_ptr<backend::AdKey> networkKey, serverKey;
  std::unique_ptr<backend::AdNetwork> network;
};

TEST_F(AdVideoTest, AVideoRewardIsPaidOnlyAgainstTheNetworksFreshConfirmationForThatPlayer) {
  SignedClient a = LoggedIn("ad-a"), b = LoggedIn("ad-b");
  const std::string idA = PlayerId(a), idB = PlayerId(b);
  const backend::EconomyRules rules;
  const backend::Money ad = rules.redPacketAmount * rules.adMultiplier;

  // No video: nothing paid.
  EXPECT_EQ(RedPacketAd(a).code, backend::CODE_NO_AD_CONFIRMATION);
  // Closed early: the network confirms nothing and nothing is paid.
  nlohmann::json early = Watch(idA, backend::AD_PLACEMENT_RED_PACKET, 2);
  EXPECT_FALSE(early.value("ok", true)) << early.dump();
  EXPECT_EQ(RedPacketAd(a).code, backend::CODE_NO_AD_CONFIRMATION);
  EXPECT_EQ(Balance(a), 0);

  // Watched to its end: one reward, once.
  nlohmann::json watched = Watch(idA, backend::AD_PLACEMENT_RED_PACKET, 5);
  ASSERT_TRUE(watched.value("ok", false)) << watched.dump();
  EXPECT_EQ(RedPacketAd(b).code, backend::CODE_NO_AD_CONFIRMATION) << "another player's video";
  EXPECT_EQ(a.Get("/pass/reward", {{"passNum", "1"}, {"type", "ad"}}).code, backend::CODE_NO_AD_CONFIRMATION)
      << "a video at another placement";
  Reply paid = RedPacketAd(a);
  ASSERT_EQ(paid.code, protocol::kCodeSuccess) << paid.msg;
  EXPECT_EQ(paid.records.value("amount", ""), std::to_string(ad));
  EXPECT_EQ(RedPacketAd(a).code, backend::CODE_NO_AD_CONFIRMATION) << "one video, one reward";
  EXPECT_EQ(Balance(a), ad);

  // A confirmation that waited past its lifetime pays nothing.
  ASSERT_TRUE(Watch(idA, backend::AD_PLACEMENT_RED_PACKET, 5).value("ok", false));
  now += backend::AD_CONFIRMATION_LIFETIME_SECONDS + 1;
  EXPECT_EQ(RedPacketAd(a).code, backend::CODE_NO_AD_CONFIRMATION);
  EXPECT_EQ(Balance(a), ad);
  EXPECT_EQ(Balance(b), 0);
}

TEST_F(AdVideoTest, TheCallbackRefusesForgedReplayedStaleAndUnplaceableConfirmations) {
  SignedClient a = LoggedIn("ad-callback");
  const std::string id = PlayerId(a);
  auto otherKey = backend::AdKey::Generate();
  backend::AdConfirmation good = Signed(id, backend::AD_PLACEMENT_RED_PACKET, "t-good", *networkKey);
  backend::AdConfirmation tampered = good;
  tampered.transId = "t-tampered";
  backend::AdConfirmation stale = Signed(id, backend::AD_PLACEMENT_RED_PACKET, "t-stale", *networkKey);
  stale.at -= backend::AD_CONFIRMATION_LIFETIME_SECONDS + 1;
  stale.signature = networkKey->Sign(stale.SignedText());
  struct Row {
    const char* what;
    backend::AdConfirmation confirmation;
    int code;
  } rows[] = {
      {"signed with another key", Signed(id, backend::AD_PLACEMENT_RED_PACKET, "t-forged", *otherKey),
       backend::CODE_AD_CONFIRMATION_REFUSED},
      {"a field changed after signing", tampered, backend::CODE_AD_CONFIRMATION_REFUSED},
      {"made too long ago", stale, backend::CODE_AD_CONFIRMATION_REFUSED},
      {"for no player", Signed("999999", backend::AD_PLACEMENT_RED_PACKET, "t-nobody", *networkKey),
       backend::CODE_AD_CONFIRMATION_REFUSED},
      {"an unknown placement", Signed(id, "splash", "t-splash", *networkKey), backend::CODE_AD_CONFIRMATION_REFUSED},
      {"the real one", good, protocol::kCodeSuccess},
      {"the real one again", good, backend::CODE_AD_CONFIRMATION_REFUSED},
  };
  for (const Row& r : rows) EXPECT_EQ(Callback(r.confirmation), r.code) << r.what;
  // Only the real one pays, once.
  EXPECT_EQ(RedPacketAd(a).code, protocol::kCodeSuccess);
  EXPECT_EQ(RedPacketAd(a).code, backend::CODE_NO_AD_CONFIRMATION);
}

// Without the network's key a development run plays as before: the call's word is taken.
TEST_F(BackendTest, VideoRewardsArePaidOnTheCallsWordWithoutTheAdNetwork) {
  SignedClient a = LoggedIn("ad-off");
  EXPECT_EQ(a.Get("/redPacket/reward", {{"type", "ad"}, {"bizCode", "Turntable"}}).code, protocol::kCodeSuccess);
  httplib::Client http("127.0.0.1", server->Port());
  auto res = http.Get(std::string(backend::kAdCallbackPath).c_str());
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find(std::to_string(backend::CODE_AD_CONFIRMATION_REFUSED)), std::string::npos) << res->body;
}

TEST(AdKeyTest, KeysSurviveTheirFilesAndOnlyTheirOwnSignaturesHold) {
  auto dir = std::filesystem::temp_directory_path() / ("drovik-adkey-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto key = backend::AdKey::Generate();
  std::string why;
  ASSERT_TRUE(key->WritePrivate((dir / "ad.key").string(), &why)) << why;
  ASSERT_TRUE(key->WritePublic((dir / "ad.pub").string(), &why)) << why;
  EXPECT_EQ(std::filesystem::status(dir / "ad.key").permissions() & std::filesystem::perms::group_read,
            std::filesystem::perms::none);
  auto priv = backend::AdKey::LoadPrivate((dir / "ad.key").string(), &why);
  auto pub = backend::AdKey::LoadPublic((dir / "ad.pub").string(), &why);
  ASSERT_TRUE(priv && pub) << why;
  EXPECT_FALSE(backend::AdKey::LoadPublic((dir / "ad.key").string(), &why)) << "a private key file is no public key";
  const std::string sig = priv->Sign("text");
  EXPECT_TRUE(pub->Verify("text", sig));
  EXPECT_FALSE(pub->Verify("text.", sig));
  EXPECT_FALSE(pub->Verify("text", std::string(128, '0')));
  EXPECT_FALSE(pub->Verify("text", "zz"));
  EXPECT_EQ(pub->Sign("text"), "") << "a public key signs nothing";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace backend_test
