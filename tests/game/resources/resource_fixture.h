// A loopback file server for loader tests: files put by the test are served
// under their path, and Download() returns a finished request for one.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/game_object.h"
#include "engine/net/http_request.h"
#include "game/resources/xml_root.h"
#include "tests/engine/net/test_server.h"
#include "tests/support/fixtures.h"

namespace restest {

class ResourceTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    server.server.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_);
      auto it = files_.find(req.path);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    server.server.Post("/config", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_);
      postedBody_ = req.body;
      postedType_ = req.get_header_value("Content-Type");
      res.set_content(R"({"state": "ok"})", "application/json");
    });
    server.Start();
  }
  void TearDown() override {
    server.Stop();
    EngineTest::TearDown();
  }
  void Put(const std::string& path, std::string bytes) {
    std::lock_guard lock(m_);
    files_[path] = std::move(bytes);
  }
  // A finished GET of `path` from the server (a 404 when nothing was put there).
  std::unique_ptr<engine::HttpRequest> Download(const std::string& path) {
    auto r = std::make_unique<engine::HttpRequest>(engine::HttpRequest::Get(server.Url(path)));
    EXPECT_TRUE(nettest::SendAndWait(*r)) << path;
    return r;
  }
  // Serves `bytes` and hands the download to callbackLoadBase as `kind`.
  void Feed(XMLRoot& root, const std::string& kind, std::string bytes) {
    Put("/" + kind, std::move(bytes));
    auto r = Download("/" + kind);
    root.callbackLoadBase(r.get(), kind);
  }
  // A registered loader on an object of its own.
  XMLRoot& MakeRoot() {
    auto* root = engine::GameObject::Create("XMLRoot")->AddComponent<XMLRoot>();
    root->InitXml();
    return *root;
  }

  std::pair<std::string, std::string> Posted() {
    std::lock_guard lock(m_);
    return {postedBody_, postedType_};
  }

  nettest::TestServer server;

private:
  std::mutex m_;
  std::map<std::string, std::string> files_;
  std::string postedBody_, postedType_;
};

}  // namespace restest
