// A request dies with whatever holds it: its routine, its host object, or an
// owner component it is bound to. Nothing is left in the HTTP client.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/game_object.h"
#include "engine/net/http_request.h"
#include "tests/engine/net/test_server.h"
#include "tests/support/fixtures.h"

namespace {

using engine::HttpRequest;
using nettest::StepUntil;
using nettest::TestServer;

class Host : public engine::Component {
  DROVIK_COMPONENT(Host)
};

engine::Routine HoldingRoutine(std::string url, bool& resumed) {
  HttpRequest request = HttpRequest::Get(url);
  co_await request.SendWebRequest();
  resumed = true;
}

class WebRequestLifetimeTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    server_.server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      server_.release.Wait();
      res.set_content("late", "text/plain");
    });
    server_.Start();
  }
  void TearDown() override {
    server_.Stop();
    EngineTest::TearDown();
  }
  TestServer server_;
};

struct EndCase {
  const char* name;
  std::function<void(engine::GameObject*, Host*)> end;
};

class RoutineEndTest : public WebRequestLifetimeTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RoutineEndTest, TheRequestOfAnEndedRoutineLeavesTheClient) {
  engine::GameObject* go = engine::GameObject::Create("requester");
  Host* host = go->AddComponent<Host>();
  bool resumed = false;
  host->StartCoroutine(HoldingRoutine(server_.Url("/hold"), resumed));
  Frames(3);
  ASSERT_EQ(HttpRequest::InFlightCount(), 1u);

  GetParam().end(go, host);
  Frames(2);
  EXPECT_EQ(HttpRequest::InFlightCount(), 0u);
  // The server answering later reaches nobody.
  server_.release.Open();
  Frames(30);
  EXPECT_FALSE(resumed);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RoutineEndTest,
    ::testing::Values(EndCase{"ObjectDestroyed", [](engine::GameObject* go, Host*) { engine::Destroy(go); }},
                      EndCase{"ObjectDestroyedAtOnce",
                              [](engine::GameObject* go, Host*) { engine::DestroyImmediate(go); }},
                      EndCase{"ObjectDeactivated", [](engine::GameObject* go, Host*) { go->SetActive(false); }},
                      EndCase{"ComponentDisabled", [](engine::GameObject*, Host* h) { h->SetEnabled(false); }},
                      EndCase{"RoutinesStopped", [](engine::GameObject*, Host* h) { h->StopAllCoroutines(); }},
                      EndCase{"EngineReset", [](engine::GameObject*, Host*) { engine::Engine::Reset(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestLifetimeTest, ARequestBoundToAnOwnerIsAbortedWhenTheOwnerIsDestroyed) {
  engine::GameObject* go = engine::GameObject::Create("owner");
  Host* owner = go->AddComponent<Host>();
  HttpRequest request = HttpRequest::Get(server_.Url("/hold"));
  request.SetOwner(owner);
  request.SendWebRequest();
  Frames(3);
  EXPECT_FALSE(request.isDone());
  engine::Destroy(go);
  Frames(2);
  EXPECT_TRUE(request.isDone());
  EXPECT_TRUE(request.isNetworkError());
  EXPECT_NE(request.error().find("aborted"), std::string::npos) << request.error();
  EXPECT_EQ(HttpRequest::InFlightCount(), 0u);
}

TEST_F(WebRequestLifetimeTest, DestroyingAnAwaitedRequestResumesItsWaiterInsteadOfDangling) {
  engine::GameObject* go = engine::GameObject::Create("waiter");
  Host* host = go->AddComponent<Host>();
  auto request = std::make_unique<HttpRequest>(HttpRequest::Get(server_.Url("/hold")));
  bool resumed = false;
  auto wait = [](engine::HttpRequestOperation op, bool& flag) -> engine::Routine {
    co_await op;
    flag = true;
  };
  host->StartCoroutine(wait(request->SendWebRequest(), resumed));
  Frames(2);
  EXPECT_FALSE(resumed);
  request.reset();
  Frames(2);
  EXPECT_TRUE(resumed);
  EXPECT_EQ(HttpRequest::InFlightCount(), 0u);
}

TEST_F(WebRequestLifetimeTest, AMovedRequestKeepsItsTransfer) {
  HttpRequest first = HttpRequest::Get(server_.Url("/hold"));
  first.SendWebRequest();
  HttpRequest second = std::move(first);
  Frames(2);
  EXPECT_EQ(HttpRequest::InFlightCount(), 1u);
  server_.release.Open();
  ASSERT_GE(StepUntil([&] { return second.isDone(); }), 0);
  EXPECT_EQ(second.downloadHandler()->text(), "late");
  EXPECT_FALSE(first.isDone());
}

}  // namespace
