// A reference game server on a free loopback port for one test, over a fresh
// SQLite file, with the game's server address pointed at it and the player
// state, the request layer and the stored credentials of a fresh install.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/net/net_module.h"
#include "engine/storage/preference_store.h"
#include "game/resources/global_data.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/server/web_request.h"
#include "tests/engine/net/test_server.h"
#include "tests/game/server/live_backend.h"
#include "tests/support/fixtures.h"

namespace facadetest {

class ReferenceServerTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    testsupport::EngineTest::SetUp();
    for (const char* key : {"tttk", "WXToken", "WechatDevCode"}) engine::PreferenceStore::DeleteProtectedKey(key);
    WebRequest::Reset();
    *UserData::inst() = UserData();
    savedUrl_ = globalData::formalUrl;
    StartServer();
  }
  void TearDown() override {
    engine::Engine::Reset();  // ends the facade and its transfers before the server goes
    StopServer();
    globalData::formalUrl = savedUrl_;
    *UserData::inst() = UserData();
    testsupport::EngineTest::TearDown();
  }

  // `proofs`: the server verifies replay proofs with it (tests of the proof).
  // `adKey`: the ad network's public key, for tests of rewarded videos.
  void StartServer(backend::EconomyRules rules = {}, backend::ProofChecker* proofs = nullptr,
                   const backend::AdKey* adKey = nullptr) {
    StopServer();
    live_ = std::make_unique<servertest::LiveBackend>();
    std::string error;
    // A parameterised test's name holds "/", which is no part of a file name.
    std::string name = std::string("facade-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name)
      if (ch == '/') ch = '-';
    ASSERT_TRUE(live_->Start(name, error, std::move(rules), proofs, adKey)) << error;
    storage = &live_->storage();
    globalData::formalUrl = live_->Url();
  }
  // The client's idle connections are closed first: a server stops only once
  // its idle connections have gone.
  void StopServer() {
    engine::ShutdownNetModule();
    live_.reset();
    storage = nullptr;
  }

  static WebDataManager* facade() { return WebDataManager::inst(); }
  static UserData* data() { return UserData::inst(); }

  // Steps frames until `done` holds (for at most 20 s).
  static bool StepUntil(const std::function<bool()>& done) { return nettest::StepUntil(done) >= 0; }
  // Steps until every request of the facade, follow-ups included, has been handled.
  static void Settle() {
    ASSERT_TRUE(StepUntil([] { return facade()->RequestsInFlight() == 0; })) << "requests still in flight";
  }
  // Logs in with `code` and waits for the login and its follow-ups.
  void LogIn(const std::string& code) {
    facade()->WxLogin(code);
    Settle();
    ASSERT_FALSE(data()->UserUniqueID.empty()) << "the login did not land";
  }
  std::int64_t Player() const { return std::stoll(UserData::inst()->UserUniqueID); }

  // How many requests the server has answered whose log line holds `part`.
  int ServerCalls(const std::string& part) {
    if (!live_) return 0;
    std::istringstream lines(live_->Log());
    int n = 0;
    for (std::string line; std::getline(lines, line);) n += line.find(part) != std::string::npos;
    return n;
  }

  // The server's database file (for the operator's own connection).
  std::string DbPath() const { return live_ ? live_->DbPath() : std::string(); }

  // Everything the server has logged so far.
  std::string ServerLog() { return live_ ? live_->Log() : ""; }

  backend::SqliteStorage* storage = nullptr;

private:
  std::unique_ptr<servertest::LiveBackend> live_;
  std::string savedUrl_;
};

}  // namespace facadetest
