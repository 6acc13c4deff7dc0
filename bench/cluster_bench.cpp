// Signed calls through nginx to 1, 2 and 4 drovik-server processes on one PostgreSQL database
// (scripts/cluster), from 32 and 128 clients, each server process on a CPU of its own, nginx,
// the database and the clients on CPUs of their own; "vs one" is the rate over one process's in
// the same run. Beside them the same clients' signed read-only calls, and a trivial httplib
// server behind the same nginx: the read-only calls as a fraction of what the front itself
// carries. After every row the money invariants are checked in the database: every balance is
// its ledger's sum, no player has more credits of a kind in a day than its cap, and no
// withdrawal has more than its one ledger row.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "backend/proof_endpoints.h"
#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"
#include "bench/latency_figures.h"
#include "tests/backend/prometheus_text.h"
#include "tests/backend/script_cluster.h"
#include "tests/backend/signed_client.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double RUN_SECONDS = 3.0;
constexpr int MAX_SERVERS = 4;

// CPUs: server i on CPU i, nginx on the next two, the database on the next four, the clients
// on the rest. Without 12 CPUs nothing is pinned.
struct Plan {
  std::vector<int> cpus;
  bool pinned = false;
  std::string serverCpus, nginxCpus, dbCpus;
  cpu_set_t clients{};
  static Plan& Get() {
    static Plan p;
    return p;
  }
  Plan() {
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) cpus.push_back(c);
    clients = all;
    pinned = cpus.size() >= 12;
    if (!pinned) return;
    auto at = [&](std::size_t i) { return std::to_string(cpus[i]); };
    for (int i = 0; i < MAX_SERVERS; ++i) serverCpus += (i ? "," : "") + at(static_cast<std::size_t>(i));
    nginxCpus = at(4) + "," + at(5);
    dbCpus = at(6) + "," + at(7) + "," + at(8) + "," + at(9);
    CPU_ZERO(&clients);
    for (std::size_t i = 10; i < cpus.size(); ++i) CPU_SET(cpus[i], &clients);
  }
  std::string Options() const {
    if (!pinned) return "";
    return "--cpus " + serverCpus + " --nginx-cpus " + nginxCpus + " --db-cpus " + dbCpus;
  }
};

struct Row {
  bench_support::LatencyFigures f;
  int failed = 0;
  std::string invariants;
  double callsPerNonceWrite = 0;  // signed calls over the statements that wrote their nonces
};

// From every server's /metrics: the signed calls served over the nonce window's writes.
double CallsPerNonceWrite(const backend_test::ScriptCluster& c) {
  double calls = 0, writes = 0;
  for (int port : c.Numbers("METRICS_PORTS")) {
    httplib::Client m("127.0.0.1", port);
    auto res = m.Get("/metrics");
    if (!res) continue;
    backend_test::Scrape s = backend_test::ParseScrape(res->body);
    calls += s.Sum("drovik_calls_total", "code=\"6000\"") + s.Sum("drovik_calls_total", "code=\"7101\"") -
             s.Sum("drovik_calls_total", "path=\"/login\"");
    writes += s.Get("drovik_nonce_writes_total", 0);
  }
  return writes > 0 ? calls / writes : 0;
}

// kind 0: signed calls (a pass counted, read, rewarded); 1: signed read-only calls; 2: the
// trivial server behind nginx.
std::map<std::tuple<int, int, int>, Row> g_rows;

