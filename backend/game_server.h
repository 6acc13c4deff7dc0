// The reference game server: the game's endpoints over HTTP, every call but the login
// checked by CheckSignedRequest, the data behind the Storage interface, and an optional
// read-only resource folder under "/res/".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "backend/gate_limits.h"
#include "backend/identity_service.h"
#include "backend/proof_gate.h"
#include "sim/economy/rules.h"
#include "backend/storage.h"

namespace httplib {
class Server;
}

namespace backend {

class ProofChecker;
class AdKey;

struct ServerConfig {
  std::string host = "127.0.0.1";
  int port = 0;              // 0: any free port, see GameServer::Port()
  std::string resourceDir;   // empty: no resource server
  int threads = 64;          // request threads; a connection holds one only while a request it sent in full is served
  GateLimits gate;           // deadlines, head and connection limits (backend/http_gate.h)
  std::int64_t tokenLifetimeSeconds = 7 * 86400;
  std::int64_t tokenRotateSeconds = 3600;  // a call with an older token gets a fresh one in "tk"
  std::int64_t tokenGraceSeconds = 300;    // how long a replaced token still works
  std::size_t maxBodyBytes = 1 << 20;      // larger bodies of a game call get HTTP 413 before they are read
  // One line per request, never with a credential in it. Called from request threads.
  std::function<void(const std::string&)> log;
  // Seconds since 1970 UTC; the system clock when empty.
  std::function<UnixSeconds()> clock;
  // Tests only (--test-clock-file): seconds added to the clock the economy reads (days, payouts,
  // ledger times); signatures, timestamps and tokens keep the real clock. Empty: none.
  std::function<UnixSeconds()> economyClockShift;
  // The identity check at kIdentityCheckPath; without a sign key it refuses every check.
  IdentityConfig identity;
  // Replay proofs (--verify-replays): the re-player of proofs sent to "/replay/proof"; pass
  // rewards are then paid only against proven big merges. Null: off, nothing changes.
  ProofChecker* proofs = nullptr;
  // Called once for every answered request (the metrics): its path, HTTP status, envelope code
  // (0 when it had none) and the seconds it took. Called from request threads.
  std::function<void(std::string_view path, int status, int code, double seconds)> observe;
  // Proofs checked at once, per player and in all (a proof beyond them is refused at once).
  ProofLimits proofLimits;
  // Rewarded videos (--ad-network-key): the ad network's public key, which its confirmations at
  // the callback must be signed with; a reward a video earns is then paid only against one.
  // Null: off, such rewards are paid on the call's word as before.
  const AdKey* adNetworkKey = nullptr;
  // Adds routes of its own (the operator console) beside the game's endpoints.
  std::function<void(httplib::Server&)> extraRoutes;
};

class GameServer {
 public:
  GameServer(Storage& storage, EconomyRules rules, ServerConfig config);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds the listening socket. False with `error` set when the address cannot be used or the
  // resource folder does not exist.
  bool Bind(std::string* error);
  int Port() const { return port_; }
  // Serves until Stop(); returns false when serving could not start.
  bool Run();
  // Runs on a thread of its own (tests, benchmarks); Stop() or the destructor ends it.
  void Start();
  // Safe from any thread, also before Run() has begun; returns once serving has ended.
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
