// The game server's connection layer: one event thread accepts connections and reads each
// request's head and body itself, and only a request read in full (within its size limits and
// one deadline for the whole of it) reaches a request thread, which runs cpp-httplib's routing
// on it. A client that trickles bytes, never finishes its headers, or keeps an idle connection
// open therefore holds no request thread; it holds a few kilobytes until its deadline.
//
// What the gate refuses it answers itself and closes the connection:
//   408  the head and body were not all there within `requestSeconds` of the first byte
//   431  a head over `maxHeadBytes`, or over `maxHeaderCount` header lines
//   413  a Content-Length over the route's limit (read from the head, before any body byte)
//   411  a body without Content-Length (chunked uploads are not taken)
//   400  a head that is not HTTP/1.x
//   503  more connections than `maxConnections`, or bodies over the shared buffer budget
// Connections beyond `maxConnectionsPerAddress` from one client address are closed at once.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/gate_limits.h"

namespace backend {

// A request's head as the gate reads it.
struct RequestHead {
  std::string method, target, path, version;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::optional<std::size_t> contentLength;
  bool chunked = false;        // a Transfer-Encoding header
  bool expectContinue = false;
  std::size_t headBytes = 0;   // through the blank line
  // The value of the first header of that name (compared without case), or nothing.
  const std::string* Header(std::string_view name) const;
};

// The body a route may take: `limit` for anyone; up to `authenticatedLimit` when the request's
// head passes the gate's admission check (see HttpGate). A `streamed` route gets its request as
// soon as the head is read and reads the body itself (a content reader), from the socket,
// within the same deadline; a body it leaves unread closes the connection.
struct BodyRule {
  std::size_t limit = 0;
  std::size_t authenticatedLimit = 0;
  bool streamed = false;
};

enum class HeadStatus { kNeedMore, kComplete, kRefused };

struct HeadResult {
  HeadStatus status = HeadStatus::kNeedMore;
  int httpStatus = 0;  // for kRefused
  std::string why;     // for kRefused, for the log line
};

// Reads a request head from the start of `bytes` (what has arrived so far). Never throws; a
// refusal names the HTTP status to answer.
HeadResult ParseRequestHead(std::string_view bytes, const GateLimits& limits, RequestHead* head);

// cpp-httplib's server with its per-request entry point opened to the gate.
class GateHttp : public httplib::Server {
 public:
  using httplib::Server::process_request;
};

class HttpGate {
 public:
  using RuleOf = std::function<BodyRule(const RequestHead&)>;
  // Runs on a request thread, before any body byte is read: true lets the request's body grow
  // to the route's `authenticatedLimit`.
  using Admit = std::function<bool(const RequestHead&)>;
  // Called on a request thread just before the routes see a request (the server's log clock).
  using OnDispatch = std::function<void()>;

  HttpGate(GateHttp& http, GateLimits limits, RuleOf rules, Admit admit, OnDispatch onDispatch,
           std::function<void(const std::string&)> log);
  ~HttpGate();
  HttpGate(const HttpGate&) = delete;
  HttpGate& operator=(const HttpGate&) = delete;

  bool Bind(const std::string& host, int port, std::string* error);  // port 0: any free port
  int Port() const;
  // Serves until Stop(); false when it could not start.
  bool Run();
  // Safe from any thread; Run() returns soon after.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace backend