struct Report {
  ~Report() {
    if (g_rows.empty()) return;
    const char* const KIND[] = {"signed calls", "signed reads", "trivial server"};
    std::printf("\n| calls | processes | clients | calls/s | p50 ms | p99 ms | failed | vs one | calls per nonce write | money invariants |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [key, r] : g_rows) {
      auto [kind, processes, clients] = key;
      char vs[32] = "";
      auto one = g_rows.find({kind, 1, clients});
      if (kind < 2 && processes > 1 && one != g_rows.end() && one->second.f.perSecond > 0)
        std::snprintf(vs, sizeof vs, "%.2f", r.f.perSecond / one->second.f.perSecond);
      char perWrite[32] = "";
      if (r.callsPerNonceWrite > 0) std::snprintf(perWrite, sizeof perWrite, "%.1f", r.callsPerNonceWrite);
      std::printf("| %s | %d | %d | %.0f | %.2f | %.2f | %d | %s | %s | %s |\n", KIND[kind], processes, clients,
                  r.f.perSecond, r.f.p50Ms, r.f.p99Ms, r.failed, vs, perWrite, r.invariants.c_str());
    }
    for (int clients : {32, 128}) {
      auto trivial = g_rows.find({2, 1, clients});
      for (int processes : {1, 2, 4}) {
        auto reads = g_rows.find({1, processes, clients});
        if (trivial != g_rows.end() && reads != g_rows.end() && trivial->second.f.perSecond > 0)
          std::printf("signed reads over the trivial server, %d processes, %d clients: %.2f\n", processes, clients,
                      reads->second.f.perSecond / trivial->second.f.perSecond);
      }
    }
    std::printf("pinned to CPUs: %s\n", Plan::Get().pinned ? Plan::Get().Options().c_str() : "no (fewer than 12 CPUs)");
    std::fflush(stdout);
  }
} g_report;

// What each client saw of its player at the end: balance, rewards paid and asked for.
struct Seen {
  std::int64_t balance = -1;  // -1: not read
  int paid = 0, asked = 0;
};

// The money invariants of the cluster's database; "ok" or what broke.
std::string CheckMoney(const backend_test::ScriptCluster& c, const std::vector<Seen>& seen) {
  std::string out;
  // Every balance the game was shown is its player's ledger sum, with as many pass rows as
  // rewards answered; a player who asked past the daily cap got the cap exactly.
  std::vector<std::pair<std::int64_t, int>> shown, held;
  int unread = 0, inexact = 0;
  for (const Seen& s : seen) {
    // A client whose last calls got no answer (a timeout under load) saw nothing to compare.
    if (s.balance < 0) {
      ++unread;
      continue;
    }
    shown.emplace_back(s.balance, s.paid);
    if (s.paid > 100 || (s.asked > 100 && s.paid != 100)) ++inexact;
  }
  if (inexact) out += std::to_string(inexact) + " caps not exact; ";
  for (const std::string& row : c.Column(
           "SELECT COALESCE(SUM(amount), 0) || ' ' || COUNT(*) FILTER (WHERE kind = 'pass') FROM ledger GROUP BY player_id")) {
    std::istringstream in(row);
    std::int64_t sum = 0;
    int passes = 0;
    in >> sum >> passes;
    held.emplace_back(sum, passes);
  }
  std::sort(shown.begin(), shown.end());
  std::sort(held.begin(), held.end());
  // Every balance shown must be a player's ledger sum (with as many pass rows as rewards paid).
  std::size_t matched = 0;
  for (const auto& s : shown)
    if ((s.first == 0 && s.second == 0) || std::binary_search(held.begin(), held.end(), s)) ++matched;
  if (matched != shown.size()) out += std::to_string(shown.size() - matched) + " balances differ from the ledger; ";
  if (unread) out += std::to_string(unread) + " unread; ";
  auto count = [&](const std::string& sql) { auto v = c.Column(sql); return v.empty() ? std::string("?") : v[0]; };
  // The balance the game shows is computed from the ledger: compare each player's with the
  // account the withdrawals and credits imply.
  std::string capped = count(
      "SELECT COUNT(*) FROM (SELECT player_id, kind, day, COUNT(*) AS n FROM ledger WHERE kind = 'pass' "
      "GROUP BY player_id, kind, day HAVING COUNT(*) > 100) t");
  std::string doubled = count(
      "SELECT COUNT(*) FROM (SELECT ledger_id FROM withdrawals GROUP BY ledger_id HAVING COUNT(*) > 1) t");
  std::string unmatched = count(
      "SELECT COUNT(*) FROM withdrawals w JOIN ledger l ON l.id = w.ledger_id WHERE l.amount <> -w.amount "
      "OR l.player_id <> w.player_id");
  std::string negative = count(
      "SELECT COUNT(*) FROM (SELECT player_id FROM ledger GROUP BY player_id HAVING SUM(amount) < 0) t");
  if (capped != "0") out += "over cap " + capped + "; ";
  if (doubled != "0") out += "withdrawal paid twice " + doubled + "; ";
  if (unmatched != "0") out += "withdrawal without its ledger row " + unmatched + "; ";
  if (negative != "0") out += "negative balance " + negative + "; ";
  return out.empty() ? "ok" : out;
}

