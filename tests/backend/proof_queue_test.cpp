// Replay proofs through the job queue in PostgreSQL: a game server that only enqueues and
// answers, and verifier processes (drovik-server --verify-worker --db) that take the jobs. A
// verifier killed mid-job, or hung past its lease, leaves its job to another, and every proof is
// answered and proven exactly once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "backend/proof_endpoints.h"
#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"
#include "tests/backend/pg_cluster.h"
#include "tests/backend/prometheus_text.h"
#include "tests/backend/server_process.h"
#include "tests/backend/signed_client.h"
#include "tests/support/spawn.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

std::string ProofText(const std::string& ticket, const std::vector<int>& frames, const std::string& log) {
  nlohmann::json claims = nlohmann::json::array();
  for (int f : frames) claims.push_back({{"f", f}, {"kind", std::string(backend::BIG_MERGE_KIND)}});
  return nlohmann::json{{"drovik_proof", 1}, {"ticket", ticket}, {"claims", claims}}.dump() + "\n" + log;
}

// A verifier process taking jobs from the database.
struct Verifier {
  pid_t pid = -1;
  fs::path err;
  Verifier(const std::string& db, const fs::path& dir, const std::string& name, std::vector<std::string> more = {})
      : err(dir / (name + ".err")) {
    std::vector<std::string> args{DROVIK_SERVER_EXE, "--verify-worker", "--db", db, "--proof-board", "large-pieces"};
    args.insert(args.end(), more.begin(), more.end());
    pid = testing_support::Spawn(args, err.string());
  }
  std::string Log() const {
    std::ifstream in(err);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The first job this verifier took and has no verdict of, or "".
  std::string JobInHand() const {
    std::string log = Log();
    std::smatch m;
    std::regex taken("proof job ([0-9]+): taken");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), taken); it != std::sregex_iterator(); ++it) {
      std::string id = (*it)[1];
      if (log.find("proof job " + id + ": proven") == std::string::npos &&
          log.find("proof job " + id + ": denied") == std::string::npos)
        return id;
    }
    return "";
  }
  void Signal(int sig) {
    if (pid > 0) kill(pid, sig);
  }
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~Verifier() {
    if (pid <= 0) return;
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

// The pids of the running processes whose parent is `parent`.
std::vector<pid_t> Children(pid_t parent) {
  std::vector<pid_t> out;
  DIR* d = opendir("/proc");
  while (dirent* e = d ? readdir(d) : nullptr) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (*end || pid <= 0) continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent && state != 'Z')
      out.push_back(static_cast<pid_t>(pid));
  }
  if (d) closedir(d);
  return out;
}

class ProofQueueTest : public PgDatabaseTest {
 protected:
  ProofQueueTest() : PgDatabaseTest("proofs", "drovik-proof-queue") {}
  void SetUp() override {
    PgDatabaseTest::SetUp();
    if (!Ready()) return;
    server = std::make_unique<ServerProcess>(
        cluster->Address("proofs"), dir, "server",
        std::vector<std::string>{"--verify-replays", "--proof-board", "large-pieces", "--metrics-port", "0",
                                 "--metrics-port-file", (dir / "server.metrics").string()});
    ASSERT_GT(server->port, 0) << server->Errors();
  }
  void TearDown() override {
    server.reset();
    PgDatabaseTest::TearDown();
  }

  // A player with a ticket and the log of a bot game of it that made big merges.
  struct Game {
    std::unique_ptr<SignedClient> client;
    std::string ticket, log;
    std::vector<int> merges;
    Reply answer;
  };
  Game NewGame(const std::string& code) {
    Game g;
    g.client = std::make_unique<SignedClient>(server->port);
    EXPECT_EQ(g.client->Login(code).code, protocol::kCodeSuccess);
    for (int tries = 0; tries < 5 && g.merges.empty(); ++tries) {
      Reply t = g.client->Get(std::string(backend::kTicketPath));
      EXPECT_EQ(t.code, protocol::kCodeSuccess) << t.msg;
      g.ticket = t.records.at("ticket").get<std::string>();
      g.log = backend::RecordBoardGame(t.records.at("seed").get<std::uint64_t>(), "large-pieces", 40, true, &g.merges);
    }
    EXPECT_FALSE(g.merges.empty());
    return g;
  }
  static void Send(Game& g) {
    g.answer = g.client->Post(std::string(backend::kProofPath), {},
                              Forge().Body(ProofText(g.ticket, g.merges, g.log)).ContentType(std::string(backend::PROOF_CONTENT_TYPE)));
  }
  // Every game's proof answered proven with all its merges, each merge recorded once, and each
  // job given one verdict.
  void ExpectEachProvenOnce(const std::vector<Game>& games) {
    std::size_t merges = 0;
    for (const Game& g : games) {
      SCOPED_TRACE(g.ticket);
      ASSERT_EQ(g.answer.code, protocol::kCodeSuccess) << g.answer.msg << "\n" << server->Errors();
      EXPECT_EQ(g.answer.records.at("added").get<int>(), static_cast<int>(g.merges.size()));
      EXPECT_EQ(cluster->Scalar("proofs", "SELECT COUNT(*) FROM proven_merges WHERE ticket_id = '" + g.ticket + "'"),
                std::to_string(g.merges.size()));
      merges += g.merges.size();
    }
    EXPECT_EQ(cluster->Scalar("proofs", "SELECT COUNT(*) FROM proof_jobs"), std::to_string(games.size()));
    EXPECT_EQ(cluster->Scalar("proofs", "SELECT COUNT(*) FROM proof_jobs WHERE verdict = 'proven'"),
              std::to_string(games.size()));
    EXPECT_EQ(cluster->Scalar("proofs", "SELECT COUNT(*) FROM proven_merges"), std::to_string(merges));
  }

