// drovik-server: the reference game server. See docs/backend.md.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "backend/ad_confirmation.h"
#include "backend/ad_network.h"
#include "backend/game_server.h"
#include "backend/metrics.h"
#include "backend/operator_console.h"
#include "backend/sqlite_operator_storage.h"
#include "backend/pg_storage.h"
#include "backend/proof_queue.h"
#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"
#include "sim/economy/rules.h"
#include "backend/sqlite_storage.h"
#include "sim/board/board_model.h"
#include "protocol/clock.h"

namespace {

// The first argument picks a mode: verifier worker, token maker, key maker, simulated ad network
// or, failing those, the game server. For the server, main reads the options into one `config`,
// then builds the rules, storage, operator console, proof checker, metrics and ad key, hanging
// pointers and callbacks to them on `config`. GameServer comes last, so what it was given outlives
// it. Both servers end alike: SIGINT and SIGTERM are blocked in every thread but taken by one
// waiting thread, which calls Stop() and makes the blocking Run() return. Exit codes are 0 for
// success, 1 for a failure and 2 for a bad command line.
const char* const USAGE =
    "usage: drovik-server --port N --db FILE|postgresql://... [--res DIR] [--rules FILE] [--host ADDRESS]\n"
    "                     [--port-file FILE] [--identity FILE] [--quiet]\n"
    "                     [--operator-token-file FILE] [--db-connections N]\n"
    "                     [--verify-replays [--verify-workers N] [--verify-budget S] [--verify-queue N]]\n"
    "  --port N          port to listen on; 0 picks a free one\n"
    "  --db FILE         SQLite database; created with its schema when empty\n"
    "  --db postgresql://USER@HOST:PORT/NAME\n"
    "                    PostgreSQL database, shareable by several server processes\n"
    "  --db-connections N  PostgreSQL connections this process keeps at most, 1 to 1000\n"
    "                    (default 16); calls beyond them wait for a free one\n"
    "  --res DIR         serve the files under DIR read-only at /res/\n"
    "  --rules FILE      economy rules (JSON); built-in defaults without it\n"
    "  --host ADDRESS    address to listen on (default 127.0.0.1)\n"
    "  --port-file FILE  write the port listened on to FILE once listening\n"
    "  --identity FILE   serve the identity check with the sign key and package of\n"
    "                    this settings file (the game's config/drovik.json)\n"
    "  --quiet           no line per request\n"
    "  --connections-per-address N  connections one client address may hold open\n"
    "                    (default 64); 0: no limit, for a front such as nginx that limits them\n"
    "  --operator-token-file FILE\n"
    "                    serve the operator console at /admin behind the token in FILE\n"
    "                    (at least 32 random characters)\n"
    "  --make-operator-token FILE\n"
    "                    write a new random operator token to FILE (owner-only; never\n"
    "                    over an existing file) and exit\n"
    "  --verify-replays  pay pass rewards only against big merges proven by a replay\n"
    "                    of the board game (POST /replay/proof; docs/proof.md); off by default\n"
    "  --verify-workers N  verifier processes of a server on SQLite (default 2); with PostgreSQL\n"
    "                    proofs wait in the database for --verify-worker processes (below)\n"
    "  --verify-budget S   seconds one proof may take for each half hour of play its log\n"
    "                    covers, S at least (default 30)\n"
    "  --verify-queue N  proofs that may wait for a free verifier (default 4); one more is\n"
    "                    refused at once (7108)\n"
    "  --proofs-in-flight N  proofs of one player checked at once (default 1); one more is\n"
    "                    refused at once (7107)\n"
    "  --assets DIR      the game's packed assets for the verifier (default: the built-in folder)\n"
    "  --proof-board NAME  the board proofs are re-played on: large-pieces (tests only)\n"
    "  --metrics-port N  serve /metrics (Prometheus text) on this port of its own; 0 picks\n"
    "                    a free one (docs/operations.md)\n"
    "  --metrics-host ADDRESS  address of /metrics (default 127.0.0.1)\n"
    "  --metrics-port-file FILE  write the metrics port to FILE once listening\n"
    "  --ad-network-key FILE  pay a reward a video earns only against the ad network's\n"
    "                    confirmation, signed with the Ed25519 key whose public half is in FILE (PEM)\n"
    "  --test-clock-file FILE  tests only: the economy's clock runs the number of seconds in FILE\n"
    "                    ahead (read at every call; days, payouts); signatures keep the real clock\n"
    "\n"
    "drovik-server --ad-network --port N --ad-key FILE --ad-callback http://HOST:PORT\n"
    "                     [--ad-video-seconds S] [--host ADDRESS] [--port-file FILE] [--quiet]\n"
    "  a simulated ad network: plays rewarded videos and confirms each watched one to the\n"
    "  game server at --ad-callback, signed with the private key in FILE (PEM)\n"
    "drovik-server --ad-keygen PRIVATE PUBLIC\n"
    "  makes an Ed25519 key pair for the ad network (PEM files)\n"
    "drovik-server --verify-worker --db postgresql://... [--verify-budget S] [--verify-lease S]\n"
    "                     [--assets DIR] [--proof-board NAME] [--quiet]\n"
    "  a verifier of the proofs queued in that database by servers with --verify-replays; run any\n"
    "  number, on any machine that reaches the database. --verify-lease S: a job held that long\n"
    "  without a verdict goes to another verifier (default 300)\n";

// Held for one whole line by Log, which is also handed out as a callback and so may be called from
// several threads.
std::mutex g_logMutex;

// Adds the prefix and the newline itself, so callers pass bare text. It prints whatever --quiet
// says: quiet only keeps `config.log` unset, and direct calls such as the listening line still
// appear.
void Log(const std::string& line) {
  std::lock_guard lock(g_logMutex);
  std::fprintf(stderr, "drovik-server: %s\n", line.c_str());
}

// A value from the command line as a message may show it: short, no control characters.
std::string Shown(const std::string& value) {
  std::string out;
  // The loop variable is unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count
  // as control characters. "80" followed by a newline shows as '80?'; a value of 41 bytes shows
  // its first 40 and then three dots inside the quotes.
  for (unsigned char c : value.substr(0, 40)) out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  return "'" + out + (value.size() > 40 ? "...'" : "'");
}

// Returns 2 so that a caller can write `return Usage(...)` and leave with the bad-command-line
// code in one step.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "drovik-server: %s\n%s", problem.c_str(), USAGE);
  return 2;
}

}  // namespace

