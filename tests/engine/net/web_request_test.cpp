// HTTP requests against a local server: methods, headers and bodies, reply
// headers, HTTP and network errors, many transfers at once.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <netinet/in.h>
#include <sys/socket.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/http_request.h"
#include "engine/net/net_replay.h"
#include "tests/engine/net/test_server.h"
#include "tests/support/fixtures.h"

namespace {

using engine::HttpRequest;
using Result = engine::HttpRequest::Result;
using nettest::StepUntil;
using nettest::TestServer;
using testsupport::LogRecorder;

// Has no behaviour of its own; StartCoroutine needs a component on a scene object to run on.
class Host : public engine::Component {
  DROVIK_COMPONENT(Host)
};

// Sends the request from a routine on a scene object, as game code does.
engine::Routine SendFrom(HttpRequest& request, bool& resumed) {
  // The routine holds references, so the request and the flag must outlive its last step.
  co_await request.SendWebRequest();
  resumed = true;
}

// Fixture with an engine, a local server and a host for routines. SetUp registers the shared
// handlers but does not start the server: a test adds its own handlers first and then calls
// server_.Start(), because the server must not be listening while handlers are added.
class WebRequestTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Echoes what arrived, as JSON.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      nlohmann::json headers = nlohmann::json::object();
      // Keys are the names as they arrived. If a name comes twice in the same spelling, the last
      // value replaces the earlier one.
      for (auto& [k, v] : req.headers) headers[k] = v;
      // The body travels as hex because a JSON string must be valid UTF-8, and dump() throws on
      // other bytes. The bytes 00 ff 01 arrive as "00ff01".
      nlohmann::json out = {{"method", req.method},
                            {"path", req.path},
                            {"query", req.has_param("a") ? req.get_param_value("a") : ""},
                            {"body", Hex(req.body)},
                            {"headers", headers}};
      res.set_content(out.dump(), "application/json");
    };
    // The server library registers a handler per method, so the same echo is entered five times.
    for (const char* m : {"GET", "POST", "PUT", "DELETE", "PATCH"}) {
      std::string method = m;
      if (method == "GET") server_.server.Get("/echo", echo);
      else if (method == "POST") server_.server.Post("/echo", echo);
      else if (method == "PUT") server_.server.Put("/echo", echo);
      else if (method == "DELETE") server_.server.Delete("/echo", echo);
      else server_.server.Patch("/echo", echo);
    }
    server_.server.Get("/status", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.get_param_value("code"));
      res.set_content("{\"code\":" + req.get_param_value("code") + "}", "application/json");
    });
    // Holds one server thread until the gate opens or its ten-second limit passes. The result of
    // Wait is ignored, so the reply is "late" in both cases.
    server_.server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      server_.release.Wait();
      res.set_content("late", "text/plain");
    });
    host_ = engine::GameObject::Create("host")->AddComponent<Host>();
  }
  void TearDown() override {
    // The server goes first: Stop opens the gate, so held handlers can return, and then joins the
    // server thread before the engine is taken down.
    server_.Stop();
    EngineTest::TearDown();
  }

  // Sends from a routine and steps frames until the routine has resumed.
  void RunInRoutine(HttpRequest& request) {
    bool resumed = false;
    host_->StartCoroutine(SendFrom(request, resumed));
    // A failed ASSERT returns from this helper and not from the test that called it, so the
    // caller's own checks still run.
    ASSERT_GE(StepUntil([&] { return resumed; }), 0) << "the routine never resumed";
    ASSERT_TRUE(request.isDone());
  }

  static nlohmann::json Echo(const HttpRequest& r) {
    // With exceptions off, text that is not JSON gives a discarded value. Its is_object() is
    // false, which is why tests check that before they read members.
    return nlohmann::json::parse(r.downloadHandler()->text(), nullptr, false);
  }
  // The value the server saw for a header, matched without regard to case.
  static std::string HeaderOf(const nlohmann::json& echo, const std::string& name) {
    // A plain JSON lookup would respect case, hence the scan. An absent header and an empty one
    // both give "".
    for (auto& [k, v] : echo["headers"].items())
      if (strcasecmp(k.c_str(), name.c_str()) == 0) return v.get<std::string>();
    return "";
  }
  static std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: 0xff gives the indices 15 and 15, so "ff". As a signed char it
    // could be negative, and so would the first index.
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
  }

  TestServer server_;
  Host* host_ = nullptr;
};

