// drovik-server processes over each storage: signed calls per second and the 99th-percentile
// latency from 1, 8 and 32 clients, for an SQLite file and a PostgreSQL database (a throw-away
// cluster, as the tests make it), with one server process and with two sharing the database.
// Each client is a thread with its own player and kept-alive connection, calling as fast as it
// is answered, alternating a counter write with a read; with two processes the clients are
// split between them. The figures end in one table; "vs one" is the rate of two processes
// over the rate of one with the same storage and clients, in the same run.
//
// With a fixed number of clients on one machine a second process adds no CPU, so "vs one" shows
// only what queues inside one process. What two processes add when each has a machine of its
// own is measured by the "own CPU" rows: each server process is held to one CPU that nothing
// else of the run uses (the clients and the cluster stay off the servers' CPUs in every row),
// and 32 clients keep it busy. PostgreSQL servers keep up to 32 connections (--db-connections),
// so that no row measures calls waiting for a connection of the pool.
//
// With DROVIK_BASELINE_SERVER naming another drovik-server program (an earlier build kept for
// the comparison), each one-process row is run four times on the same database: this build,
// the baseline, the baseline, this build, so that neither gains from running second (a warmer
// database) or loses from running on more rows; a second table gives this build's mean rate
// over the baseline's.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "bench/latency_figures.h"
#include "tests/backend/pg_cluster.h"
#include "tests/backend/signed_client.h"
#include "tests/support/spawn.h"


namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double RUN_SECONDS = 2.0;

// The CPUs of the run: the first two are kept for servers held to a CPU of their own (server n
// on CPU n); the clients, the cluster and the other servers run on the rest.
struct Cpus {
  cpu_set_t all{}, rest{};
  bool canPin = false;
  static Cpus& Get() {
    static Cpus c;
    return c;
  }
  Cpus() {
    sched_getaffinity(0, sizeof all, &all);
    rest = all;
    canPin = CPU_COUNT(&all) >= 6 && CPU_ISSET(0, &all) && CPU_ISSET(1, &all);
    if (canPin) {
      CPU_CLR(0, &rest);
      CPU_CLR(1, &rest);
      // Threads and programs started from here on inherit this.
      sched_setaffinity(0, sizeof rest, &rest);
    }
  }
  // Runs `start` with the calling thread on `set` (a started program inherits it), then back.
  template <typename F>
  static void On(const cpu_set_t& set, F start) {
    sched_setaffinity(0, sizeof set, &set);
    start();
    sched_setaffinity(0, sizeof Get().rest, &Get().rest);
  }
};