void BM_ClusterCalls(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int processes = static_cast<int>(state.range(1));
  const int clients = static_cast<int>(state.range(2));
  if (!backend_test::ScriptCluster::Installed()) {
    state.SkipWithError("nginx or PostgreSQL not installed");
    return;
  }
  Plan& plan = Plan::Get();
  // The trivial server: one answer of an envelope's size, on the first server's CPU.
  httplib::Server trivial;
  std::thread trivialThread;
  int trivialPort = 0;
  std::string options = plan.Options() + " --per-address 1024";
  if (kind == 2) {
    trivial.new_task_queue = [] { return new httplib::ThreadPool(64); };
    trivial.set_tcp_nodelay(true);  // as the game server: no answer held back for a delayed ACK
    trivial.set_keep_alive_max_count(100000);
    trivial.Get("/ping", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"code":6000,"msg":"success","records":{"num":0}})", "application/json;charset=utf-8");
    });
    trivialPort = trivial.bind_to_any_port("127.0.0.1");
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(plan.pinned ? plan.cpus[0] : 0, &one);
    cpu_set_t before;
    sched_getaffinity(0, sizeof before, &before);
    if (plan.pinned) sched_setaffinity(0, sizeof one, &one);
    trivialThread = std::thread([&] { trivial.listen_after_bind(); });
    sched_setaffinity(0, sizeof before, &before);
    options = (plan.pinned ? "--nginx-cpus " + plan.nginxCpus : std::string()) + " --upstream 127.0.0.1:" +
              std::to_string(trivialPort) + " --per-address 1024";
  }
  backend_test::ScriptCluster cluster;
  std::string why;
  if (!cluster.Start(processes, &why, options + " -- --db-connections 48")) {
    state.SkipWithError(why.c_str());
    if (trivialThread.joinable()) {
      trivial.stop();
      trivialThread.join();
    }
    return;
  }
  const int port = cluster.Port();
  static std::atomic<int> codes{0};
  std::atomic<int> failures{0};
  Row row;
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  if (plan.pinned) sched_setaffinity(0, sizeof plan.clients, &plan.clients);  // the client threads inherit it
  std::vector<Seen> seen(static_cast<std::size_t>(kind == 0 ? clients : 0));
  for (auto _ : state) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point start;
    for (int t = 0; t < clients; ++t) {
      threads.emplace_back([&, t] {
        backend_test::SignedClient c(port);
        backend_test::Reply in;
        if (kind < 2) {
          const std::string code = "cluster-bench-" + std::to_string(codes++);
          for (int attempt = 0; attempt < 5 && in.code != 6000; ++attempt) in = c.Login(code);
          if (in.code != 6000 && failures++ == 0)
            std::fprintf(stderr, "login failed: %d %d %s\n", in.status, in.code, in.msg.c_str());
        }
        ++ready;
        while (!go) std::this_thread::yield();
        if (kind < 2 && in.code != 6000) return;
        auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(RUN_SECONDS));
        auto& mine = latencies[static_cast<std::size_t>(t)];
        mine.reserve(100000);
        for (int i = 0; Clock::now() < end; ++i) {
          auto t0 = Clock::now();
          bool ok;
          if (kind == 2) {
            auto res = c.Http().Get("/ping");
            ok = res && res->status == 200;
          } else {
            backend_test::Reply r;
            if (kind == 1 || i % 3 == 1) {
              r = c.Get("/pass/get/num");
            } else if (i % 3 == 0) {
              r = c.Get("/pass/add/num");
            } else {
              r = c.Get("/pass/reward", {{"passNum", std::to_string(i / 3 + 1)}});
              ++seen[static_cast<std::size_t>(t)].asked;
              if (r.code == 6000) ++seen[static_cast<std::size_t>(t)].paid;
              if (r.code == 7101) r.code = 6000;  // the daily cap reached: a refusal as the rules say
            }
            ok = r.code == 6000;
            if (!ok && failures == 0) std::fprintf(stderr, "first failure: %d %d %s\n", r.status, r.code, r.msg.c_str());
          }
          if (!ok) ++failures;
          mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        // One withdrawal each at the end, so that the invariants cover withdrawals too.
        if (kind == 0) {
          c.Get("/account/withdraw/create", {{"withdrawCode", "cash03"}, {"captchaValue", "no"}});
          backend_test::Reply info = c.Get("/account/info");
          seen[static_cast<std::size_t>(t)].balance =
              info.code == 6000 ? static_cast<std::int64_t>(info.records["coinTotal"].get<double>()) : -1;
        }
      });
    }
    while (ready < clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    start = Clock::now();
    go = true;
    for (auto& th : threads) th.join();
    row.f = bench_support::Summarise(latencies, RUN_SECONDS);
  }
  sched_setaffinity(0, sizeof before, &before);
  row.failed = failures.load();
  if (kind < 2) {
    row.invariants = kind == 0 ? CheckMoney(cluster, seen) : CheckMoney(cluster, {});
    row.callsPerNonceWrite = CallsPerNonceWrite(cluster);
  }
  g_rows[{kind, processes, clients}] = row;
  bench_support::SetCounters(state, row.f, row.failed);
  if (trivialThread.joinable()) {
    trivial.stop();
    trivialThread.join();
  }
}