// One request and what the server should see of it. The body is compared in full, and the headers
// one by one.
struct SendCase {
  const char* name;
  std::string method;
  std::string path;
  std::string body;
  std::string contentType;  // of the upload; empty: no body sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string expectedType;  // "Content-Type" the server saw
};

TEST_F(WebRequestTest, MethodsHeadersAndBodiesArriveAsSent) {
  // The binary body states its length of 6 because it begins with a null byte, where a plain C
  // string would end. The server should report it as 00ff01726177.
  const std::vector<SendCase> cases = {
      {"signed GET", "GET", "/echo?a=1&b=2", "", "",
       {{"Content-Type", "application/json;charset=utf-8"}, {"ts", "1700000000"}, {"Authorization", "Bearer tok"}},
       "application/json;charset=utf-8"},
      {"form POST", "POST", "/echo?a=x", "pn=com.drovik&v=V1.0", "application/x-www-form-urlencoded",
       {{"sg", "0123456789abcdef"}, {"nc", "123456"}}, "application/x-www-form-urlencoded"},
      {"JSON POST in UTF-8", "POST", "/echo", "{\"name\":\"张三\"}", "application/json;charset=utf-8", {},
       "application/json;charset=utf-8"},
      {"header overrides upload type", "POST", "/echo", "a=1", "text/plain",
       {{"content-type", "application/x-www-form-urlencoded"}}, "application/x-www-form-urlencoded"},
      {"binary PUT", "PUT", "/echo", std::string("\0\xff\x01raw", 6), "application/octet-stream", {},
       "application/octet-stream"},
      {"empty POST", "POST", "/echo", "", "application/x-www-form-urlencoded", {}, "application/x-www-form-urlencoded"},
      {"DELETE", "DELETE", "/echo", "", "", {{"dv", "device-1"}}, ""},
      {"PATCH with body", "PATCH", "/echo", "x=1", "application/x-www-form-urlencoded", {}, "application/x-www-form-urlencoded"},
  };
  server_.Start();
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request(server_.Url(c.path), c.method);
    // The content type decides, not the body: the empty POST still gets an upload handler with
    // zero bytes and a type, while DELETE gets none.
    if (!c.contentType.empty()) request.SetUploadHandler(engine::UploadHandlerRaw(c.body, c.contentType));
    for (auto& [k, v] : c.headers) ASSERT_TRUE(request.SetRequestHeader(k, v));
    RunInRoutine(request);
    ASSERT_EQ(request.result(), Result::Success) << request.error();
    EXPECT_EQ(request.responseCode(), 200);
    nlohmann::json echo = Echo(request);
    ASSERT_TRUE(echo.is_object()) << request.downloadHandler()->text();
    EXPECT_EQ(echo["method"], c.method);
    EXPECT_EQ(echo["body"], Hex(c.body));
    // If the caller sets this header too, its value wins over the upload handler's: the override
    // case uploads as text/plain, but the server sees the form type.
    EXPECT_EQ(HeaderOf(echo, "Content-Type"), c.expectedType);
    for (auto& [k, v] : c.headers) {
      // Already checked through expectedType, which also covers the cases where the type comes
      // from the upload handler.
      if (strcasecmp(k.c_str(), "Content-Type") == 0) continue;
      EXPECT_EQ(HeaderOf(echo, k), v) << k;
    }
  }
}

