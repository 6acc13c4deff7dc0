// NetReplay: records the replies that reach the game and, for a replayed
// run, hands the recorded ones back instead of using the network.
//
// Requests are numbered in the order they are sent (1, 2, ...; Reset starts
// again at 1). A reply carries its request's number, so a replay can match
// each recorded reply to the request the replayed game sent.
//
// Recording: every transfer settled by the network (success, HTTP error,
// connection failure, timeout) is passed to the observer in the frame it
// arrives. Aborts by the game itself are not replies and are not passed on.
//
// Replaying: no request reaches the network. Replies queued with Deliver are
// handed to their requests at the next net step; a reply whose request the
// game never sent is passed to the mismatch handler instead.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct RecordedReply {
  uint64_t request = 0;  // the request's number
  std::string method;
  std::string url;       // without query or fragment
  int result = 0;        // HttpRequest::Result as a number
  long status = 0;
  std::string error;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class NetReplay {
public:
  using Observer = std::function<void(const RecordedReply&)>;
  using Mismatch = std::function<void(const RecordedReply&, const std::string& why)>;

  static void SetObserver(Observer fn);
  // On: the network is never used; replies come from Deliver only.
  static void SetReplaying(bool on, Mismatch onMismatch = {});
  static bool replaying();
  static void Deliver(RecordedReply reply);
  // Offline (with replaying on): every request fails at the next net step
  // with a connection error, as with no server, but on a known frame.
  static void SetOffline(bool on);
  // Requests sent since the last Reset.
  static uint64_t requestsSent();
  // Requests to an address whose path ends with `path` are "aside": not
  // numbered (number 0) and their replies not passed to the observer, as
  // calls about the run rather than of it (a board game's proof). Recording only.
  static void AddAsidePath(std::string path);
  static void RemoveAsidePath(const std::string& path);
  // Takes the next number now for a request to `path` sent later: the first
  // request to that path gets it (a call held back keeps its place).
  static uint64_t ReserveNumberFor(std::string path);
  // The observer set (to chain another in front of it).
  static const Observer& observer();
  // Numbering from 1 again, no observer, not replaying or offline, nothing queued.
  static void Reset();
};

}  // namespace engine
