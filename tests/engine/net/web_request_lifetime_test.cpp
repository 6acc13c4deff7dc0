// A request dies with whatever holds it: its routine, its host object, or an
// owner component it is bound to. Nothing is left in the HTTP client.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/net/http_request.h"
#include "tests/engine/net/test_server.h"
#include "tests/support/fixtures.h"

namespace {

using engine::HttpRequest;
using nettest::StepUntil;
using nettest::TestServer;

// Starts requests against a local server that holds its replies back, ends whatever owns the
// request, and checks that the client's in-flight count falls to zero and that a late reply has no
// effect. The parameterized test ends a routine in several ways; the plain tests cover bound
// owners, destroyed and moved requests, and an engine reset. The server's release gate sets the
// timing: while it is closed a request stays in flight, and opening it sends the late answer.
class Host : public engine::Component {
  DROVIK_COMPONENT(Host)
};

// The request lives in the coroutine's frame, so destroying the routine destroys the request too.
// The url is taken by value because a reference to the caller's temporary would dangle after the
// first suspension; `resumed` is a reference and must outlive the routine.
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
      // Blocks a server thread, not the test, until the gate opens or its ten-second limit passes.
      server_.release.Wait();
      res.set_content("late", "text/plain");
    });
    // A first part at once, the rest once released.
    server_.server.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
        // The offset counts the bytes sent so far: the first call sees 0 and writes "first", the
        // next sees 5, waits, writes "rest" and ends the reply.
        if (offset == 0) return sink.write("first", 5);
        server_.release.Wait();
        sink.write("rest", 4);
        sink.done();
        return true;
      });
    });
    server_.Start();
  }
  void TearDown() override {
    // Stopping opens the gate first, so held handlers return and the server thread can be joined
    // while the fixture they refer to still exists.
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
  // Without this check the zero further down would also pass if the request had never started.
  ASSERT_EQ(HttpRequest::InFlightCount(), 1u);

  // The object and host may be freed from here on, so neither pointer is used again. The two
  // frames give an end that is carried out later, such as Destroy, time to happen.
  GetParam().end(go, host);
  Frames(2);
  EXPECT_EQ(HttpRequest::InFlightCount(), 0u);
  // The server answering later reaches nobody.
  server_.release.Open();
  // Frames for the late reply to arrive in; a request still wired to the routine would set the
  // flag.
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
  // The request is a local of the test and outlives its owner, so it cannot simply vanish: it has
  // to finish with an error its holder can read.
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
  // Held by pointer so that the test can destroy it while the routine is still waiting on it.
  auto request = std::make_unique<HttpRequest>(HttpRequest::Get(server_.Url("/hold")));
  bool resumed = false;
  // The operation is passed by value and so lives in the coroutine's frame, where it remains after
  // the request is gone. The lambda captures nothing, since captures would stay in the lambda
  // object and not in the frame.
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
  // Moved in mid-transfer: the reply must reach the new object. The old one is read once more at
  // the end on purpose, to show that it did not finish along with it.
  HttpRequest second = std::move(first);
  Frames(2);
  EXPECT_EQ(HttpRequest::InFlightCount(), 1u);
  server_.release.Open();
  ASSERT_GE(StepUntil([&] { return second.isDone(); }), 0);
  EXPECT_EQ(second.downloadHandler()->text(), "late");
  EXPECT_FALSE(first.isDone());
}

// A reset ends the run's transfers: a request held outside any routine ends
// aborted, one freed after the reset leaves nothing behind, and the reply's
// rest, sent later, reaches neither (under ASan a late write into a freed
// request would be caught). The next run's client works.
TEST_F(WebRequestLifetimeTest, AResetEndsTheTransfersOfItsRunAndTheirLateRepliesReachNobody) {
  HttpRequest kept = HttpRequest::Get(server_.Url("/trickle"));
  auto freed = std::make_unique<HttpRequest>(HttpRequest::Get(server_.Url("/trickle")));
  kept.SendWebRequest();
  freed->SendWebRequest();
  // Waits until both have received "first", so the reset cuts them off in the middle of a body and
  // not before it.
  ASSERT_GE(StepUntil([&] { return kept.downloadedBytes() > 0 && freed->downloadedBytes() > 0; }), 0);
  ASSERT_EQ(HttpRequest::InFlightCount(), 2u);

  engine::Engine::Reset();
  // Freed after the reset, so its destructor runs when the client that carried it has already been
  // replaced.
  freed.reset();
  EXPECT_EQ(HttpRequest::InFlightCount(), 0u);
  EXPECT_TRUE(kept.isDone());
  EXPECT_EQ(kept.result(), HttpRequest::Result::ConnectionError);
  EXPECT_EQ(kept.error(), "Request aborted: the engine was reset");
  EXPECT_EQ(kept.downloadHandler()->text(), "") << "nothing half-received is kept";

  server_.release.Open();
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    // Frames can pass faster than the network delivers, so these sleeps add at least 60 ms of real
    // time for a late write to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(kept.downloadHandler()->text(), "");
  EXPECT_EQ(kept.error(), "Request aborted: the engine was reset");

  // The gate is already open, so this reply runs through without a pause.
  HttpRequest next = HttpRequest::Get(server_.Url("/trickle"));
  ASSERT_TRUE(nettest::SendAndWait(next));
  EXPECT_EQ(next.result(), HttpRequest::Result::Success) << next.error();
  EXPECT_EQ(next.downloadHandler()->text(), "firstrest");
}

// Between freeing one run's transfers and making the next, no client is
// live: a request sent then ends at once with a line instead of reaching a
// freed client.
TEST_F(WebRequestLifetimeTest, ARequestSentWhileNoRunIsLiveEndsAtOnce) {
  std::unique_ptr<HttpRequest> between;
  engine::Engine::SetStateObserver([&](const std::string& name, bool made) {
    // Lets through just the moment when the "net" state has been taken down and not yet made
    // again.
    if (name != "net" || made) return;
    between = std::make_unique<HttpRequest>(HttpRequest::Get(server_.Url("/hold")));
    between->SendWebRequest();
  });
  testsupport::LogRecorder log;
  engine::Engine::Reset();
  // The observer refers to locals of this test, so it must be removed before they go out of scope.
  engine::Engine::SetStateObserver(nullptr);
  // Proves that the observer really fired; otherwise the checks below would read a null pointer.
  ASSERT_TRUE(between);
  EXPECT_TRUE(between->isDone());
  EXPECT_EQ(between->error(), "Request aborted: the engine is not running");
  EXPECT_TRUE(log.Contains("not sent: the engine is not running"));
  EXPECT_EQ(HttpRequest::InFlightCount(), 0u);
}

}  // namespace