TEST_F(WebRequestTest, ReplyHeadersAreFoundWhateverTheirCase) {
  server_.server.Post("/login", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Date", "Tue, 01 Jul 2025 08:00:00 GMT");
    res.set_header("tk", "token-from-server");
    res.set_header("st", "c2lnbmluZw==");
    res.set_header("X-Twice", "one");
    // set_header adds a second line with the same name and does not replace the first. The client
    // has to join the two as "one, two".
    res.set_header("X-Twice", "two");
    res.set_content("{}", "application/json");
  });
  server_.Start();
  HttpRequest request = HttpRequest::Post(server_.Url("/login"), "code=1");
  RunInRoutine(request);
  ASSERT_EQ(request.result(), Result::Success) << request.error();
  const std::vector<std::pair<std::string, std::string>> lookups = {
      {"Date", "Tue, 01 Jul 2025 08:00:00 GMT"}, {"date", "Tue, 01 Jul 2025 08:00:00 GMT"},
      {"tk", "token-from-server"}, {"TK", "token-from-server"}, {"st", "c2lnbmluZw=="}, {"St", "c2lnbmluZw=="},
      {"x-twice", "one, two"}, {"absent", ""}};
  // An absent header gives an empty string, not an error.
  for (auto& [name, value] : lookups) EXPECT_EQ(request.GetResponseHeader(name), value) << name;
  // The returned collection ignores case as well, not just the single lookup.
  EXPECT_EQ(request.GetResponseHeaders().count("CONTENT-TYPE"), 1u);
}

TEST_F(WebRequestTest, ARedirectReportsTheFinalReplyOnly) {
  server_.server.Get("/old", [](const httplib::Request&, httplib::Response& res) {
    // This header exists on the intermediate reply alone. Finding it at the end would mean that
    // headers of several replies had been mixed.
    res.set_header("tk", "from-redirect");
    res.set_redirect("/new");
  });
  server_.server.Get("/new", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Date", "final-date");
    res.set_content("final", "text/plain");
  });
  server_.Start();
  HttpRequest request = HttpRequest::Get(server_.Url("/old"));
  RunInRoutine(request);
  ASSERT_EQ(request.result(), Result::Success) << request.error();
  EXPECT_EQ(request.downloadHandler()->text(), "final");
  EXPECT_EQ(request.GetResponseHeader("tk"), "");
  EXPECT_EQ(request.GetResponseHeader("Date"), "final-date");
}

TEST_F(WebRequestTest, StatusesFromFourHundredUpAreHttpErrorsWithTheirBody) {
  struct Case {
    int code;
    bool httpError;
  };
  server_.Start();
  // 399 and 400 lie on the two sides of the limit. A 399 counts as success even though it is not a
  // 2xx status.
  for (Case c : {Case{200, false}, Case{201, false}, Case{399, false}, Case{400, true}, Case{404, true},
                 Case{500, true}, Case{503, true}}) {
    SCOPED_TRACE(c.code);
    HttpRequest request = HttpRequest::Get(server_.Url("/status?code=" + std::to_string(c.code)));
    RunInRoutine(request);
    EXPECT_EQ(request.responseCode(), c.code);
    EXPECT_EQ(request.isHttpError(), c.httpError);
    // A reply did arrive, so the transport worked. The result is therefore ProtocolError and not
    // ConnectionError, and the body can still be read.
    EXPECT_FALSE(request.isNetworkError());
    EXPECT_EQ(request.result(), c.httpError ? Result::ProtocolError : Result::Success);
    EXPECT_EQ(request.downloadHandler()->text(), "{\"code\":" + std::to_string(c.code) + "}");
    if (c.httpError) EXPECT_NE(request.error().find(std::to_string(c.code)), std::string::npos) << request.error();
    else EXPECT_EQ(request.error(), "");
  }
}

// A port that refuses connections for the whole test: bound, never listening.
class RefusingPort {
public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind lets the system pick a free one. getsockname then reads
    // back which one it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    // The socket address holds the port in network byte order.
    port = ntohs(a.sin_port);
  }
  // Closing gives the port back, so the object has to live until the requests to it have ended.
  ~RefusingPort() { ::close(fd_); }
  int port = 0;

private:
  int fd_ = -1;
};

