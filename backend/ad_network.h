// A simulated ad network for development and tests (drovik-server --ad-network): it plays a
// rewarded video to a game, and when the video has run its whole length it confirms it to the
// game server itself, calling the server's callback with the user, placement, reward and a
// one-time transaction id signed with its Ed25519 key. A video closed early confirms nothing.
//
//   GET /ads/reward/show?user=ID&placement=NAME   {"view":"...","seconds":5}
//   GET /ads/reward/complete?view=...             {"ok":true,"trans":"...","code":6000} once the
//                                                 video has run its seconds, else {"ok":false,"why":...}
//   GET /ads/reward/close?view=...                the player closed the video: it is dropped
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backend/ad_confirmation.h"

namespace backend {

inline constexpr std::string_view kAdShowPath = "/ads/reward/show";
inline constexpr std::string_view kAdCompletePath = "/ads/reward/complete";
inline constexpr std::string_view kAdClosePath = "/ads/reward/close";

struct AdNetworkConfig {
  std::string host = "127.0.0.1";
  int port = 0;               // 0: any free port
  std::string callbackBase;   // the game server, "http://127.0.0.1:PORT"; its kAdCallbackPath is called
  int videoSeconds = 5;       // how long a rewarded video runs
  std::function<std::int64_t()> clock;  // seconds since 1970 UTC; the system clock when empty
  std::function<void(const std::string&)> log;
};

class AdNetwork {
 public:
  // `key`: the network's private key; it must outlive the network.
  AdNetwork(const AdKey& key, AdNetworkConfig config);
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  bool Bind(std::string* error);
  int Port() const { return port_; }
  bool Run();
  void Start();  // on a thread of its own; Stop() or the destructor ends it
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> running_{false};
};

}  // namespace backend
