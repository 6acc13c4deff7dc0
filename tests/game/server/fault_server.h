// A game server that fails on purpose: an HTTP server on a free loopback
// port in front of a real reference server. With no fault set it forwards
// every request (signed headers, query and body as sent) and hands back the
// real reply; with a fault set, for every path or for one, it answers that
// path the broken way instead.
//
// The made-up bodies carry a success code and records that would change every
// value the game shows, and the dropped replies carry a token header: a
// client that took any of them would show it.
#pragma once
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "engine/net/http_request.h"
#include "tests/engine/net/test_server.h"

namespace servertest {

enum class Fault {
  None,
  Status500,       // HTTP 500 with a success-looking body
  Status404,       // HTTP 404 with a success-looking body
  NotJson,         // 200 with a page that is not JSON
  EmptyBody,       // 200 with nothing in it
  Slow,            // the reply comes after the client's timeout
  Closed,          // the connection closes in the middle of the reply
  WrongDate,       // the real reply with a "Date" that is no date
  NoDate,          // the real reply without its "Date"
  Oversized,       // a success-looking body past the client's size cap
  UnknownCode,     // a readable envelope with a code the game does not know
};

inline const char* FaultName(Fault f) {
  switch (f) {
    case Fault::None: return "None";
    case Fault::Status500: return "Status500";
    case Fault::Status404: return "Status404";
    case Fault::NotJson: return "NotJson";
    case Fault::EmptyBody: return "EmptyBody";
    case Fault::Slow: return "Slow";
    case Fault::Closed: return "Closed";
    case Fault::WrongDate: return "WrongDate";
    case Fault::NoDate: return "NoDate";
    case Fault::Oversized: return "Oversized";
    case Fault::UnknownCode: return "UnknownCode";
  }
  return "?";
}

// True for the faults that still hand back the server's real reply.
inline bool Forwards(Fault f) { return f == Fault::None || f == Fault::WrongDate || f == Fault::NoDate; }

class FaultServer {
public:
  static constexpr const char* FORGED_TOKEN = "token-from-a-dropped-reply";
  static constexpr const char* FORGED_DATE = "Mon, 01 Jan 2001 00:00:00 GMT";
  static constexpr int UNKNOWN_CODE = 7777;

  // Forwards to the reference server at 127.0.0.1:`backendPort`.
  explicit FaultServer(int backendPort) : backendPort_(backendPort) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server_.server.Get(".*", handler);
    server_.server.Post(".*", handler);
    server_.Start();
  }
  ~FaultServer() { server_.Stop(); }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_.port); }

  // `fault` for every path, or for `path` only (a path fault wins).
  void Set(Fault fault, const std::string& path = "") {
    std::lock_guard lock(mutex_);
    if (path.empty()) all_ = fault;
    else byPath_[path] = fault;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    all_ = Fault::None;
    byPath_.clear();
  }
  // How long a slow reply is held (the client's timeout must be shorter).
  std::chrono::milliseconds slowReply{1500};
  // Replies answered the broken way so far.
  int Faulted() const { return faulted_; }

private:
  Fault FaultFor(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = byPath_.find(path);
    return it != byPath_.end() ? it->second : all_;
  }

  // An envelope that reads as success with records that fit every reader
  // and differ from anything the reference server would say.
  static std::string SuccessLookingBody() {
    return R"({"code":6000,"msg":"ok","records":{"id":"424242","nickname":"intruder","headImgUrl":"",)"
           R"("sex":"男","coinTotal":4242,"passNumToday":42,"times":42,"amount":"42.42","rate":42,)"
           R"("content1":"{\"userSave\":{\"curLevel\":42,\"userLevel\":42,\"taskCollection\":[42]}}"}})";
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    const Fault fault = FaultFor(req.path);
    if (!Forwards(fault)) ++faulted_;
    switch (fault) {
      case Fault::Status500:
      case Fault::Status404:
        res.status = fault == Fault::Status500 ? 500 : 404;
        res.set_header("tk", FORGED_TOKEN);
        res.set_header("Date", FORGED_DATE);
        res.set_content(SuccessLookingBody(), "application/json");
        return;
      case Fault::NotJson:
        res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
        return;
      case Fault::EmptyBody:
        res.set_content("", "application/json");
        return;
      case Fault::Slow:
        server_.release.Wait(slowReply);
        res.set_content(SuccessLookingBody(), "application/json");
        return;
      case Fault::Closed: {
        // Headers promise a body that never comes: the connection is dropped.
        res.set_content_provider(
            SuccessLookingBody().size(), "application/json",
            [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      }
      case Fault::Oversized: {
        std::string body = SuccessLookingBody();
        body.append(engine::HttpRequest::DEFAULT_MAX_RESPONSE_BYTES, ' ');
        res.set_header("tk", FORGED_TOKEN);
        res.set_header("Date", FORGED_DATE);
        res.set_content(body, "application/json");
        return;
      }
      case Fault::UnknownCode: {
        std::string body = SuccessLookingBody();
        body.replace(body.find("6000"), 4, std::to_string(UNKNOWN_CODE));
        res.set_content(body, "application/json");
        return;
      }
      case Fault::None:
      case Fault::WrongDate:
      case Fault::NoDate:
        Forward(req, res);
        if (fault == Fault::WrongDate) res.set_header("Date", "yesterday, around noon");
        if (fault == Fault::NoDate) res.headers.erase("Date");
        return;
    }
  }

  void Forward(const httplib::Request& req, httplib::Response& res) {
    httplib::Client client("127.0.0.1", backendPort_);
    client.set_keep_alive(false);
    httplib::Headers headers;
    for (const char* name : {"Authorization", "ts", "nc", "sg", "dv"})
      if (req.has_header(name)) headers.emplace(name, req.get_header_value(name));
    const std::string type = req.get_header_value("Content-Type");
    auto reply = req.method == "POST" ? client.Post(req.target.c_str(), headers, req.body, type.c_str())
                                      : client.Get(req.target.c_str(), headers);
    if (!reply) {
      res.status = 502;
      return;
    }
    res.status = reply->status;
    for (const auto& [name, value] : reply->headers)
      if (name != "Content-Length" && name != "Transfer-Encoding" && name != "Connection" && name != "Keep-Alive")
        res.set_header(name, value);
    res.body = reply->body;
  }

  int backendPort_;
  nettest::TestServer server_;
  std::mutex mutex_;
  Fault all_ = Fault::None;
  std::map<std::string, Fault> byPath_;
  std::atomic<int> faulted_{0};
};

}  // namespace servertest