TEST_F(WebRequestTest, TransportFailuresAreNetworkErrorsWithTheClientsText) {
  struct Case {
    const char* name;
    std::string url;
    double timeout;
    // The wording can differ between the client's messages, so one match is enough. "rotocol"
    // leaves out the first letter to match with either case.
    std::vector<std::string> anyOf;  // the error text holds one of these
  };
  RefusingPort refusing;
  server_.Start();
  const std::vector<Case> cases = {
      {"refused", "http://127.0.0.1:" + std::to_string(refusing.port) + "/", 10, {"connect"}},
      {"unresolvable host", "http://no-such-host.invalid/", 10, {"resolve", "Resolving"}},
      {"slow server", server_.Url("/hold"), 0.3, {"timed out"}},
      {"local file", "file:///etc/hostname", 10, {"rotocol"}},
      {"malformed address", "http://[::1/", 10, {"URL", "IPv6", "address"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = HttpRequest::Get(c.url);
    // The slow case waits 0.3 seconds for a handler that is held far longer, so the timeout ends
    // it. The other cases have 10 seconds and are meant to fail for their own reason.
    request.SetTimeout(c.timeout);
    RunInRoutine(request);
    EXPECT_TRUE(request.isNetworkError());
    EXPECT_FALSE(request.isHttpError());
    EXPECT_EQ(request.result(), Result::ConnectionError);
    // Without a reply there is no status, so the code is 0 and the body is empty.
    EXPECT_EQ(request.responseCode(), 0);
    EXPECT_EQ(request.downloadHandler()->text(), "");
    EXPECT_TRUE(std::any_of(c.anyOf.begin(), c.anyOf.end(),
                            [&](const std::string& part) { return request.error().find(part) != std::string::npos; }))
        << request.error();
  }
}

TEST_F(WebRequestTest, FramesKeepSteppingWhileAReplyIsHeld) {
  server_.Start();
  HttpRequest request = HttpRequest::Get(server_.Url("/hold"));
  // Nothing awaits the request here; it runs on its own and is polled through isDone().
  request.SendWebRequest();
  int frameBefore = engine::Time::frameCount();
  for (int i = 0; i < 30; ++i) engine::Engine::Step(1.0f / 60.0f);
  // Had a step waited for the reply, these thirty would have lasted until the gate's limit, and
  // the request would then be done.
  EXPECT_EQ(engine::Time::frameCount(), frameBefore + 30);
  EXPECT_FALSE(request.isDone());
  server_.release.Open();
  ASSERT_GE(StepUntil([&] { return request.isDone(); }), 0);
  EXPECT_EQ(request.downloadHandler()->text(), "late");
}

// The request is taken by value, so the coroutine frame keeps it alive after the caller's
// temporary is gone. The vector and the counter are references and must outlive the routine.
engine::Routine FetchOne(HttpRequest request, std::vector<std::string>& bodies, int index, int& finished) {
  co_await request.SendWebRequest();
  // Stores the error text on failure, so a mismatch in the test shows what went wrong with that
  // request.
  bodies[size_t(index)] = request.result() == Result::Success ? request.downloadHandler()->text() : request.error();
  ++finished;
}

TEST_F(WebRequestTest, FiftyRequestsInFlightAllFinishWhileFramesStep) {
  constexpr int N = 50;
  // Handlers run on many server threads at once, so the counters they share are atomic.
  std::atomic<int> waiting{0};
  std::atomic<int> peak{0};
  nettest::Gate allArrived;
  // Each reply is held until all fifty are inside the server at once.
  auto together = [&](const httplib::Request& req, httplib::Response& res) {
    int now = ++waiting;
    int seen = peak.load();
    // Raises peak to the highest count seen. A failed exchange loads the current value into seen:
    // with now at 7 and another thread having stored 9, seen becomes 9 and the loop ends without
    // lowering it.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    if (now == N) allArrived.Open();
    allArrived.Wait();
    res.set_content(req.get_param_value("id"), "text/plain");
  };
  // A held handler occupies a thread, so the pool needs at least N of them; with the default of 8
  // the fiftieth request could not arrive while the others wait. Being declared after the gate and
  // the counters, the server is destroyed, and so stopped, before them.
  TestServer wide(N + 8);
  wide.server.Get("/together", together);
  wide.Start();

  std::vector<std::string> bodies(N);
  int finished = 0;
  for (int i = 0; i < N; ++i)
    host_->StartCoroutine(FetchOne(HttpRequest::Get(wide.Url("/together?id=" + std::to_string(i))), bodies, i, finished));
  size_t mostInFlight = 0;
  int frames = StepUntil([&] {
    // Sampled before each step. The first sample comes when all fifty have been sent and no frame
    // has run yet.
    mostInFlight = std::max(mostInFlight, HttpRequest::InFlightCount());
    return finished == N;
  });
  ASSERT_GE(frames, 0) << finished << " of " << N << " finished";
  EXPECT_EQ(peak.load(), N) << "the requests were not all in flight together";
  EXPECT_EQ(mostInFlight, size_t(N));
  EXPECT_GT(frames, 1);
  // The id comes back as the body, so a reply handed to the wrong request would show here.
  for (int i = 0; i < N; ++i) EXPECT_EQ(bodies[size_t(i)], std::to_string(i));
  EXPECT_EQ(HttpRequest::InFlightCount(), 0u);
}

TEST_F(WebRequestTest, ABodyIsKeptByteForByteEvenWhenNotUtf8) {
  // ff and fe never occur in UTF-8, c3 lacks its second byte, and ed a0 80 encodes a surrogate.
  // The null byte needs the explicit length of 11 and would expose any handling as a C string.
  const std::string bytes("\xff\xfe\0abc\xc3(\xed\xa0\x80", 11);
  server_.server.Get("/bytes", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(bytes, "text/plain; charset=utf-8");
  });
  server_.Start();
  HttpRequest request = HttpRequest::Get(server_.Url("/bytes"));
  RunInRoutine(request);
  ASSERT_EQ(request.result(), Result::Success) << request.error();
  EXPECT_EQ(request.downloadHandler()->text(), bytes);
  EXPECT_EQ(request.downloadedBytes(), bytes.size());
}

TEST_F(WebRequestTest, HeadersThatCouldSmuggleLinesAreRefused) {
  server_.Start();
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"X-Ok", "a\r\nInjected: 1"}, {"X-Ok", "a\nInjected: 1"}, {"Bad Name", "v"},
      {"Bad:Name", "v"},            {"", "v"},                  {"X-Ok", std::string("a\0b", 3)}};
  // One request takes all the refused headers and is then sent, which shows that a refusal leaves
  // it usable.
  HttpRequest request = HttpRequest::Get(server_.Url("/echo"));
  for (auto& [name, value] : bad) {
    // A new recorder for each pair, so every refusal has to write its own log line.
    LogRecorder log;
    EXPECT_FALSE(request.SetRequestHeader(name, value)) << name;
    EXPECT_TRUE(log.Contains("NET:")) << name;
  }
  RunInRoutine(request);
  nlohmann::json echo = Echo(request);
  ASSERT_TRUE(echo.is_object());
  EXPECT_EQ(HeaderOf(echo, "Injected"), "");
  // The header is dropped as a whole; the part of the value before the line break is not sent
  // either.
  EXPECT_EQ(HeaderOf(echo, "X-Ok"), "");
}

