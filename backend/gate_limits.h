// Limits of the game server's connection layer (backend/http_gate.h), kept apart so that the
// server's settings need not include cpp-httplib.
#pragma once

#include <cstddef>

namespace backend {

struct GateLimits {
  double requestSeconds = 10;   // the whole head and body of one request
  double idleSeconds = 5;       // a connection with no request under way (kept alive or new)
  double writeSeconds = 5;      // writing one reply
  std::size_t maxHeadBytes = 16 * 1024;  // request line and headers together
  std::size_t maxHeaderCount = 64;
  int maxConnections = 4000;
  int maxConnectionsPerAddress = 64;     // 0: no limit per address
  std::size_t maxBufferedBodyBytes = 128u << 20;  // bodies being read, all connections together
  int threads = 64;                      // request threads
};

}  // namespace backend
