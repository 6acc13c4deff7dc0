// The reference game server on loopback: signed calls per second and the 99th-percentile
// latency from 1, 8 and 32 clients, each client a thread with its own player and kept-alive
// connection, calling as fast as it is answered; and the latency of 8 clients offering 5000
// calls a second together. Every call is fully checked (token, timestamp, signature, nonce written to the
// database) and alternates a counter write with a read. The baseline is a bare HTTP server on
// the same library answering a fixed envelope, driven by the same clients in the same run:
// vs_bare = our calls per second / bare calls per second.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "backend/game_server.h"
#include "backend/sqlite_storage.h"
#include "bench/latency_figures.h"
#include "tests/backend/signed_client.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double RUN_SECONDS = 2.0;

using Figures = bench_support::LatencyFigures;

// Runs `clients` threads for RUN_SECONDS; `call(client, i)` makes one call and returns whether
// it succeeded. With `perSecond` > 0 the clients together offer that many calls a second, each
// call due at its own time; its latency counts from when it was due, so a server that falls
// behind shows it.
template <typename MakeClient, typename CallFn>
Figures Drive(int clients, MakeClient make, CallFn call, std::atomic<int>* failures, double perSecond = 0) {
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  Clock::time_point start;
  for (int t = 0; t < clients; ++t) {
    threads.emplace_back([&, t] {
      auto client = make(t);
      ++ready;
      while (!go) std::this_thread::yield();
      auto end = start + std::chrono::duration<double>(RUN_SECONDS);
      auto& mine = latencies[static_cast<std::size_t>(t)];
      const double interval = perSecond > 0 ? clients / perSecond : 0;  // seconds between this client's calls
      // Paced clients start spread over one interval, not all at once.
      auto offset = std::chrono::duration<double>(interval * t / clients);
      for (int i = 0;; ++i) {
        auto due = Clock::now();
        if (interval > 0) {
          due = start + std::chrono::duration_cast<Clock::duration>(offset + std::chrono::duration<double>(interval * i));
          std::this_thread::sleep_until(due);
        }
        if (due >= end) break;
        if (!call(*client, i)) ++*failures;
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
      }
    });
  }
  while (ready < clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  start = Clock::now();
  go = true;
  for (auto& th : threads) th.join();
  return bench_support::Summarise(latencies, std::chrono::duration<double>(Clock::now() - start).count());
}

// One game server over a fresh database, for the whole run.
struct Backend {
  std::filesystem::path dir;
  std::unique_ptr<backend::SqliteStorage> storage;
  std::unique_ptr<backend::GameServer> server;

  static Backend& Get() {
    static Backend b;
    return b;
  }
  Backend() {
    dir = std::filesystem::temp_directory_path() / ("drovik-backend-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    storage = backend::SqliteStorage::Open((dir / "bench.sqlite").string(), &error);
    backend::ServerConfig config;
    config.threads = 64;
    server = std::make_unique<backend::GameServer>(*storage, backend::EconomyRules{}, config);
    server->Bind(&error);
    server->Start();
  }
  ~Backend() {
    server.reset();
    storage.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The baseline: the same HTTP library answering a fixed envelope with no checks and no storage.
struct Bare {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  static Bare& Get() {
    static Bare b;
    return b;
  }
  Bare() {
    http.new_task_queue = [] { return new httplib::ThreadPool(64); };
    http.set_keep_alive_max_count(100000);
    http.set_tcp_nodelay(true);
    http.Get("/pass/get/num", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"code":6000,"msg":"success","records":{"passNumToday":1}})", "application/json");
    });
    port = http.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Bare() {
    http.stop();
    thread.join();
  }
};

std::map<int, double> g_barePerSecond;

void BM_BareServer(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  std::atomic<int> failures{0};
  Figures f;
  for (auto _ : state) {
    f = Drive(
        clients,
        [](int) {
          auto c = std::make_unique<httplib::Client>("127.0.0.1", Bare::Get().port);
          c->set_keep_alive(true);
          return c;
        },
        [](httplib::Client& c, int) {
          auto r = c.Get("/pass/get/num?pn=com.drovik.game&v=V1.0");
          return r && r->status == 200;
        },
        &failures);
  }
  g_barePerSecond[clients] = f.perSecond;
  bench_support::SetCounters(state, f, failures.load());
}

// `clients` players, each logged in with its own code, alternating a counter write with a read;
// `perSecond` > 0 paces them (see Drive).
Figures SignedCalls(benchmark::State& state, int clients, const char* codePrefix, double perSecond) {
  std::atomic<int> failures{0};
  Figures f;
  for (auto _ : state) {
    f = Drive(
        clients,
        [codePrefix](int) {
          static std::atomic<int> codes{0};
          auto c = std::make_unique<backend_test::SignedClient>(Backend::Get().server->Port());
          c->Login(codePrefix + std::to_string(codes++));
          return c;
        },
        [](backend_test::SignedClient& c, int i) {
          return c.Get(i % 2 ? "/pass/get/num" : "/pass/add/num").code == 6000;
        },
        &failures, perSecond);
  }
  bench_support::SetCounters(state, f, failures.load());
  return f;
}

void BM_SignedCalls(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  const Figures f = SignedCalls(state, clients, "bench-player-", 0);
  if (g_barePerSecond.count(clients) && g_barePerSecond[clients] > 0)
    state.counters["vs_bare"] = f.perSecond / g_barePerSecond[clients];
}

// 8 clients offering 5000 signed calls a second together: the latency while serving that rate.
void BM_SignedCallsAt5000PerSecond(benchmark::State& state) {
  SignedCalls(state, static_cast<int>(state.range(0)), "paced-player-", 5000.0);
}

}  // namespace

BENCHMARK(BM_BareServer)->Arg(1)->Arg(8)->Arg(32)->ArgName("clients")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SignedCalls)->Arg(1)->Arg(8)->Arg(32)->ArgName("clients")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SignedCallsAt5000PerSecond)->Arg(8)->ArgName("clients")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
