// The reference game server run inside a test: a fresh SQLite database in the
// temporary folder, a free loopback port, its request log kept in memory.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "backend/game_server.h"
#include "sim/economy/rules.h"
#include "backend/sqlite_storage.h"

namespace servertest {

class LiveBackend {
public:
  // Starts the server; false with `error` set when it could not.
  // `proofs`: the re-player of replay proofs (the server then verifies replays), or none.
  // `adKey`: the ad network's public key (rewarded videos are then checked), or none.
  bool Start(const std::string& name, std::string& error, backend::EconomyRules rules = {},
             backend::ProofChecker* proofs = nullptr, const backend::AdKey* adKey = nullptr) {
    dbPath_ = (std::filesystem::temp_directory_path() /
               ("drovik-live-" + std::to_string(::getpid()) + "-" + name + ".sqlite"))
                  .string();
    std::filesystem::remove(dbPath_);
    storage_ = backend::SqliteStorage::Open(dbPath_, &error);
    if (!storage_) return false;
    backend::ServerConfig config;
    config.port = 0;
    config.proofs = proofs;
    config.adNetworkKey = adKey;
    config.log = [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      log_ += line + "\n";
    };
    server_ = std::make_unique<backend::GameServer>(*storage_, std::move(rules), config);
    if (!server_->Bind(&error)) return false;
    server_->Start();
    return true;
  }
  ~LiveBackend() {
    if (server_) server_->Stop();
    server_.reset();
    storage_.reset();
    if (!dbPath_.empty()) std::filesystem::remove(dbPath_);
  }
  // The server's data, for tests that set up or check what it keeps.
  backend::SqliteStorage& storage() { return *storage_; }
  const std::string& DbPath() const { return dbPath_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_->Port()); }
  std::string Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

private:
  std::string dbPath_;
  std::unique_ptr<backend::SqliteStorage> storage_;
  std::unique_ptr<backend::GameServer> server_;
  std::mutex mutex_;
  std::string log_;
};

}  // namespace servertest