TEST_F(WebRequestTest, AbortEndsARequestOnceAndSendingTwiceIsRefused) {
  server_.Start();
  HttpRequest request = HttpRequest::Get(server_.Url("/hold"));
  request.SendWebRequest();
  engine::Engine::Step(1.0f / 60.0f);
  // Still counted after a frame, because the handler is holding its reply.
  EXPECT_EQ(HttpRequest::InFlightCount(), 1u);
  request.Abort();
  // No frame is stepped in between: Abort finishes the request by itself and takes it out of the
  // count.
  EXPECT_TRUE(request.isDone());
  EXPECT_TRUE(request.isNetworkError());
  EXPECT_NE(request.error().find("aborted"), std::string::npos);
  EXPECT_EQ(HttpRequest::InFlightCount(), 0u);
  LogRecorder log;
  request.SendWebRequest();
  EXPECT_TRUE(log.Contains("NET:"));
  // The refused second send must not put the finished request back in flight.
  EXPECT_EQ(HttpRequest::InFlightCount(), 0u);
}

}  // namespace

// Settling every frame (headless tools): requests sent before a frame are done when it has
// stepped, however slow the server, and their replies are observed in the order they were sent.
TEST_F(WebRequestTest, SettlingEveryFrameEndsEachRequestOnTheNextFrameInSendingOrder) {
  // The delays are 150, 100 and 50 ms for ids 0, 1 and 2, so replies arrive in the order 2, 1, 0.
  // The observer must still see 0, 1, 2.
  server_.server.Get("/slow", [](const httplib::Request& req, httplib::Response& res) {
    // The first request is answered last.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 - 50 * std::stoi(req.get_param_value("id"))));
    res.set_content(req.get_param_value("id"), "text/plain");
  });
  server_.Start();
  std::vector<std::string> observed;
  // The observer writes into a local of this test, so it is replaced by an empty one before the
  // test ends.
  engine::NetReplay::SetObserver([&](const engine::RecordedReply& r) { observed.push_back(r.body); });
  // A setting for all requests, not for one. It is switched off after the step so that later tests
  // run without it.
  HttpRequest::SetSettleEveryFrame(true);
  std::vector<HttpRequest> requests;
  std::vector<bool> resumed(3, false);
  // The vector is filled before any routine starts, because the routines hold references to its
  // elements and a later push_back could move them.
  for (int i = 0; i < 3; ++i) requests.push_back(HttpRequest::Get(server_.Url("/slow?id=" + std::to_string(i))));
  for (int i = 0; i < 3; ++i) {
    // The lambda object is a temporary that is gone after this statement. Everything the routine
    // needs after its wait is therefore a parameter and not a capture.
    host_->StartCoroutine([](HttpRequest& r, std::vector<bool>& flags, int i) -> engine::Routine {
      co_await r.SendWebRequest();
      flags[size_t(i)] = true;
    }(requests[size_t(i)], resumed, i));
  }
  engine::Engine::Step(1.f / 60.f);
  HttpRequest::SetSettleEveryFrame(false);
  engine::NetReplay::SetObserver({});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(requests[size_t(i)].isDone()) << i;
  EXPECT_EQ(observed, (std::vector<std::string>{"0", "1", "2"}));
}

