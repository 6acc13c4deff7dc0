// Requests no game client sends: the server refuses them with an envelope (or HTTP 413 over
// the body limit), stores nothing, and goes on serving.
#include "tests/backend/backend_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace backend_test {
namespace {

// Sends bad requests over two paths: a signed client whose query, body or headers are forged, and
// a plain socket for bytes put on the wire exactly as written. A snapshot taken after login and
// compared at the end covers every exchange in between. A good request from the same player
// follows nearly every bad one, so a server that breaks is noticed at the case that broke it.
// ManyPairs(2) ends in "&0=&1=": numbered keys without values.
std::string ManyPairs(int n) {
  std::string s = "pn=" + PACKAGE + "&v=V1.0";
  for (int i = 0; i < n; ++i) s += "&" + std::to_string(i) + "=";
  return s;
}

// Sends raw bytes on a fresh connection and returns the one reply that comes back (its head
// and the body its Content-Length announces), or what arrived before the server closed.
std::string RawExchange(int port, const std::string& bytes) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    // The text lacks the "HTTP/1.1 " prefix, so a caller's check fails and prints it.
    return "no connection";
  }
  timeval wait{10, 0};  // a server that neither answers nor closes ends the exchange
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[4096];
  ssize_t n;
  // A close gives 0 and a timeout gives -1; either way the bytes gathered so far are returned.
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) {
    out.append(buf, static_cast<std::size_t>(n));
    std::size_t head = out.find("\r\n\r\n");
    // The head may arrive in pieces, so the search runs over all bytes so far.
    if (head == std::string::npos) continue;
    std::size_t length = 0;
    std::size_t at = out.find("Content-Length: ");
    // 16 is the length of "Content-Length: ", and stoul stops at the line end after the digits. A
    // match beyond the head belongs to the body and is ignored; without the header the length
    // stays 0.
    if (at != std::string::npos && at < head) length = std::stoul(out.substr(at + 16));
    // The 4 is the blank line: a head ending at 100 with length 20 is complete at 124 bytes.
    // Without this stop, a connection kept open would hold the loop until the timeout.
    if (out.size() >= head + 4 + length) break;
  }
  ::close(fd);
  return out;
}

TEST_F(BackendTest, HostileRequestsAreRefusedAndTheServerKeepsServing) {
  SignedClient c = LoggedIn("target");
  const std::string big(5 << 20, 'x');
  struct Case {
    const char* name;
    // Building the table sends nothing; each request goes out when the loop below calls it.
    std::function<Reply()> send;
    int status;
    int code;  // -1: no envelope expected
  } cases[] = {
      {"no headers", [&] { return c.Get("/account/info", {}, Forge().NoHeaders()); }, 200, 8005},
      {"no headers on a POST", [&] { return c.Post("/user/content/update", {{"content1", "x"}}, Forge().NoHeaders()); },
       200, 8005},
      {"body of 5 MiB", [&] { return c.Post("/user/content/update", {}, Forge().Body("content1=" + big)); }, 413, -1},
      {"form body over the form limit", [&] { return c.Post("/user/content/update", {{"content1", std::string(9000, 'y')}}); },
       413, -1},
      {"invalid UTF-8 in a query value", [&] { return c.Get("/user/saveAttrCode", {{"adid", "\xff\xfe"}, {"attributionType", "appflyer"}}); },
       200, 8004},
      {"invalid UTF-8 in a form value", [&] { return c.Post("/user/content/update", {{"content1", "ok\xc3\x28"}}); }, 200, 8004},
      {"invalid UTF-8 in a header", [&] { return c.Get("/pass/add/num", {}, Forge().Token("\xff\xff\xff")); }, 200, 8005},
      {"a thousand query parameters", [&] { return c.Get("/pass/add/num", {}, Forge().Query(ManyPairs(1000))); }, 200, 8004},
      {"thousands of form parameters", [&] {
         // 3000 times 3 bytes makes 9000, so this body is refused for its size.
         std::string body;
         for (int i = 0; i < 3000; ++i) body += "k=&";
         return c.Post("/user/content/update", {}, Forge().Body(body));
       }, 413, -1},
      {"a few hundred form parameters", [&] {
         // Only 2890 bytes (1690 digits and 600 "=&"), so it gets an envelope instead of 413.
         std::string body;
         for (int i = 0; i < 600; ++i) body += std::to_string(i) + "=&";
         return c.Post("/user/content/update", {}, Forge().Body(body));
       }, 200, 8004},
  };
  const std::string before = Snapshot();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Reply r = k.send();
    EXPECT_EQ(r.status, k.status);
    if (k.code != -1) {
      EXPECT_EQ(r.code, k.code) << r.msg;
    }
    EXPECT_EQ(c.Get("/pass/get/num").code, 6000) << "server stopped serving";
  }
  // Bytes that are not HTTP at all, and a request line with no headers.
  static const char NOT_HTTP[] = "\x16\x03\x01\x00\xff garbage\r\n\r\n";
  // The explicit length keeps the zero byte inside; a plain C string would end after three bytes.
  for (const std::string& raw : {std::string(NOT_HTTP, sizeof NOT_HTTP - 1), std::string("GET /pass/add/num\r\n\r\n"),
                                 std::string("GET /pass/add/num?pn=x&v=V1.0 HTTP/1.1\r\n\r\n")}) {
    std::string reply = RawExchange(server->Port(), raw);
    // rfind from position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(reply.rfind("HTTP/1.1 ", 0), 0u) << reply;
    EXPECT_EQ(c.Get("/pass/get/num").code, 6000);
  }
  // Well-formed HTTP this time, so the request gets as far as the envelope.
  std::string bare = RawExchange(server->Port(), "GET /pass/add/num?pn=x&v=V1.0 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  EXPECT_NE(bare.find("\"code\":8005"), std::string::npos) << bare;
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(BackendTest, UnknownPathsAreNotFound) {
  SignedClient c = LoggedIn("wanderer");
  for (const char* path : {"/nothing", "/scene/list", "/ecpm/saveAndRewardV2", "/res/Json/UIConfig.json"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(c.Get(path).status, 404);
  }
}

}  // namespace
}  // namespace backend_test