// drovik-server --ad-keygen PRIVATE PUBLIC
int AdKeygen(int argc, char** argv) {
  // Four counts the program name, the mode flag and the two paths.
  if (argc != 4) return Usage("--ad-keygen needs the private and the public key file");
  auto key = backend::AdKey::Generate();
  std::string error;
  // The tests run left to right and stop at the first failure, so the public half is written only
  // after the private one. When that second write fails, the private file is already there.
  if (!key || !key->WritePrivate(argv[2], &error) || !key->WritePublic(argv[3], &error)) {
    // Generate() reports failure by an empty result alone, without touching `error`, so that case
    // needs a text of its own.
    Log(key ? error : "cannot make a key");
    return 1;
  }
  return 0;
}

// drovik-server --ad-network ...: the simulated ad network, until SIGINT or SIGTERM.
int AdNetworkMain(int argc, char** argv) {
  backend::AdNetworkConfig config;
  std::string keyFile, portFile;
  bool havePort = false, quiet = false;
  // Starts at 2 because argv[1] is --ad-network itself.
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i], v;
    // Takes the next argument as the option's value and moves `i` past it, so the loop does not
    // read it as an option. An empty argument counts as missing here, which is why the file and
    // address options below need no emptiness test of their own.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return !out->empty();
    };
    char* end = nullptr;
    if (a == "--port") {
      // `end` stays null when no value was taken, so the check below tests it before reading
      // through it. "80x" leaves `end` at the x and is refused; "70000" parses whole but fails the
      // range.
      long p = value(&v) ? std::strtol(v.c_str(), &end, 10) : -1;
      if (v.empty() || !end || *end || p < 0 || p > 65535)
        return Usage("--port needs a number from 0 to 65535, got " + Shown(v));
      config.port = static_cast<int>(p);
      havePort = true;
    } else if (a == "--ad-key") {
      if (!value(&keyFile)) return Usage("--ad-key needs a file");
    } else if (a == "--ad-callback") {
      if (!value(&config.callbackBase) || config.callbackBase.rfind("http://", 0) != 0)
        return Usage("--ad-callback needs the game server's address, http://HOST:PORT");
    } else if (a == "--ad-video-seconds") {
      long s = value(&v) ? std::strtol(v.c_str(), &end, 10) : -1;
      if (v.empty() || !end || *end || s < 0 || s > 600) return Usage("--ad-video-seconds needs a number from 0 to 600");
      config.videoSeconds = static_cast<int>(s);
    } else if (a == "--host") {
      if (!value(&config.host)) return Usage("--host needs an address");
    } else if (a == "--port-file") {
      if (!value(&portFile)) return Usage("--port-file needs a file");
    } else if (a == "--quiet") {
      quiet = true;
    } else {
      return Usage("unknown option " + a + " for --ad-network");
    }
  }
  // The port needs its own flag because 0 is a valid choice (any free port) and cannot stand for
  // "not given".
  if (!havePort || keyFile.empty() || config.callbackBase.empty())
    return Usage("--ad-network needs --port, --ad-key and --ad-callback");
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before any thread is started: new threads inherit this mask, and sigwait below needs
  // the signals blocked. A signal to an unblocked thread would end the process without Stop().
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::string error;
  auto key = backend::AdKey::LoadPrivate(keyFile, &error);
  if (!key) {
    Log(error);
    return 1;
  }
  if (!quiet) config.log = Log;
  backend::AdNetwork network(*key, config);
  // Binding comes before the port file and the log line because with --port 0 the real number is
  // known only afterwards.
  if (!network.Bind(&error)) {
    Log(error);
    return 1;
  }
  if (!portFile.empty()) {
    std::string tmp = portFile + ".tmp";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename. A script polling for the port file therefore finds either no new
    // file or a complete one, not a half-written number.
    std::ofstream(tmp) << network.Port() << "\n";
    std::rename(tmp.c_str(), portFile.c_str());
  }
  Log("ad network listening on http://" + config.host + ":" + std::to_string(network.Port()) +
      ", confirming videos to " + config.callbackBase);
  // Stop() is called from an ordinary thread rather than a signal handler, so it is not bound to
  // the few calls a handler may make.
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    network.Stop();
  });
  // Blocks until Stop() or until serving ends by itself. In the second case the waiter is still in
  // sigwait, and the SIGTERM sent next releases it; in the first that signal just stays pending.
  // It does not kill the process, since the threads have it blocked.
  bool served = network.Run();
  ::kill(::getpid(), SIGTERM);
  // The waiter uses `network` and `stopSignals` by reference, so it has to finish before they go
  // out of scope; destroying a thread that was not joined would also terminate the process.
  waiter.join();
  return served ? 0 : 1;
}