// Numbering for a recorded board game: a request to an aside path is not
// numbered nor observed; a number taken ahead for a path goes to the next
// request to that path, sent after others, which keep theirs.
TEST_F(WebRequestTest, AsideRequestsAreNotNumberedAndAReservedNumberKeepsItsPlace) {
  // The group leaves out the slash, so "/first" is answered with "first" and the body tells which
  // path was asked for.
  server_.server.Get(R"(/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.matches[1].str(), "text/plain");
  });
  server_.Start();
  // Begins the numbering again, so the first request gets 1 whatever earlier tests have sent.
  engine::NetReplay::Reset();
  std::vector<std::pair<uint64_t, std::string>> observed;
  engine::NetReplay::SetObserver([&](const engine::RecordedReply& r) { observed.emplace_back(r.request, r.body); });
  engine::NetReplay::AddAsidePath("/aside");
  HttpRequest::SetSettleEveryFrame(true);
  std::vector<HttpRequest> requests;
  auto send = [&](const std::string& path) {
    requests.push_back(HttpRequest::Get(server_.Url(path)));
    requests.back().SendWebRequest();
    // With settling on, this one step ends the request before the next is sent, so the observed
    // order is the sending order.
    engine::Engine::Step(1.f / 60.f);
  };
  send("/first");
  send("/aside");
  // "/first" took 1 and "/aside" took none, so 2 is next and is set aside. "/third" then gets 3,
  // "/held" uses the reserved 2, and "/fourth" gets 4.
  EXPECT_EQ(engine::NetReplay::ReserveNumberFor("/held"), 2u);
  send("/third");
  send("/held");
  send("/fourth");
  HttpRequest::SetSettleEveryFrame(false);
  engine::NetReplay::Reset();
  using Seen = std::vector<std::pair<uint64_t, std::string>>;
  EXPECT_EQ(observed, (Seen{{1, "first"}, {3, "third"}, {2, "held"}, {4, "fourth"}}));
  for (const HttpRequest& r : requests) EXPECT_TRUE(r.isDone());
}

