// The facade's wiring: listeners are called only while their subscription
// lives (a screen that has gone is never called, also when an earlier
// listener destroys it during the same event), a proof plugged into the
// facade hears of every pass and holds every pass reward claim until it lets
// go, and a success reply whose records have the wrong shape reaches its
// reader as one clear line that changes nothing and tells no listener.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "game/server/facade_event.h"
#include "game/server/net_url.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "tests/game/server/server_fixture.h"

namespace facadewiringtest {

// A screen-like component that listens to the facade for as long as it exists.
class Listening : public engine::Component {
  DROVIK_COMPONENT(Listening)

public:
  Subscription playerState;
};

}  // namespace facadewiringtest

namespace {

using facadewiringtest::Listening;

TEST(FacadeEvent, AListenerIsCalledOnlyWhileItsSubscriptionLives) {
  struct Case {
    const char* name;
    void (*end)(Subscription& s, Subscription& elsewhere);
    int calledAfter;
  };
  const Case cases[] = {
      {"kept", [](Subscription&, Subscription&) {}, 1},
      {"reset", [](Subscription& s, Subscription&) { s.Reset(); }, 0},
      {"moved, then the new owner goes",
       [](Subscription& s, Subscription& elsewhere) {
         elsewhere = std::move(s);
         elsewhere.Reset();
       },
       0},
      {"moved and kept by the new owner", [](Subscription& s, Subscription& elsewhere) { elsewhere = std::move(s); },
       1},
      {"replaced by another subscription", [](Subscription& s, Subscription&) { s = Subscription(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FacadeEvent<int, const std::string&> event;
    std::vector<std::string> heard;
    Subscription s =
        event.Subscribe([&](int code, const std::string& msg) { heard.push_back(std::to_string(code) + msg); });
    Subscription elsewhere;
    event.Raise(6000, "a");
    c.end(s, elsewhere);
    event.Raise(7102, "b");
    EXPECT_EQ(int(heard.size()), 1 + c.calledAfter);
    EXPECT_EQ(heard.front(), "6000a");
    if (c.calledAfter) EXPECT_EQ(heard.back(), "7102b");
    EXPECT_EQ(event.listenerCount(), c.calledAfter);
  }
}

TEST(FacadeEvent, AListenerRemovedDuringTheEventIsNotCalledAndOrderIsKept) {
  FacadeEvent<> event;
  std::vector<int> order;
  auto second = std::make_unique<Subscription>();
  // The first listener destroys the owner of the second, as a screen closed by an earlier one.
  Subscription first = event.Subscribe([&] {
    order.push_back(1);
    second.reset();
  });
  *second = event.Subscribe([&] { order.push_back(2); });
  Subscription third = event.Subscribe([&] { order.push_back(3); });
  event.Raise();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_EQ(event.listenerCount(), 2);
}

TEST(FacadeEvent, ASubscriptionOutlivingItsEventEndsQuietly) {
  Subscription s;
  {
    FacadeEvent<> event;
    s = event.Subscribe([] {});
    EXPECT_TRUE(s.active());
  }
  EXPECT_FALSE(s.active());
  s.Reset();  // the list has gone: nothing to remove, nothing touched
  EXPECT_FALSE(s.active());
}

// A proof that notes what the facade tells it and holds every claim.
struct HoldingProof : PassProof {
  int passes = 0;
  std::vector<std::function<void()>> claims;
  void PassCounted() override { ++passes; }
  void GatePassReward(std::function<void()> claim) override { claims.push_back(std::move(claim)); }
};

class FacadeWiringTest : public servertest::ServerTest {
protected:
  WebDataManager* facade() { return WebDataManager::inst(); }
  int Sent(const std::string& path) {
    int n = 0;
    for (const auto& a : Arrivals()) n += a.path == path;
    return n;
  }
  void Settle() {
    ASSERT_GE(nettest::StepUntil([&] { return facade()->RequestsInFlight() == 0; }), 0);
  }
};

TEST_F(FacadeWiringTest, AComponentThatIsDestroyedIsNoLongerTold) {
  int heard = 0;
  auto* screen = engine::GameObject::Create("screen")->AddComponent<Listening>();
  screen->playerState = facade()->PlayerStateRead.Subscribe([&heard] { ++heard; });
  facade()->PlayerStateRead.Raise();
  engine::DestroyImmediate(screen->gameObject());
  facade()->PlayerStateRead.Raise();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(facade()->PlayerStateRead.listenerCount(), 0);
}

TEST_F(FacadeWiringTest, APluggedProofHearsEveryPassAndHoldsEveryClaimUntilItLetsGo) {
  HoldingProof first, second;
  Subscription plugFirst = facade()->PlugPassProof(first);
  facade()->GetPassAddNum();
  facade()->GetPassReward(3, false);
  Settle();
  EXPECT_EQ(first.passes, 1);
  EXPECT_EQ(Sent("/pass/add/num"), 1) << "the pass is counted whatever the proof does";
  ASSERT_EQ(first.claims.size(), 1u);
  EXPECT_EQ(Sent("/pass/reward"), 0) << "held by the proof";
  first.claims[0]();
  Settle();
  EXPECT_EQ(Sent("/pass/reward"), 1) << "sent when the proof lets it go";

  // A later proof takes the place; the first one's plug going leaves it in.
  Subscription plugSecond = facade()->PlugPassProof(second);
  plugFirst.Reset();
  EXPECT_EQ(facade()->passProof(), &second);
  facade()->GetPassReward(3, true);
  EXPECT_EQ(second.claims.size(), 1u);
  EXPECT_EQ(first.claims.size(), 1u);

  // Unplugged: claims go at once and no proof hears of passes.
  plugSecond.Reset();
  EXPECT_EQ(facade()->passProof(), nullptr);
  facade()->GetPassReward(3, false);
  facade()->GetPassAddNum();
  Settle();
  EXPECT_EQ(Sent("/pass/reward"), 2);
  EXPECT_EQ(second.passes, 0);
}

TEST_F(FacadeWiringTest, RecordsOfTheWrongShapeAreOneLineAndTellNoListener) {
  using Reader = void (WebDataManager::*)(int, const std::string&, const nlohmann::json&, const LooseValue&);
  struct Case {
    const char* name;
    Reader reader;
    FacadeEvent<>& event;
    nlohmann::json records;
    const char* line;
  };
  const Case cases[] = {
      {"balance as a text", &WebDataManager::ReadUserAccountInfo, facade()->PlayerStateRead, "99000",
       "SERVER: UserAccountInfo not read"},
      {"pass count as a list", &WebDataManager::ReadPassNum, facade()->PlayerStateRead, nlohmann::json::array({7}),
       "SERVER: PassNum not read"},
      {"reward with an object for its amount",
       &WebDataManager::ReadPassReward,
       facade()->PassRewardRead,
       {{"amount", {{"yuan", 5}}}},
       "SERVER: PassReward not read"},
      {"profile as a number", &WebDataManager::ReadUSerInfo, facade()->UserInfoRead, 42,
       "SERVER: UserInfoRecords not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *UserData::inst() = UserData();
    int told = 0;
    Subscription listening = c.event.Subscribe([&told] { ++told; });
    testsupport::LogRecorder log;
    (facade()->*c.reader)(6000, "success", c.records, {});
    EXPECT_EQ(told, 0);
    EXPECT_EQ(UserData::inst()->userCoinsNum, 0.f);
    EXPECT_EQ(UserData::inst()->PassNumToday, 0);
    EXPECT_FALSE(UserData::inst()->PassRewardAmount.has_value());
    EXPECT_EQ(UserData::inst()->userName, "游客");
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    EXPECT_TRUE(log.Contains(c.line)) << (log.lines.empty() ? "" : log.lines.back().second);
    Settle();  // a reward's balance read goes out whatever its record said
  }
  *UserData::inst() = UserData();
}

}  // namespace
