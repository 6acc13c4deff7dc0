// A cpp-httplib server on 127.0.0.1 with an ephemeral port, run on a thread
// of its own for one test, and helpers that step frames until requests end.
#pragma once
#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/net/http_request.h"

namespace nettest {

// Lets handlers hold their reply until the test opens it (or a bound passes).
class Gate {
public:
  void Open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  // Waits until opened; false when `limit` passed first.
  bool Wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, limit, [&] { return open_; });
  }

private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

class TestServer {
public:
  explicit TestServer(int threads = 8) {
    server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    // One request per connection: an idle kept-alive connection would hold a
    // server thread, and so the test's end, for seconds.
    server.set_keep_alive_max_count(1);
    server.set_socket_options([this](socket_t sock) {
      httplib::default_socket_options(sock);
      if (listenSocket_ < 0) listenSocket_ = sock;
    });
  }
  ~TestServer() { Stop(); }

  // Call after registering handlers.
  void Start() {
    port = server.bind_to_any_port("127.0.0.1");
    // The library listens with a backlog of 5. Connections beyond it have
    // their handshake dropped and retried a second or more later, and many
    // connections opened at once while the machine is busy (the accept thread
    // not yet run) then arrive seconds apart. A second listen() raises it.
    if (listenSocket_ >= 0) ::listen(listenSocket_, SOMAXCONN);
    thread_ = std::thread([this] { server.listen_after_bind(); });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server.is_running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    release.Open();
    if (thread_.joinable()) {
      server.stop();
      thread_.join();
    }
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  httplib::Server server;
  Gate release;  // opened when the server stops, so held handlers end
  int port = 0;

private:
  std::thread thread_;
  socket_t listenSocket_ = -1;
};

// Steps frames (the way the game loop does) until `done` or a generous
// wall-clock bound; returns the frames stepped, -1 if the bound was hit.
inline int StepUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20)) {
  auto until = std::chrono::steady_clock::now() + bound;
  int frames = 0;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return -1;
    engine::Engine::Step(1.0f / 60.0f);
    ++frames;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return frames;
}

// Sends `r` and steps frames until it is done; false if it never ended.
inline bool SendAndWait(engine::HttpRequest& r) {
  r.SendWebRequest();
  return StepUntil([&] { return r.isDone(); }) >= 0;
}

}  // namespace nettest
