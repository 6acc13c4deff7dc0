// A drovik-server process (SQLite, replay proofs on) under hostile traffic while one honest
// player calls it: 400 connections trickling a header byte a second each, 32 sending header
// blocks that never end and 32 sending bodies that claim 48 MiB, every one of them opening a
// new connection as soon as the server closes one. The attackers come from twenty-four
// loopback addresses other than the player's (127.0.0.10 and up), so that the limit on
// connections per address (64 by default) does not by itself keep them out.
//
// Printed: the honest player's calls, p50 and p99 latency and failed calls, the server's peak
// resident memory (VmHWM), and how many attacking connections the server closed. A quiet run
// of the same player first gives the baseline of the same run ("vs quiet" = p99 under attack
// over p99 without it). DROVIK_HOSTILE_SERVER names another server program to measure (an
// older build, for before/after figures).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/latency_figures.h"
#include "tests/backend/signed_client.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double RUN_SECONDS = 10.0;
constexpr int TRICKLERS = 400, BIG_HEADS = 32, BIG_BODIES = 32;

struct Server {
  pid_t pid = -1;
  int port = 0;
  fs::path dir;
  Server() {
    dir = fs::temp_directory_path() / ("drovik-hostile-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path portFile = dir / "server.port";
    const char* other = std::getenv("DROVIK_HOSTILE_SERVER");
    std::vector<std::string> args{other && *other ? other : DROVIK_SERVER_EXE, "--port", "0", "--db",
                                  (dir / "bench.sqlite").string(), "--quiet", "--verify-replays",
                                  "--port-file", portFile.string()};
    pid = testing_support::Spawn(std::move(args));
    for (int i = 0; i < 1000 && port == 0; ++i) {
      std::ifstream in(portFile);
      if (!(in >> port)) port = 0;
      if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Peak resident memory so far, in MB.
  double PeakMb() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    double kb = 0;
    while (in >> key)
      if (key == "VmHWM:") in >> kb;
    return kb / 1024;
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The attackers: one thread driving every hostile connection without blocking.
class Attack {
 public:
  Attack(int port) : port_(port) {
    for (int i = 0; i < TRICKLERS + BIG_HEADS + BIG_BODIES; ++i) conns_.push_back({-1, i < TRICKLERS ? 0 : i < TRICKLERS + BIG_HEADS ? 1 : 2, 0, i});
    thread_ = std::thread([this] { Loop(); });
  }
  ~Attack() {
    stop_ = true;
    thread_.join();
    for (auto& c : conns_)
      if (c.fd >= 0) ::close(c.fd);
  }
  int closed[3] = {0, 0, 0};  // connections the server closed, by kind

 private:
  struct Conn {
    int fd;
    int kind;  // 0 trickle, 1 endless head, 2 huge body
    std::size_t sent;
    int index;
  };

  void Open(Conn& c) {
    c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7f00000a + static_cast<unsigned>(c.index % 24));  // 127.0.0.10 ...
    ::bind(c.fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(c.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    c.sent = 0;
  }

  // False when the server has closed the connection (or refused it).
  bool Alive(Conn& c) {
    char buf[4096];
    ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    return !(n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN));
  }

  void Push(Conn& c, std::string_view bytes) {
    ssize_t n = ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) c.sent += static_cast<std::size_t>(n);
  }

  void Loop() {
    const std::string head = "POST /user/content/update HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    const std::string bigHead = "GET /account/info HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const std::string bigBody = "POST /login?pn=com.drovik.game&v=V1.0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 50331648\r\n\r\ncode=";
    const std::string filler(64 * 1024, 'a');
    std::string headers;
    for (int i = 0; headers.size() < filler.size(); ++i) headers += "X-H" + std::to_string(i) + ": aaaaaaaa\r\n";
    auto lastTrickle = Clock::now() - std::chrono::seconds(1);
    while (!stop_) {
      bool trickleNow = Clock::now() - lastTrickle >= std::chrono::seconds(1);
      if (trickleNow) lastTrickle = Clock::now();
      for (Conn& c : conns_) {
        if (c.fd >= 0 && c.sent > 0 && !Alive(c)) {
          ::close(c.fd);
          c.fd = -1;
          ++closed[c.kind];
        }
        if (c.fd < 0) Open(c);
        if (c.kind == 0) {
          if (c.sent == 0) Push(c, head);
          else if (trickleNow) Push(c, "a");
        } else if (c.kind == 1) {
          Push(c, c.sent == 0 ? bigHead : std::string_view(headers));
        } else {
          Push(c, c.sent == 0 ? bigBody : std::string_view(filler));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  int port_;
  std::vector<Conn> conns_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Result {
  bench_support::LatencyFigures f;
  int calls = 0, failed = 0;
};

// The honest player: logs in, then adds and reads a pass count, one call after another.
Result Play(int port) {
  Result r;
  backend_test::SignedClient c(port);
  static int codes = 0;
  backend_test::Reply in = c.Login("hostile-bench-" + std::to_string(::getpid()) + "-" + std::to_string(codes++));
  std::vector<std::vector<double>> latencies(1);
  if (in.code != 6000) r.failed++;
  auto start = Clock::now();
  auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(RUN_SECONDS));
  for (int i = 0; in.code == 6000 && Clock::now() < end; ++i) {
    auto t0 = Clock::now();
    backend_test::Reply reply = c.Get(i % 2 ? "/pass/get/num" : "/pass/add/num");
    if (reply.code != 6000 && r.failed++ == 0)
      std::fprintf(stderr, "first failed call: HTTP %d, code %d %s\n", reply.status, reply.code, reply.msg.c_str());
    latencies[0].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // A player's calls come some 20 ms apart at the most; the pause keeps the figures about
    // latency, not about how fast one client can go.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.calls = static_cast<int>(latencies[0].size());
  r.f = bench_support::Summarise(latencies, std::chrono::duration<double>(Clock::now() - start).count());
  return r;
}

void BM_HostileTraffic(benchmark::State& state) {
  Server server;
  if (server.port <= 0) {
    state.SkipWithError("the server did not start");
    return;
  }
  for (auto _ : state) {
    Result quiet = Play(server.port);
    double quietMb = server.PeakMb();
    Result loud;
    int closed[3];
    {
      Attack attack(server.port);
      std::this_thread::sleep_for(std::chrono::seconds(2));  // every attacking connection is open
      loud = Play(server.port);
      std::copy(std::begin(attack.closed), std::end(attack.closed), closed);
    }
    double peakMb = server.PeakMb();
    std::printf("\n| run | calls | p50 ms | p99 ms | failed | server peak MB |\n|---|---|---|---|---|---|\n");
    std::printf("| quiet | %d | %.2f | %.2f | %d | %.0f |\n", quiet.calls, quiet.f.p50Ms, quiet.f.p99Ms, quiet.failed, quietMb);
    std::printf("| under attack | %d | %.2f | %.2f | %d | %.0f |\n", loud.calls, loud.f.p50Ms, loud.f.p99Ms, loud.failed, peakMb);
    std::printf("attacking connections the server closed: %d trickling, %d endless heads, %d huge bodies; "
                "p99 vs quiet %.2f\n",
                closed[0], closed[1], closed[2], quiet.f.p99Ms > 0 ? loud.f.p99Ms / quiet.f.p99Ms : 0.0);
    std::fflush(stdout);
    bench_support::SetCounters(state, loud.f, loud.failed);
    state.counters["peak_mb"] = peakMb;
    state.counters["p99_vs_quiet"] = quiet.f.p99Ms > 0 ? loud.f.p99Ms / quiet.f.p99Ms : 0.0;
  }
}

BENCHMARK(BM_HostileTraffic)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
