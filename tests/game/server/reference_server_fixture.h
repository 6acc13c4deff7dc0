// A reference game server on a free loopback port for one test, over a fresh
// SQLite file, with the game's server address pointed at it and the player
// state, the request layer and the stored credentials of a fresh install.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/game_server.h"
#include "backend/sqlite_storage.h"
#include "engine/core/engine.h"
#include "engine/net/net_module.h"
#include "engine/storage/preference_store.h"
#include "game/resources/global_data.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/server/web_request.h"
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
    storage.reset();
    globalData::formalUrl = savedUrl_;
    *UserData::inst() = UserData();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    testsupport::EngineTest::TearDown();
  }

  void StartServer(backend::EconomyRules rules = {}) {
    StopServer();
    storage.reset();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("drovik-facade-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::string error;
    storage = backend::SqliteStorage::Open((dir_ / "server.sqlite").string(), &error);
    ASSERT_TRUE(storage) << error;
    backend::ServerConfig config;
    config.port = 0;
    config.threads = 8;
    config.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      serverLog_.push_back(line);
    };
    server = std::make_unique<backend::GameServer>(*storage, rules, config);
    ASSERT_TRUE(server->Bind(&error)) << error;
    server->Start();
    globalData::formalUrl = "http://127.0.0.1:" + std::to_string(server->Port());
  }
  // The client's idle connections are closed first: a server stops only once
  // its idle connections have gone.
  void StopServer() {
    engine::ShutdownNetModule();
    server.reset();
  }

  static WebDataManager* facade() { return WebDataManager::inst(); }
  static UserData* data() { return UserData::inst(); }

  // Steps frames until `done` holds (at most about ten seconds of frames).
  static bool StepUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
      if (done()) return true;
      engine::Engine::Step(1.f / 60.f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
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
    std::lock_guard lock(logMutex_);
    int n = 0;
    for (const std::string& line : serverLog_) n += line.find(part) != std::string::npos;
    return n;
  }
  std::vector<std::string> ServerLog() {
    std::lock_guard lock(logMutex_);
    return serverLog_;
  }

  std::unique_ptr<backend::SqliteStorage> storage;
  std::unique_ptr<backend::GameServer> server;

private:
  std::filesystem::path dir_;
  std::string savedUrl_;
  std::mutex logMutex_;
  std::vector<std::string> serverLog_;
};

}  // namespace facadetest
