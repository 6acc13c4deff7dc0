// Clients that trickle, oversize or hoard connections: the connection layer refuses them from
// what it has read so far, holds no request thread for them, and honest players are served
// meanwhile.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "backend/http_gate.h"
#include "tests/backend/backend_fixture.h"

namespace backend_test {
namespace {

// A raw connection from a chosen loopback address (127.0.0.1 by default).
struct Raw {
  int fd = -1;
  explicit Raw(int port, const char* from = "127.0.0.1") {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      fd = -1;
    }
    timeval wait{15, 0};  // a server that neither answers nor closes ends the exchange
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~Raw() {
    if (fd >= 0) ::close(fd);
  }
  bool Send(const std::string& bytes) { return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
  // Everything until the server closes (or the wait ends): "" when it closed without a word.
  std::string ReadAll() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    closedByServer = n == 0;
    return out;
  }
  bool closedByServer = false;
  // The status of the first reply, or 0 when the server closed without one.
  int Status() {
    std::string reply = ReadAll();
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(reply.substr(9, 3)) : 0;
  }
};

std::string Head(const std::string& requestLine, const std::string& headers = "") {
  return requestLine + "\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

TEST_F(BackendTest, OversizedHeadsAndBodiesAreRefusedFromTheHead) {
  std::string manyHeaders, longHeaders;
  for (int i = 0; i < 70; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  for (int i = 0; i < 4; ++i) longHeaders += "X-Long-" + std::to_string(i) + ": " + std::string(5000, 'a') + "\r\n";
  struct Case {
    const char* name;
    std::string bytes;  // sent as they stand; no body follows a head that announces one
    int status;
  } cases[] = {
      {"70 header lines", Head("GET /account/info HTTP/1.1", manyHeaders), 431},
      {"20 KB of headers", Head("GET /account/info HTTP/1.1", longHeaders), 431},
      {"a header block that never ends", "GET / HTTP/1.1\r\n" + std::string(40000, 'h'), 431},
      {"a game call announcing 2 MiB", Head("POST /user/content/update HTTP/1.1", "Content-Length: 2097152\r\n"), 413},
      {"a login announcing 100 KB", Head("POST /login?pn=x&v=V1.0 HTTP/1.1", "Content-Length: 102400\r\n"), 413},
      {"a proof announcing 2 MiB without a token", Head("POST /replay/proof HTTP/1.1", "Content-Length: 2097152\r\n"), 413},
      {"a chunked body", Head("POST /login HTTP/1.1", "Transfer-Encoding: chunked\r\n"), 411},
      {"two Content-Lengths", Head("POST /login HTTP/1.1", "Content-Length: 1\r\nContent-Length: 2\r\n"), 400},
      {"not HTTP", "HELLO THERE\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    Raw raw(server->Port());
    ASSERT_TRUE(raw.Send(c.bytes)) << c.name;
    EXPECT_EQ(raw.Status(), c.status) << c.name;
  }
  SignedClient honest = LoggedIn("after-the-oversized");
  EXPECT_EQ(honest.Get("/pass/add/num").code, 6000);
  // Refusals are logged without a duration, and the layer's own lines name the address.
  int refusedLines = 0;
  for (const std::string& line : LogLines()) {
    if (line.rfind("refused", 0) != 0) continue;
    ++refusedLines;
    EXPECT_FALSE(std::regex_search(line, std::regex("[0-9]+us"))) << line;
    EXPECT_NE(line.find("127.0.0.1"), std::string::npos) << line;
  }
  EXPECT_GE(refusedLines, 1);
}

TEST_F(BackendTest, TricklingClientsHoldNoRequestThread) {
  backend::ServerConfig config;
  config.gate.requestSeconds = 3;
  StartServer(config);  // with the fixture's 8 request threads
  // Four times as many connections as request threads, each sending a byte of its head now
  // and then; none of them ever completes a request.
  std::vector<std::unique_ptr<Raw>> slow;
  for (int i = 0; i < 32; ++i) {
    slow.push_back(std::make_unique<Raw>(server->Port(), i % 2 ? "127.0.0.2" : "127.0.0.3"));
    ASSERT_TRUE(slow.back()->Send("P"));
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const std::string rest = "OST /user/content/update HTTP/1.1\r\nHost: x\r\n";
    for (std::size_t i = 0; i < rest.size() && !stop; ++i) {
      for (auto& s : slow) s->Send(rest.substr(i, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  // An honest player is served while all of them trickle.
  SignedClient honest = LoggedIn("among-the-slow");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(honest.Get("/pass/add/num").code, 6000);
  stop = true;
  trickle.join();
  // Their one deadline covers the whole head: each is refused, however often it sent a byte.
  for (auto& s : slow) EXPECT_EQ(s->Status(), 408);
}

TEST_F(BackendTest, ConnectionsPerAddressAreLimitedAndIdleOnesClosed) {
  backend::ServerConfig config;
  config.gate.maxConnectionsPerAddress = 4;
  config.gate.idleSeconds = 1;
  StartServer(config);
  std::vector<std::unique_ptr<Raw>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<Raw>(server->Port(), "127.0.0.2"));
    ASSERT_TRUE(held.back()->Send("G"));  // a request under way: not idle
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the four are counted
  Raw fifth(server->Port(), "127.0.0.2");
  EXPECT_EQ(fifth.Status(), 0) << "closed at once, without a reply";
  EXPECT_TRUE(fifth.closedByServer);
  // Another address is served as before.
  SignedClient honest = LoggedIn("another-address");
  EXPECT_EQ(honest.Get("/pass/add/num").code, 6000);
  // A connection that sends nothing is closed once idle; so is a kept-alive one after its call.
  Raw idle(server->Port(), "127.0.0.4");
  EXPECT_EQ(idle.Status(), 0);
  EXPECT_TRUE(idle.closedByServer);
  Raw kept(server->Port(), "127.0.0.4");
  ASSERT_TRUE(kept.Send(Head("GET /nowhere HTTP/1.1")));
  std::string reply = kept.ReadAll();
  EXPECT_EQ(reply.rfind("HTTP/1.1 404", 0), 0u) << reply;
  EXPECT_TRUE(kept.closedByServer);
}

TEST_F(BackendTest, ARefusalInsideTheRoutesLogsItsOwnDuration) {
  // cpp-httplib itself refuses a target over its 8 KB limit, before any route runs.
  Raw raw(server->Port());
  ASSERT_TRUE(raw.Send(Head("GET /account/info?" + std::string(9000, 'q') + " HTTP/1.1", "Connection: close\r\n")));
  EXPECT_EQ(raw.Status(), 414);
  bool seen = false;
  for (const std::string& line : LogLines()) {
    if (line.find(" 414 ") == std::string::npos) continue;
    seen = true;
    std::size_t us = line.rfind(' ');
    ASSERT_NE(us, std::string::npos);
    EXPECT_LT(std::stoll(line.substr(us + 1)), 10'000'000) << line;  // not since the epoch or an earlier call
  }
  EXPECT_TRUE(seen);
}

// The gate alone: a route that takes a larger body only after the admission check.
TEST(HttpGateTest, ALargerBodyOnlyAfterAdmission) {
  backend::GateHttp http;
  http.Post("/big", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(req.body.size()), "text/plain");
  });
  std::atomic<int> admissions{0};
  backend::HttpGate gate(
      http, {}, [](const backend::RequestHead&) { return backend::BodyRule{1024, 512 * 1024}; },
      [&](const backend::RequestHead& head) {
        ++admissions;
        const std::string* auth = head.Header("authorization");
        return auth && *auth == "Bearer good";
      },
      nullptr, nullptr);
  std::string error;
  ASSERT_TRUE(gate.Bind("127.0.0.1", 0, &error)) << error;
  std::thread serving([&] { gate.Run(); });
  const std::string body(300 * 1024, 'b');
  auto send = [&](const std::string& auth, std::size_t length) {
    Raw raw(gate.Port());
    raw.Send(Head("POST /big HTTP/1.1", auth + "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n"));
    raw.Send(body.substr(0, length));
    return raw.ReadAll();
  };
  EXPECT_EQ(send("", 1000).rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(send("", body.size()).rfind("HTTP/1.1 413", 0), 0u);
  EXPECT_EQ(send("Authorization: Bearer bad\r\n", body.size()).rfind("HTTP/1.1 413", 0), 0u);
  std::string admitted = send("Authorization: Bearer good\r\n", body.size());
  EXPECT_EQ(admitted.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_NE(admitted.find("\r\n\r\n" + std::to_string(body.size())), std::string::npos);
  EXPECT_EQ(send("Authorization: Bearer good\r\n", 600 * 1024).rfind("HTTP/1.1 413", 0), 0u);
  EXPECT_EQ(admissions.load(), 3) << "only the bodies over the plain limit and under the larger one";
  gate.Stop();
  serving.join();
}

// A streamed route reads its body itself after the head, within the request's one deadline: a
// body that stops coming ends the read and the connection, and the route saw what had arrived.
TEST(HttpGateTest, AStreamedBodyIsReadWithinTheRequestDeadline) {
  backend::GateHttp http;
  std::atomic<int> served{0};
  std::atomic<std::size_t> seen{0};
  http.Post("/stream", [&](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& body) {
    std::size_t got = 0;
    bool whole = body([&](const char*, std::size_t n) {
      got += n;
      return true;
    });
    seen = got;
    ++served;
    res.set_content(whole ? "whole" : "cut", "text/plain");
  });
  backend::GateLimits limits;
  limits.requestSeconds = 1;
  backend::HttpGate gate(
      http, limits, [](const backend::RequestHead&) { return backend::BodyRule{1 << 20, 0, true}; }, nullptr, nullptr,
      nullptr);
  std::string error;
  ASSERT_TRUE(gate.Bind("127.0.0.1", 0, &error)) << error;
  std::thread serving([&] { gate.Run(); });
  {
    Raw whole(gate.Port());
    whole.Send(Head("POST /stream HTTP/1.1", "Content-Length: 5000\r\nConnection: close\r\n") + std::string(5000, 'w'));
    std::string reply = whole.ReadAll();
    EXPECT_NE(reply.find("whole"), std::string::npos) << reply;
  }
  Raw cut(gate.Port());
  cut.Send(Head("POST /stream HTTP/1.1", "Content-Length: 5000\r\n") + std::string(10, 'c'));
  cut.ReadAll();
  EXPECT_TRUE(cut.closedByServer) << "the connection ends with the deadline";
  EXPECT_EQ(served.load(), 2);
  EXPECT_EQ(seen.load(), 10u);
  gate.Stop();
  serving.join();
}

}  // namespace
}  // namespace backend_test