// A server may only redirect a request to itself, and only one without a body: anywhere else,
// or with a body, the redirect is a failed request and nothing reaches the other address.
TEST_F(WebRequestTest, RedirectsElsewhereOrWithABodyAreNotFollowed) {
  TestServer other;
  std::atomic<int> reached{0};
  // Registered for all five methods below, so a followed redirect is counted even if the client
  // changes the method on the way.
  auto count = [&](const httplib::Request&, httplib::Response& res) {
    ++reached;
    res.set_content("{\"code\":6000}", "application/json");
  };
  other.server.Get("/taken", count);
  other.server.Post("/taken", count);
  other.server.Put("/taken", count);
  other.server.Delete("/taken", count);
  other.server.Patch("/taken", count);
  other.Start();
  const std::string elsewhere = other.Url("/taken");
  auto redirect = [&](const httplib::Request& req, httplib::Response& res) {
    int status = std::stoi(req.get_param_value("status"));
    res.status = status;
    // The own address is given as a bare path, the other one as a full URL with a different port.
    res.set_header("Location", req.get_param_value("to") == "self" ? "/echo" : elsewhere);
    // The redirect itself carries this text too, so its absence at the client shows that the body
    // of a refused redirect is withheld.
    res.set_content("{\"code\":6000}", "application/json");
  };
  // HEAD needs no entry of its own, since the server library answers it through the GET handler.
  for (const char* m : {"GET", "POST", "PUT", "DELETE", "PATCH"}) {
    std::string method = m;
    if (method == "GET") server_.server.Get("/moved", redirect);
    else if (method == "POST") server_.server.Post("/moved", redirect);
    else if (method == "PUT") server_.server.Put("/moved", redirect);
    else if (method == "DELETE") server_.server.Delete("/moved", redirect);
    else server_.server.Patch("/moved", redirect);
  }
  server_.Start();
  // Sixty combinations: 30 lead elsewhere and 15 to the same server with a body, and these 45 must
  // fail. Of the other 15, the five GET ones are followed and checked, and the HEAD and DELETE
  // ones are skipped.
  for (const char* method : {"GET", "HEAD", "POST", "PUT", "DELETE", "PATCH"}) {
    for (int status : {301, 302, 303, 307, 308}) {
      for (const char* to : {"other", "self"}) {
        const bool body = std::string(method) == "POST" || std::string(method) == "PUT" || std::string(method) == "PATCH";
        const bool followed = std::string(to) == "self" && !body;
        if (followed && std::string(method) != "GET") continue;  // the echo answers GET, HEAD has no body to compare
        std::string url = server_.Url("/moved?status=" + std::to_string(status) + "&to=" + to);
        HttpRequest request(url, method);
        if (body) request.SetUploadHandler(engine::UploadHandlerRaw("login=secret-code", "application/x-www-form-urlencoded"));
        request.SetRequestHeader("sg", "signature");
        LogRecorder log;
        RunInRoutine(request);
        std::string name = std::string(method) + " " + std::to_string(status) + " to " + to;
        if (followed) {
          EXPECT_EQ(request.result(), Result::Success) << name << ": " << request.error();
          // The echo reports the path it was called with, which proves that the reply comes from
          // the redirect's target.
          EXPECT_EQ(Echo(request)["path"], "/echo") << name;
          continue;
        }
        // A redirect that is not followed is an error although its status is below 400, unlike a
        // plain 399.
        EXPECT_EQ(request.result(), Result::ProtocolError) << name;
        EXPECT_NE(request.error().find("not followed"), std::string::npos) << name << ": " << request.error();
        EXPECT_TRUE(log.Contains("was redirected (HTTP " + std::to_string(status) + ")")) << name;
        EXPECT_EQ(request.downloadHandler()->text().find("6000"), std::string::npos) << name;
      }
    }
  }
  EXPECT_EQ(reached.load(), 0) << "nothing reaches the other address";
  // Stopped by hand because reached is declared after the server and would be destroyed first,
  // while a handler could still use it.
  other.Stop();
}