  std::unique_ptr<ServerProcess> server;
};

TEST_F(ProofQueueTest, TwoVerifiersOneKilledMidJobEveryProofIsAnsweredOnce) {
  std::vector<Game> games;
  for (int p = 0; p < 4; ++p) games.push_back(NewGame("queue-player-" + std::to_string(p)));
  Verifier a(cluster->Address("proofs"), dir, "a"), b(cluster->Address("proofs"), dir, "b");
  std::vector<std::thread> senders;
  for (Game& g : games) senders.emplace_back([&g] { Send(g); });
  // The first verifier seen holding a job is killed with it.
  Verifier* killed = nullptr;
  std::string held;
  for (int i = 0; i < 30000 && !killed; ++i) {
    for (Verifier* v : {&a, &b}) {
      held = v->JobInHand();
      if (!held.empty()) {
        v->Kill();
        killed = v;
        break;
      }
    }
    if (!killed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(killed) << "no verifier took a job\n" << a.Log() << b.Log();
  for (auto& t : senders) t.join();

  ExpectEachProvenOnce(games);
  Verifier& other = killed == &a ? b : a;
  EXPECT_NE(other.Log().find("proof job " + held + ": proven"), std::string::npos)
      << "the job in hand of the killed verifier was proven by the other\n" << other.Log();
  // The game server re-played nothing itself: no verifier process of its own.
  EXPECT_TRUE(Children(server->pid).empty());
  // Its metrics: every proof answered proven, with the verifiers' time, and nothing queued.
  int metricsPort = 0;
  std::ifstream(dir / "server.metrics") >> metricsPort;
  httplib::Client m("127.0.0.1", metricsPort);
  auto res = m.Get("/metrics");
  ASSERT_TRUE(res);
  Scrape scrape = ParseScrape(res->body);
  ASSERT_TRUE(scrape.ok) << scrape.why;
  EXPECT_EQ(scrape.Get(R"(drovik_proofs_total{verdict="proven"})"), 4);
  EXPECT_EQ(scrape.Get("drovik_proof_seconds_count"), 4);
  EXPECT_GT(scrape.Get("drovik_proof_cpu_seconds_total"), 0);
  EXPECT_EQ(scrape.Get("drovik_proofs_in_flight"), 0);
  EXPECT_EQ(scrape.Get("drovik_proof_jobs_queued"), 0);
}

TEST_F(ProofQueueTest, AVerifierHungPastItsLeaseLosesTheJobAndItsVerdictIsNotWritten) {
  std::vector<Game> games;
  games.push_back(NewGame("lease-player"));
  Verifier hung(cluster->Address("proofs"), dir, "hung", {"--verify-lease", "1"});
  std::thread sender([&] { Send(games[0]); });
  std::string held;
  for (int i = 0; i < 30000 && held.empty(); ++i) {
    held = hung.JobInHand();
    if (held.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(held.empty()) << hung.Log();
  hung.Signal(SIGSTOP);
  // Another verifier takes the job once the hung one's lease has run out.
  Verifier next(cluster->Address("proofs"), dir, "next");
  sender.join();
  ExpectEachProvenOnce(games);
  EXPECT_NE(next.Log().find("proof job " + held + ": proven"), std::string::npos) << next.Log();
  // The hung verifier, going on, finds its session ended and writes nothing.
  hung.Signal(SIGCONT);
  for (int i = 0; i < 10000 && hung.Log().find("proof job " + held + ": verdict not written") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_NE(hung.Log().find("proof job " + held + ": verdict not written"), std::string::npos) << hung.Log();
  ExpectEachProvenOnce(games);
}

}  // namespace
}  // namespace backend_test