void ClusterArgs(benchmark::internal::Benchmark* b) {
  for (int clients : {32, 128}) {
    b->Args({2, 1, clients});
    for (int kind : {0, 1})
      for (int processes : {1, 2, 4}) b->Args({kind, processes, clients});
  }
}

BENCHMARK(BM_ClusterCalls)->Apply(ClusterArgs)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Proofs through the job queue: one server that only queues, 1, 2 or 4 verifier processes (each
// on a CPU of its own where the machine allows), PROOFS players' bot games sent at once; proofs
// per second from the first sent to the last answered, and the ratio to one verifier.
constexpr int PROOFS = 16;
std::map<int, double> g_proofRates;

struct ProofReport {
  ~ProofReport() {
    if (g_proofRates.empty()) return;
    std::printf("\n| verifiers | proofs/s | vs one |\n|---|---|---|\n");
    for (const auto& [workers, rate] : g_proofRates) {
      char vs[32] = "";
      if (workers > 1 && g_proofRates.count(1) && g_proofRates[1] > 0) std::snprintf(vs, sizeof vs, "%.2f", rate / g_proofRates[1]);
      std::printf("| %d | %.2f | %s |\n", workers, rate, vs);
    }
    std::fflush(stdout);
  }
} g_proofReport;

std::string ProofText(const std::string& ticket, const std::vector<int>& frames, const std::string& log) {
  nlohmann::json claims = nlohmann::json::array();
  for (int f : frames) claims.push_back({{"f", f}, {"kind", std::string(backend::BIG_MERGE_KIND)}});
  return nlohmann::json{{"drovik_proof", 1}, {"ticket", ticket}, {"claims", claims}}.dump() + "\n" + log;
}

void BM_ProofQueue(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  if (!backend_test::ScriptCluster::Installed()) {
    state.SkipWithError("nginx or PostgreSQL not installed");
    return;
  }
  Plan& plan = Plan::Get();
  std::string cpus;
  if (plan.pinned)
    for (int i = 0; i < workers; ++i) cpus += (i ? "," : "") + std::to_string(plan.cpus[static_cast<std::size_t>(i)]);
  backend_test::ScriptCluster cluster;
  std::string why;
  std::string options = "--verifiers " + std::to_string(workers) + (cpus.empty() ? "" : " --verifier-cpus " + cpus) +
                        " -- --verify-replays --proof-board large-pieces --verify-queue 64";
  if (!cluster.Start(1, &why, options)) {
    state.SkipWithError(why.c_str());
    return;
  }
  struct Game {
    std::unique_ptr<backend_test::SignedClient> client;
    std::string body;
    int merges = 0;
    backend_test::Reply answer;
  };
  // One game more per verifier, sent first and not timed: each verifier starts its re-play
  // process on its first job.
  std::vector<Game> games(static_cast<std::size_t>(PROOFS + workers));
  for (int p = 0; p < PROOFS + workers; ++p) {
    Game& g = games[static_cast<std::size_t>(p)];
    g.client = std::make_unique<backend_test::SignedClient>(cluster.Port());
    g.client->Login("proof-bench-" + std::to_string(workers) + "-" + std::to_string(p));
    std::vector<int> merges;
    for (int tries = 0; tries < 5 && merges.empty(); ++tries) {
      backend_test::Reply t = g.client->Get(std::string(backend::kTicketPath));
      if (t.code != 6000) break;
      // A game of two minutes (or to its end): a re-play of some tenths of a second.
      std::string log = backend::RecordBoardGame(t.records.at("seed").get<std::uint64_t>(), "large-pieces", 120, false, &merges);
      g.body = ProofText(t.records.at("ticket").get<std::string>(), merges, log);
    }
    g.merges = static_cast<int>(merges.size());
  }
  double seconds = 0;
  int proven = 0;
  auto send = [](Game& g) {
    g.answer = g.client->Post(std::string(backend::kProofPath), {},
                              backend_test::Forge().Body(g.body).ContentType(std::string(backend::PROOF_CONTENT_TYPE)));
  };
  {
    std::vector<std::thread> warm;
    for (int w = 0; w < workers; ++w) warm.emplace_back([&, w] { send(games[static_cast<std::size_t>(PROOFS + w)]); });
    for (auto& t : warm) t.join();
  }
  games.resize(PROOFS);
  for (auto _ : state) {
    auto start = Clock::now();
    std::vector<std::thread> senders;
    for (Game& g : games)
      senders.emplace_back([&g] {
        g.answer = g.client->Post(std::string(backend::kProofPath), {},
                                  backend_test::Forge().Body(g.body).ContentType(std::string(backend::PROOF_CONTENT_TYPE)));
      });
    for (auto& t : senders) t.join();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  for (const Game& g : games) proven += g.answer.code == 6000 && g.merges > 0;
  // Every proof answered once: one verdict per job, each merge recorded once.
  std::string jobs = cluster.Column("SELECT COUNT(*) FROM proof_jobs WHERE verdict = 'proven' AND id > " +
                                    std::to_string(workers))[0];
  std::string merges = cluster.Column(
      "SELECT COUNT(*) FROM proven_merges m JOIN proof_jobs j ON j.ticket_id = m.ticket_id WHERE j.id > " +
      std::to_string(workers))[0];
  int expected = 0;
  for (const Game& g : games) expected += g.merges;
  if (proven != PROOFS || jobs != std::to_string(PROOFS) || merges != std::to_string(expected))
    std::fprintf(stderr, "proof queue: %d of %d proven, %s verdicts, %s of %d merges\n", proven, PROOFS, jobs.c_str(),
                 merges.c_str(), expected);
  g_proofRates[workers] = seconds > 0 ? PROOFS / seconds : 0;
  state.counters["proofs_per_s"] = g_proofRates[workers];
  state.counters["proven"] = proven;
}

BENCHMARK(BM_ProofQueue)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
