// A fixture for the request layer: a local HTTP server that records what
// arrives and answers what the test says, a host object for the request
// routines, fresh credentials and a log that remembers the game time of
// every line.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/storage/preference_store.h"
#include "game/resources/global_data.h"
#include "game/server/web_request.h"
#include "tests/engine/net/test_server.h"
#include "tests/support/fixtures.h"

namespace servertest {

// Puts a local HTTP server and the game's request layer into one test, so that a test can script
// replies and then look at what was sent and logged. SetUp starts the server, points
// globalData::formalUrl at it, clears the stored credentials and creates the Host on which request
// coroutines run. Get and Post start a WebRequest routine there and step frames until the
// Outcome's callback has fired. The server's handler runs outside the test's thread, so the
// arrivals and the scripted reply are shared under one mutex.
class Host : public engine::Component {
  DROVIK_COMPONENT(Host)
};

// What one request looked like on arrival.
struct Arrival {
  std::string method, path, target, body;
  httplib::Headers headers;
  httplib::Params params;  // decoded query and form pairs
  // A missing header and an empty one both read as ""; look in headers itself to tell them apart.
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
  std::string Param(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? "" : it->second;
  }
};

// The outcome a WebSaveQueBack saw.
struct Outcome {
  bool called = false;
  int code = -1;
  std::string msg;
  nlohmann::json records;
  LooseValue customParam;
  // The callback holds a pointer to this Outcome, so the object must stay in place until the call
  // has ended.
  WebSaveQueBack Callback() {
    return [this](int c, const std::string& m, const nlohmann::json& r, const LooseValue& p) {
      called = true, code = c, msg = m, records = r, customParam = p;
    };
  }
};

struct TimedLine {
  engine::LogType type;
  std::string text;
  double gameTime;
};

class ServerTest : public testsupport::EngineTest {
protected:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  void SetUp() override {
    EngineTest::SetUp();
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      // The handler is copied under the lock and run after it is released, so a slow reply blocks
      // nobody and a handler may itself call Arrivals or Reply.
      Handler h;
      {
        std::lock_guard lock(mutex_);
        arrivals_.push_back({req.method, req.path, req.target, req.body, req.headers, req.params});
        h = reply_;
      }
      if (h) h(req, res);
      else res.set_content(R"({"code":6000,"msg":"ok","records":null})", "application/json");
    };
    server_.server.Get(".*", record);
    server_.server.Post(".*", record);
    server_.server.Put(".*", record);
    server_.Start();
    globalData::formalUrl = server_.Url("");
    for (const char* key : {"WXToken", "tttk"}) engine::PreferenceStore::DeleteProtectedKey(key);
    WebRequest::Reset();
    host_ = engine::GameObject::Create("host")->AddComponent<Host>();
    listener_ = engine::Debug::AddListener([this](engine::LogType t, const std::string& m) {
      lines_.push_back({t, m, engine::Time::timeAsDouble()});
    });
  }
  void TearDown() override {
    // The listener captures this fixture, so it is removed before anything is torn down.
    engine::Debug::RemoveListener(listener_);
    server_.Stop();
    EngineTest::TearDown();
  }

  void Reply(Handler h) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(h);
  }
  // Answers every request with this status, body and headers.
  void ReplyWith(int status, std::string body, httplib::Headers headers = {}) {
    // Captures by value, because the handler is used long after ReplyWith has returned.
    Reply([=](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      for (auto& [k, v] : headers) res.set_header(k, v);
      res.set_content(body, "application/json");
    });
  }
  // Returns a copy, so the test can read it while further requests arrive.
  std::vector<Arrival> Arrivals() {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }

  // Starts the routine on the host and steps frames until `outcome` was called.
  void Run(engine::Routine routine, Outcome& outcome) {
    host_->StartCoroutine(std::move(routine));
    // A negative result means the condition never became true. The assertion leaves only Run, so
    // Get and Post then return an Outcome with called false and code -1.
    ASSERT_GE(nettest::StepUntil([&] { return outcome.called; }), 0) << "the call never ended";
  }
  Outcome Get(std::optional<WebParams> query, const std::string& path) {
    Outcome o;
    Run(WebRequest::inst()->GetQueue(std::move(query), path, o.Callback()), o);
    return o;
  }
  Outcome Post(std::optional<WebParams> body, const std::string& path) {
    Outcome o;
    Run(WebRequest::inst()->PostQueue(std::move(body), path, o.Callback()), o);
    return o;
  }

  bool Logged(const std::string& part) const {
    for (auto& l : lines_)
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
  bool LoggedAt(engine::LogType type, const std::string& part) const {
    for (auto& l : lines_)
      if (l.type == type && l.text.find(part) != std::string::npos) return true;
    return false;
  }
  int CountLogged(const std::string& part) const {
    int n = 0;
    // Counts lines, not occurrences: a line holding the text twice adds 1.
    for (auto& l : lines_) n += l.text.find(part) != std::string::npos;
    return n;
  }
  std::string AllLog() const {
    std::string all;
    for (auto& l : lines_) all += l.text + "\n";
    return all;
  }

  nettest::TestServer server_;
  Host* host_ = nullptr;
  std::vector<TimedLine> lines_;

private:
  std::mutex mutex_;
  std::vector<Arrival> arrivals_;
  // While empty, requests get the default 6000 reply with null records.
  Handler reply_;
  int listener_ = 0;
};

}  // namespace servertest
