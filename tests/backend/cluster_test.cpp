// The cluster of scripts/cluster: nginx in front of two drovik-server processes on one
// PostgreSQL database. New players play the game's whole money flow through nginx while one
// process is killed: every player's flow goes on, and nothing is lost or paid twice.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "tests/backend/script_cluster.h"
#include "tests/backend/prometheus_text.h"
#include "tests/backend/signed_client.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

// One player's walk through the game's money flow, each call's outcome kept.
struct Flow {
  std::string code;
  std::int64_t playerId = 0;
  std::map<int, Reply> rewards;     // passNum -> answer
  std::vector<Reply> withdrawals;   // every withdrawal asked for
  Reply finalInfo;
  int cutOff = 0;                   // calls without an answer from a server (502, or none)
};

// An answer of a server about the call itself. Not one: no answer or nginx's 502 (the process
// went), 9000, and 8003 — nginx sent a GET cut off in the killed process to the other one with its
// nonce, which the first had taken: that call was done there once, or not at all.
bool Answered(const Reply& r) {
  return r.status == 200 && r.code >= 0 && r.code != 9000 && r.code != protocol::kCodeReplayedNonce;
}

TEST(ClusterThroughNginx, NewPlayersFlowsGoOnWhenOneOfTwoProcessesIsKilled) {
  if (!ScriptCluster::Installed()) GTEST_SKIP() << "nginx or PostgreSQL not installed (scripts/setup installs them)";
  ScriptCluster cluster;
  std::string why;
  ASSERT_TRUE(cluster.Start(2, &why)) << why;
  std::vector<int> pids = cluster.Numbers("SERVER_PIDS");
  ASSERT_EQ(pids.size(), 2u);
  const int port = cluster.Port();

  constexpr int PLAYERS = 6, PASSES = 12;
  std::vector<Flow> flows(PLAYERS);
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < PLAYERS; ++p) {
    threads.emplace_back([&, p] {
      Flow& f = flows[p];
      f.code = "cluster-player-" + std::to_string(p);
      SignedClient c(port);
      // A call the game would send again: a read is repeated (new nonce) until a server answers.
      auto read = [&](const std::string& path, const protocol::Params& params = {}) {
        for (int attempt = 0; attempt < 20; ++attempt) {
          Reply r = c.Get(path, params);
          ++calls;
          c.Adopt(r);
          if (Answered(r)) return r;
          ++f.cutOff;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Reply{};
      };
      Reply login;
      for (int attempt = 0; attempt < 20 && !Answered(login); ++attempt) login = c.Login(f.code);
      ASSERT_EQ(login.code, 6000);
      Reply user = read("/user/info");
      ASSERT_EQ(user.code, 6000);
      read("/account/info");
      for (int k = 1; k <= PASSES; ++k) {
        read("/pass/add/num");
        // A money call is sent once: cut off, it was paid once or not at all.
        Reply r = c.Get("/pass/reward", {{"passNum", std::to_string(k)}});
        ++calls;
        if (!Answered(r)) ++f.cutOff;
        f.rewards[k] = r;
        read("/pass/get/num");
      }
      read("/account/withdraw/dictionary", {{"currencyType", "0"}});
      for (int attempt = 0; attempt < 3; ++attempt) {
        Reply w = c.Get("/account/withdraw/create", {{"withdrawCode", "cash03"}, {"captchaValue", "no"}});
        ++calls;
        f.withdrawals.push_back(w);
        if (Answered(w)) break;
        ++f.cutOff;
      }
      read("/account/withdraw/list", {{"page", "1"}, {"size", "20"}});
      f.finalInfo = read("/account/info");
    });
  }
  // One process goes, mid-flow, without warning.
  for (int i = 0; i < 20000 && calls < PLAYERS * (PASSES * 3) / 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(::kill(pids[0], SIGKILL), 0);
  const int callsAtKill = calls;
  for (auto& t : threads) t.join();
  EXPECT_GT(calls.load(), callsAtKill);  // the flows went on after the kill

  for (Flow& f : flows) {
    SCOPED_TRACE(f.code);
    // Every flow reached its end, answered.
    ASSERT_EQ(f.finalInfo.code, 6000);
    std::vector<std::string> ids = cluster.Column(
        "SELECT id FROM players WHERE identity_hash = encode(sha256(convert_to('wechat:" + f.code + "', 'UTF8')), 'hex')");
    ASSERT_EQ(ids.size(), 1u);
    const std::string player = ids[0];
    std::map<int, std::vector<std::int64_t>> ledger;  // passNum -> amounts paid
    for (const std::string& row :
         cluster.Column("SELECT detail || '=' || amount FROM ledger WHERE kind = 'pass' AND player_id = " + player)) {
      std::size_t eq = row.find('=');
      ledger[std::stoi(row.substr(5, eq - 5))].push_back(std::stoll(row.substr(eq + 1)));
    }
    for (const auto& [k, r] : f.rewards) {
      SCOPED_TRACE(k);
      EXPECT_LE(ledger[k].size(), 1u);  // never paid twice
      if (Answered(r)) {
        ASSERT_EQ(r.code, 6000);  // under the daily cap: an answered reward is paid
        ASSERT_EQ(ledger[k].size(), 1u);
        EXPECT_EQ(ledger[k][0], std::stoll(r.records["amount"].get<std::string>()));
      }
    }
    for (const auto& [k, amounts] : ledger) EXPECT_TRUE(f.rewards.count(k)) << "a row nobody asked for";
    // The balance is the ledger's sum; a withdrawal answered is there once, one cut off at most once.
    std::string sum = cluster.Column("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE player_id = " + player)[0];
    EXPECT_EQ(static_cast<std::int64_t>(f.finalInfo.records["coinTotal"].get<double>()), std::stoll(sum));
    int answeredWithdrawals = 0;
    for (const Reply& w : f.withdrawals) answeredWithdrawals += w.code == 6000;
    std::size_t rows = cluster.Column("SELECT id FROM withdrawals WHERE player_id = " + player).size();
    EXPECT_GE(rows, static_cast<std::size_t>(answeredWithdrawals));
    EXPECT_LE(rows, f.withdrawals.size());
    EXPECT_EQ(cluster.Column("SELECT id FROM ledger WHERE kind = 'withdraw' AND player_id = " + player).size(), rows);
  }
  int cutOff = 0, withdrawn = 0;
  for (const Flow& f : flows) {
    cutOff += f.cutOff;
    for (const Reply& w : f.withdrawals) withdrawn += w.code == 6000;
  }
  // Only calls in flight at the killed process are cut off: nginx takes the next process for a
  // connection refused.
  EXPECT_LE(cutOff, PLAYERS * 3);

  // The survivor's metrics say what it served.
  std::vector<int> metricsPorts = cluster.Numbers("METRICS_PORTS");
  ASSERT_EQ(metricsPorts.size(), 2u);
  httplib::Client m("127.0.0.1", metricsPorts[1]);
  auto res = m.Get("/metrics");
  ASSERT_TRUE(res);
  Scrape s = ParseScrape(res->body);
  ASSERT_TRUE(s.ok) << s.why;
  EXPECT_GT(s.Get(R"(drovik_calls_total{path="/account/info",status="200",code="6000"})", 0), 0);
  EXPECT_GE(s.Get("drovik_withdrawals_pending"), withdrawn);
  EXPECT_GE(s.Get("drovik_db_connections_open"), 1);
  EXPECT_GE(s.Get("drovik_db_connections_open"), s.Get("drovik_db_connections_in_use"));
  // Every signed call it served had its nonce written, some of them together.
  const double signedCalls = s.Sum("drovik_calls_total", "status=\"200\"") - s.Sum("drovik_calls_total", "path=\"/login\"");
  EXPECT_GT(s.Get("drovik_nonce_writes_total"), 0);
  EXPECT_LE(s.Get("drovik_nonce_writes_total"), signedCalls);
  // nginx never hands the metrics out to players.
  httplib::Client front("127.0.0.1", port);
  auto hidden = front.Get("/metrics");
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->status, 404);
}

}  // namespace
}  // namespace backend_test