// A drovik-server process, stopped with SIGTERM at the end; `cpu` >= 0 holds it to that CPU.
struct Process {
  pid_t pid = -1;
  int port = 0;
  Process(const std::string& exe, const std::string& db, const fs::path& dir, int n, int cpu) {
    fs::path portFile = dir / ("server" + std::to_string(n) + ".port");
    std::error_code ec;
    fs::remove(portFile, ec);  // the file of an earlier run names its port
    std::vector<std::string> args{exe, "--port", "0", "--db", db, "--quiet", "--port-file", portFile.string()};
    // As many database connections as the most clients: no call waits for one, in any row.
    if (db.rfind("postgresql://", 0) == 0) args.insert(args.end(), {"--db-connections", "32"});
    cpu_set_t set = Cpus::Get().rest;
    if (cpu >= 0) {
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
    }
    Cpus::On(set, [&] { pid = testing_support::Spawn(std::move(args)); });
    for (int i = 0; i < 1000 && port == 0; ++i) {
      std::ifstream in(portFile);
      if (!(in >> port)) port = 0;
      if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Process() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

// Both databases, made once for the whole run.
struct Databases {
  fs::path dir;
  std::unique_ptr<backend_test::PgCluster> cluster;
  std::string pgError;
  static Databases& Get() {
    static Databases d;
    return d;
  }
  Databases() {
    Cpus::Get();  // the cluster starts off the servers' CPUs
    dir = fs::temp_directory_path() / ("drovik-storage-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    cluster = backend_test::PgCluster::Start(&pgError);
    if (cluster && !cluster->CreateDatabase("bench")) pgError = "cannot create the database";
  }
  ~Databases() {
    cluster.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Address(bool pg) const {
    return pg ? cluster->Address("bench") : (dir / "bench.sqlite").string();
  }
};

struct Row {
  double perSecond = 0, p50Ms = 0, p99Ms = 0;
  int failed = 0;
};

// The rows of the closing table, by storage, own CPU, processes and clients.
struct Table {
  std::map<std::tuple<int, int, int, int>, Row> rows;
  // The comparison rows' rates, by the same keys: sum and count, for this build and the baseline.
  std::map<std::tuple<int, int, int, int>, std::pair<double, int>> mine, baseline;
  double Ratio(int pg, int pinned, int clients) const {
    auto one = rows.find({pg, pinned, 1, clients}), two = rows.find({pg, pinned, 2, clients});
    if (one == rows.end() || two == rows.end() || one->second.perSecond <= 0) return 0;
    return two->second.perSecond / one->second.perSecond;
  }
  ~Table() {
    if (rows.empty()) return;
    std::printf("\n| storage | processes | clients | calls/s | p50 ms | p99 ms | failed | vs one |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const auto& [key, r] : rows) {
      auto [pg, pinned, processes, clients] = key;
      char vs[32] = "";
      if (processes == 2 && Ratio(pg, pinned, clients) > 0) std::snprintf(vs, sizeof vs, "%.2f", Ratio(pg, pinned, clients));
      std::printf("| %s%s | %d | %d | %.0f | %.2f | %.2f | %d | %s |\n", pg ? "PostgreSQL" : "SQLite",
                  pinned ? ", own CPU" : "", processes, clients, r.perSecond, r.p50Ms, r.p99Ms, r.failed, vs);
    }
    std::printf("\nPostgreSQL, two processes over one:");
    for (auto [pinned, clients] : {std::pair{0, 8}, std::pair{0, 32}, std::pair{1, 32}})
      if (Ratio(1, pinned, clients) > 0)
        std::printf(" %s%d clients %.2fx;", pinned ? "each on its own CPU, " : "", clients, Ratio(1, pinned, clients));
    std::printf("\n");
    if (!baseline.empty()) {
      std::printf("\n| storage | processes | clients | calls/s | baseline calls/s | vs baseline |\n|---|---|---|---|---|---|\n");
      for (const auto& [key, b] : baseline) {
        auto it = mine.find(key);
        if (it == mine.end() || b.first <= 0) continue;
        const double ours = it->second.first / it->second.second, theirs = b.first / b.second;
        auto [pg, pinned, processes, clients] = key;
        std::printf("| %s%s | %d | %d | %.0f | %.0f | %.2f |\n", pg ? "PostgreSQL" : "SQLite", pinned ? ", own CPU" : "",
                    processes, clients, ours, theirs, ours / theirs);
      }
    }
    std::fflush(stdout);
  }
};

// The baseline program for the comparison rows, "" when none is given.
std::string BaselineServer() {
  const char* exe = std::getenv("DROVIK_BASELINE_SERVER");
  return exe ? exe : "";
}
Table g_table;

// args: storage (0 SQLite, 1 PostgreSQL), server processes, clients, each server on its own CPU (0/1),
// the baseline program instead of this build (0/1).
void BM_StorageSignedCalls(benchmark::State& state) {
  const bool pg = state.range(0) == 1;
  const int processes = static_cast<int>(state.range(1));
  const int clients = static_cast<int>(state.range(2));
  const bool pinned = state.range(3) == 1;
  const bool againstBaseline = state.range(4) == 1;
  if (againstBaseline && BaselineServer().empty()) {
    state.SkipWithError("DROVIK_BASELINE_SERVER names no program to compare with");
    return;
  }
  Databases& d = Databases::Get();
  if (pg && !d.cluster) {
    state.SkipWithError(d.pgError.c_str());
    return;
  }
  if (pinned && !Cpus::Get().canPin) {
    state.SkipWithError("fewer than six CPUs: no CPU of its own for each server");
    return;
  }
  std::vector<std::unique_ptr<Process>> servers;
  for (int n = 0; n < processes; ++n) {
    servers.push_back(std::make_unique<Process>(againstBaseline ? BaselineServer() : std::string(DROVIK_SERVER_EXE),
                                                d.Address(pg), d.dir, n, pinned ? n : -1));
    if (servers.back()->port <= 0) {
      state.SkipWithError("the server did not start");
      return;
    }
  }
  static std::atomic<int> codes{0};
  std::atomic<int> failures{0};
  Row row;
  for (auto _ : state) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point start;
    for (int t = 0; t < clients; ++t) {
      threads.emplace_back([&, t] {
        backend_test::SignedClient c(servers[static_cast<std::size_t>(t % processes)]->port);
        // A connection refused while 32 clients connect at once is tried again; a client that
        // cannot log in sends nothing, so it adds failures, not fast refusals, to the figures.
        const std::string code = "storage-bench-" + std::to_string(codes++);
        backend_test::Reply in;
        for (int attempt = 0; attempt < 5 && in.code != 6000; ++attempt) in = c.Login(code);
        if (in.code != 6000 && failures++ == 0) std::fprintf(stderr, "login failed: %d %d %s\n", in.status, in.code, in.msg.c_str());
        ++ready;
        while (!go) std::this_thread::yield();
        if (in.code != 6000) return;
        auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(RUN_SECONDS));
        auto& mine = latencies[static_cast<std::size_t>(t)];
        for (int i = 0; Clock::now() < end; ++i) {
          auto t0 = Clock::now();
          backend_test::Reply r = c.Get(i % 2 ? "/pass/get/num" : "/pass/add/num");
          if (r.code != 6000 && failures++ == 0) std::fprintf(stderr, "first failure: %d %d %s\n", r.status, r.code, r.msg.c_str());
          mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
      });
    }
    while (ready < clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    start = Clock::now();
    go = true;
    for (auto& th : threads) th.join();
    const bench_support::LatencyFigures f =
        bench_support::Summarise(latencies, std::chrono::duration<double>(Clock::now() - start).count());
    row.perSecond = f.perSecond;
    row.p50Ms = f.p50Ms;
    row.p99Ms = f.p99Ms;
  }
  row.failed = failures.load();
  const std::tuple<int, int, int, int> key{pg ? 1 : 0, pinned ? 1 : 0, processes, clients};
  if (!againstBaseline) g_table.rows[key] = row;
  auto& sum = (againstBaseline ? g_table.baseline : g_table.mine)[key];
  sum.first += row.perSecond;
  ++sum.second;
  bench_support::SetCounters(state, {row.perSecond, row.p50Ms, row.p99Ms}, row.failed);
}

// args: storage, processes, clients, own CPU, with the baseline program (0/1; one-process rows
// only, in the order this build, baseline, baseline, this build).
void StorageArgs(benchmark::internal::Benchmark* b) {
  const bool baseline = !BaselineServer().empty();
  for (int pg : {0, 1})
    for (int processes : {1, 2})
      for (int clients : {1, 8, 32}) {
        b->Args({pg, processes, clients, 0, 0});
        if (baseline && processes == 1) b->Args({pg, processes, clients, 0, 1})->Args({pg, processes, clients, 0, 1})
                                             ->Args({pg, processes, clients, 0, 0});
      }
  for (int pg : {0, 1}) {
    b->Args({pg, 1, 32, 1, 0});
    if (baseline) b->Args({pg, 1, 32, 1, 1})->Args({pg, 1, 32, 1, 1})->Args({pg, 1, 32, 1, 0});
  }
  b->Args({1, 2, 32, 1, 0});
}

BENCHMARK(BM_StorageSignedCalls)->Apply(StorageArgs)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