// Mode flags count only as the first argument. Further along the line, the option loop reports
// them as unknown options.
int main(int argc, char** argv) {
  // A verifier process started by the server itself (backend/replay_proof.h).
  // A verifier taking proofs from the database's queue, on any machine (backend/proof_queue.h).
  // (The server's own verifier children get a descriptor number first.)
  if (argc >= 3 && std::string(argv[1]) == "--verify-worker" && std::string(argv[2]).rfind("--", 0) == 0)
    return backend::RunProofQueueWorkerMain(argc, argv);
  // The broader test has to come second: "--verify-worker --db ..." was caught above, while
  // "--verify-worker 5" or the bare flag falls through to here.
  if (argc >= 2 && std::string(argv[1]) == "--verify-worker") return backend::RunVerifyWorker(argc, argv);
  // A peer that closes its connection while this process writes to it (the game server's
  // callback for the ad network, a client gone mid-reply) must cost one failed write, not the
  // process: cpp-httplib's own sends do not ask for MSG_NOSIGNAL.
  ::signal(SIGPIPE, SIG_IGN);
  if (argc >= 2 && std::string(argv[1]) == "--make-operator-token") {
    if (argc != 3) return Usage("--make-operator-token needs a file and nothing else");
    std::string error;
    if (!backend::MakeOperatorToken(argv[2], &error)) {
      Log(error);
      return 1;
    }
    // Goes to stdout and names only the file; the token itself is not printed.
    std::printf("operator token written to %s\n", argv[2]);
    return 0;
  }
  if (argc >= 2 && std::string(argv[1]) == "--ad-keygen") return AdKeygen(argc, argv);
  // Placed after SIGPIPE is ignored, so the ad network runs with that setting too.
  if (argc >= 2 && std::string(argv[1]) == "--ad-network") return AdNetworkMain(argc, argv);
  backend::ServerConfig config;
  bool verifyReplays = false;
  backend::ProofWorkerOptions proofOptions;
  std::string assetsDir, proofBoard;
  std::string db, rulesFile, portFile, identityFile, tokenFile, adKeyFile;
  bool havePort = false, quiet = false;
  int dbConnections = 16;
  // -1 means no metrics server at all; 0 cannot mean that, because it asks for any free port.
  int metricsPort = -1;
  std::string metricsHost = "127.0.0.1", metricsPortFile;
  int verifyQueue = 4;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Unlike its namesake in AdNetworkMain, this one accepts an empty argument, so each caller has
    // to test for emptiness itself. Callers rely on `i` moving only on success.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      // Asked-for help goes to stdout with code 0, whereas Usage prints the same text to stderr
      // with code 2. Options are read in order, so a bad one before --help is still reported
      // first.
      std::fputs(USAGE, stdout);
      return 0;
    } else if (a == "--port") {
      if (!value(&v)) return Usage("--port needs a number");
      char* end = nullptr;
      long p = std::strtol(v.c_str(), &end, 10);
      // The emptiness test is needed because strtol turns "" into 0 with `end` at the terminator,
      // which would pass as port 0.
      if (v.empty() || *end || p < 0 || p > 65535)
        return Usage("--port needs a number from 0 to 65535, got " + Shown(v));
      config.port = static_cast<int>(p);
      havePort = true;
    } else if (a == "--db") {
      if (!value(&db) || db.empty()) return Usage("--db needs a file");
    } else if (a == "--res") {
      if (!value(&config.resourceDir) || config.resourceDir.empty()) return Usage("--res needs a folder");
    } else if (a == "--rules") {
      if (!value(&rulesFile) || rulesFile.empty()) return Usage("--rules needs a file");
    } else if (a == "--host") {
      if (!value(&config.host) || config.host.empty()) return Usage("--host needs an address");
    } else if (a == "--port-file") {
      if (!value(&portFile) || portFile.empty()) return Usage("--port-file needs a file");
    } else if (a == "--identity") {
      if (!value(&identityFile) || identityFile.empty()) return Usage("--identity needs a file");
    } else if (a == "--operator-token-file") {
      if (!value(&tokenFile) || tokenFile.empty()) return Usage("--operator-token-file needs a file");
    } else if (a == "--db-connections") {
      if (!value(&v)) return Usage("--db-connections needs a number");
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 1 || n > 1000) return Usage("--db-connections needs a number from 1 to 1000");
      dbConnections = static_cast<int>(n);
    } else if (a == "--metrics-port") {
      char* end = nullptr;
      // The fallback -1 lies outside the accepted range, so a missing value is refused just as a
      // bad number is. The other numeric options below use the same pattern, with 0 as the
      // fallback where the range starts above 0.
      long p = value(&v) ? std::strtol(v.c_str(), &end, 10) : -1;
      if (v.empty() || !end || *end || p < 0 || p > 65535) return Usage("--metrics-port needs a number from 0 to 65535");
      metricsPort = static_cast<int>(p);
    } else if (a == "--metrics-host") {
      if (!value(&metricsHost) || metricsHost.empty()) return Usage("--metrics-host needs an address");
    } else if (a == "--metrics-port-file") {
      if (!value(&metricsPortFile) || metricsPortFile.empty()) return Usage("--metrics-port-file needs a file");
    } else if (a == "--connections-per-address") {
      char* end = nullptr;
      long n = value(&v) ? std::strtol(v.c_str(), &end, 10) : -1;
      if (v.empty() || !end || *end || n < 0 || n > 100000) return Usage("--connections-per-address needs a number from 0 to 100000");
      config.gate.maxConnectionsPerAddress = static_cast<int>(n);
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--test-clock-file") {
      std::string clockFile;
      if (!value(&clockFile) || clockFile.empty()) return Usage("--test-clock-file needs a file");
      // Read at every call, so a test script moves the economy's days while the server runs.
      config.economyClockShift = [clockFile]() -> backend::UnixSeconds {
        // The file name is captured by copy because `clockFile` is gone once this option is
        // parsed, while the callback lives on in `config`. A file that is missing, empty or does
        // not start with a number gives a shift of 0.
        std::ifstream in(clockFile);
        long long shift = 0;
        return (in >> shift) ? shift : 0;
      };
    } else if (a == "--verify-replays") {
      verifyReplays = true;
    } else if (a == "--verify-workers") {
      char* end = nullptr;
      long n = value(&v) ? std::strtol(v.c_str(), &end, 10) : 0;
      if (v.empty() || !end || *end || n < 1 || n > 64) return Usage("--verify-workers needs a number from 1 to 64");
      proofOptions.workers = static_cast<int>(n);
    } else if (a == "--verify-budget") {
      char* end = nullptr;
      double b = value(&v) ? std::strtod(v.c_str(), &end) : 0;
      // Written as a negated range so that "nan", which strtod accepts, is refused: each
      // comparison with NaN is false, and the negation makes that an error. "b < 0.01 || b > 3600"
      // would let it through.
      if (v.empty() || !end || *end || !(b >= 0.01 && b <= 3600)) return Usage("--verify-budget needs seconds from 0.01 to 3600");
      proofOptions.budgetSeconds = b;
    } else if (a == "--verify-queue") {
      char* end = nullptr;
      long n = value(&v) ? std::strtol(v.c_str(), &end, 10) : -1;
      // 0 is allowed and leaves no waiting places: the limit on proofs is then just the number of
      // workers.
      if (v.empty() || !end || *end || n < 0 || n > 10000) return Usage("--verify-queue needs a number from 0 to 10000");
      verifyQueue = static_cast<int>(n);
    } else if (a == "--proofs-in-flight") {
      char* end = nullptr;
      long n = value(&v) ? std::strtol(v.c_str(), &end, 10) : 0;
      if (v.empty() || !end || *end || n < 1 || n > 64) return Usage("--proofs-in-flight needs a number from 1 to 64");
      config.proofLimits.perPlayer = static_cast<int>(n);
    } else if (a == "--ad-network-key") {
      if (!value(&adKeyFile) || adKeyFile.empty()) return Usage("--ad-network-key needs a file");
    } else if (a == "--assets") {
      if (!value(&assetsDir) || assetsDir.empty()) return Usage("--assets needs a folder");
    } else if (a == "--proof-board") {
      // The board name is checked here so that a misspelt one stops the start rather than
      // surfacing at the first proof.
      if (!value(&proofBoard) || proofBoard.empty() || !backend::IsProofBoard(proofBoard))
        return Usage("--proof-board needs a board name (large-pieces)");
    } else {
      return Usage("unknown option " + a);
    }
  }
  if (!havePort) return Usage("--port is required");
  if (db.empty()) return Usage("--db is required");

  // Signals go to one waiting thread, which stops the server; every other thread (started from
  // here on, the storage's own included) blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // From here until the waiter thread below calls sigwait, a Ctrl-C during startup is not lost: it
  // stays pending and stops the server as soon as the waiter picks it up.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  backend::EconomyRules rules;
  std::string error;
  // Without --rules the loader is not called and `rules` keeps its default values. A file that
  // fails to load ends the start; there is no falling back to the defaults.
  if (!rulesFile.empty() && !backend::LoadRules(rulesFile, &rules, &error)) {
    Log("rules: " + error);
    return 1;
  }
  // The built-in values are for development and tests: they tie no credit to play.
  if (rulesFile.empty() && !quiet)
    Log("rules: the built-in development values (credits not tied to passes, task stages not checked); "
        "a deployment gives --rules backend/rules.json");
  if (!identityFile.empty() && !backend::LoadIdentityConfig(identityFile, &config.identity, &error)) {
    Log("identity: " + error);
    return 1;
  }
  std::unique_ptr<backend::Storage> storage;
  // The form of the address alone picks the storage. The connection limit goes only to PostgreSQL.
  if (backend::IsPostgresAddress(db)) {
    storage = backend::PgStorage::Open(db, &error, dbConnections);
  } else {
    storage = backend::SqliteStorage::Open(db, &error);
  }
  if (!storage) {
    Log(error);
    return 1;
  }
  // Left unset under --quiet. Components that are given Log directly, such as the operator console
  // and the proof checkers, log all the same.
  if (!quiet) config.log = Log;

  // The operator console, only with a token; on the same database as the game.
  std::unique_ptr<backend::OperatorStorage> ownOperatorStore;
  // Does not own what it points to: either the game's storage itself or the separate store held by
  // `ownOperatorStore`, which is declared outside the block so that it lives as long as the routes
  // that use it.
  backend::OperatorStorage* operatorStore = nullptr;
  std::string operatorToken;
  if (!tokenFile.empty()) {
    if (!backend::LoadOperatorToken(tokenFile, &operatorToken, &error)) {
      Log(error);
      return 1;
    }
    // A storage that also implements the operator interface is used for both jobs; only when the
    // cast gives null is a second store opened on the same database.
    operatorStore = dynamic_cast<backend::OperatorStorage*>(storage.get());
    if (!operatorStore) {
      ownOperatorStore = backend::SqliteOperatorStorage::Open(db, &error);
      if (!ownOperatorStore) {
        Log(error);
        return 1;
      }
      operatorStore = ownOperatorStore.get();
    }
    // Captures main's locals by reference. That holds because `operatorStore`, `rules` and
    // `operatorToken` are declared before `server` and so outlive it; moving them into an inner
    // block would leave the routes with dangling references.
    config.extraRoutes = [&](httplib::Server& http) {
      backend::MountOperatorConsole(http, *operatorStore, rules, operatorToken, nullptr, Log);
    };
  }

  // Replay proofs: with PostgreSQL, a job queue in the database for verifier processes started
  // apart (--verify-worker --db); with SQLite, verifier processes of this server's own, started
  // on the first proof.
  std::unique_ptr<backend::ProofWorkerPool> proofs;
  // At most one of `proofs` and `proofQueue` is set. `config.proofs` is a plain pointer to
  // whichever exists, and stays as it was when replays are not verified.
  std::unique_ptr<backend::ProofQueue> proofQueue;
  if (verifyReplays && backend::IsPostgresAddress(db)) {
    backend::ProofQueueOptions q;
    q.address = db;
    q.log = Log;
    // The proofs this process holds a request thread for while they wait for a verdict.
    config.proofLimits.total = proofOptions.workers + verifyQueue;
    proofQueue = std::make_unique<backend::ProofQueue>(q);
    config.proofs = proofQueue.get();
    Log("replay proofs on: pass rewards need a proven big merge (proofs queued in the database for "
        "drovik-server --verify-worker --db processes)");
  } else if (verifyReplays) {
    // Appends the flag and its value as two separate arguments. This has to be done before the
    // pool is built from `proofOptions` below.
    if (!assetsDir.empty()) proofOptions.args.insert(proofOptions.args.end(), {"--assets", assetsDir});
    if (!proofBoard.empty()) proofOptions.args.insert(proofOptions.args.end(), {"--proof-board", proofBoard});
    proofOptions.log = Log;
    // Running and waiting proofs together: with --verify-workers 3 and the default queue of 4, the
    // limit is 7.
    config.proofLimits.total = proofOptions.workers + verifyQueue;
    proofs = std::make_unique<backend::ProofWorkerPool>(proofOptions);
    config.proofs = proofs.get();
    Log("replay proofs on: pass rewards need a proven big merge (" + std::to_string(proofOptions.workers) +
        " verifier processes; logs of board version " + std::to_string(Quorbex::BOARD_VERSION) + " accepted)");
  }

  // The operator's metrics, on their own address.
  std::unique_ptr<backend::Metrics> metrics;
  // Declared after `metrics` because the wrapper and the metrics server both take a reference to
  // it; locals are destroyed in reverse order, so they go first.
  std::unique_ptr<backend::MeteredProofChecker> meteredProofs;
  std::unique_ptr<backend::MetricsServer> metricsServer;
  if (metricsPort >= 0) {
    metrics = std::make_unique<backend::Metrics>();
    // Only PostgreSQL storage has these two figures. With SQLite the cast gives null and both
    // callbacks stay unset.
    if (auto* pg = dynamic_cast<backend::PgStorage*>(storage.get())) {
      metrics->pool = [pg] { return pg->PoolUse(); };
      metrics->nonceWrites = [pg] { return pg->NonceWrites(); };
    }
    // The figures come through a reader of their own, opened from the same address, not through
    // the game's storage. The day is worked out by the rules at each call of the lambda, so it
    // moves on while the server runs.
    metrics->database = backend::CachedFigures(std::shared_ptr<backend::FiguresReader>(backend::FiguresReader::Open(db)),
                                               [&rules] { return rules.Day(protocol::UnixSecondsNow()); });
    // Has to be set before `server` is built from `config` below.
    config.observe = [m = metrics.get()](std::string_view path, int status, int code, double seconds) {
      m->ObserveCall(path, status, code, seconds);
    };
    if (proofQueue) {
      metrics->proofsWaiting = [q = proofQueue.get()] { return q->Waiting(); };
      // Queued proofs are judged in other processes, so the queue itself reports each one's time,
      // CPU use and outcome.
      proofQueue->SetObserver([m = metrics.get()](double seconds, double cpu, bool proven) {
        m->ObserveProof(seconds, cpu, proven);
      });
    } else if (config.proofs) {
      // The local pool is measured by wrapping it: the wrapper takes the present checker by
      // reference, then takes its place in `config.proofs`. Reversing the two steps would make it
      // wrap itself or nothing.
      meteredProofs = std::make_unique<backend::MeteredProofChecker>(*config.proofs, *metrics);
      config.proofs = meteredProofs.get();
    }
    metricsServer = std::make_unique<backend::MetricsServer>(*metrics);
    // A metrics port that cannot be bound ends the whole start, before the game port is opened.
    if (!metricsServer->Bind(metricsHost, metricsPort, &error)) {
      Log(error);
      return 1;
    }
    if (!metricsPortFile.empty()) {
      // Written beside the target and renamed over it, as for the game port, so a reader does not
      // see a partial number.
      std::string tmp = metricsPortFile + ".tmp";
      std::ofstream(tmp) << metricsServer->Port() << "\n";
      std::rename(tmp.c_str(), metricsPortFile.c_str());
    }
    metricsServer->Start();
    Log("metrics at http://" + metricsHost + ":" + std::to_string(metricsServer->Port()) + backend::METRICS_PATH);
  }

  std::unique_ptr<backend::AdKey> adKey;
  if (!adKeyFile.empty()) {
    adKey = backend::AdKey::LoadPublic(adKeyFile, &error);
    if (!adKey) {
      Log("ad network: " + error);
      return 1;
    }
    // `config` gets a plain pointer, so `adKey` is declared at this level, ahead of `server`, and
    // not inside the block.
    config.adNetworkKey = adKey.get();
    Log("rewarded videos on: a reward a video earns needs the ad network's confirmation");
  }

  // Whatever `config` should carry must be in it by now. As the last of the long-lived objects to
  // be built, the server is the first to be destroyed, while the storage, rules, proof checker and
  // keys still exist.
  backend::GameServer server(*storage, rules, config);
  // The port file and the listening line follow only after a successful bind, so a script that
  // waits for the file does not start against a server that failed to get its port.
  if (!server.Bind(&error)) {
    Log(error);
    return 1;
  }
  if (!portFile.empty()) {
    std::string tmp = portFile + ".tmp";
    std::ofstream(tmp) << server.Port() << "\n";
    std::rename(tmp.c_str(), portFile.c_str());
  }
  Log("listening on http://" + config.host + ":" + std::to_string(server.Port()) +
      (config.resourceDir.empty() ? "" : ", resources at /res/"));

  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    // `sig` starts at 0, so a sigwait that failed without delivering a signal does not pass for a
    // request to stop.
    if (sig == SIGINT || sig == SIGTERM) server.Stop();
  });
  bool served = server.Run();
  ::kill(::getpid(), SIGTERM);  // wakes the waiter when serving ended for another reason
  // Joined before `server` and `stopSignals`, which the waiter uses by reference, leave scope.
  waiter.join();
  // Stopped only after the game server has finished, so metrics can still be read while it winds
  // down.
  if (metricsServer) metricsServer->Stop();
  Log("stopped");
  return served ? 0 : 1;
}
