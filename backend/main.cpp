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

#include "backend/game_server.h"
#include "backend/operator_console.h"
#include "backend/sqlite_operator_storage.h"
#include "backend/pg_storage.h"
#include "backend/rules.h"
#include "backend/sqlite_storage.h"

namespace {

const char* const USAGE =
    "usage: drovik-server --port N --db FILE|postgresql://... [--res DIR] [--rules FILE] [--host ADDRESS]\n"
    "                     [--port-file FILE] [--identity FILE] [--quiet]\n"
    "                     [--operator-token-file FILE] [--db-connections N]\n"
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
    "  --operator-token-file FILE\n"
    "                    serve the operator console at /admin behind the token in FILE\n";

std::mutex g_logMutex;

void Log(const std::string& line) {
  std::lock_guard lock(g_logMutex);
  std::fprintf(stderr, "drovik-server: %s\n", line.c_str());
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "drovik-server: %s\n%s", problem.c_str(), USAGE);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  backend::ServerConfig config;
  std::string db, rulesFile, portFile, identityFile, tokenFile;
  bool havePort = false, quiet = false;
  int dbConnections = 16;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (a == "--port") {
      if (!value(&v)) return Usage("--port needs a number");
      char* end = nullptr;
      long p = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || p < 0 || p > 65535) return Usage("--port needs a number from 0 to 65535");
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
    } else if (a == "--quiet") {
      quiet = true;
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
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  backend::EconomyRules rules;
  std::string error;
  if (!rulesFile.empty() && !backend::LoadRules(rulesFile, &rules, &error)) {
    Log("rules: " + error);
    return 1;
  }
  if (!identityFile.empty() && !backend::LoadIdentityConfig(identityFile, &config.identity, &error)) {
    Log("identity: " + error);
    return 1;
  }
  std::unique_ptr<backend::Storage> storage;
  if (backend::IsPostgresAddress(db)) {
    storage = backend::PgStorage::Open(db, &error, dbConnections);
  } else {
    storage = backend::SqliteStorage::Open(db, &error);
  }
  if (!storage) {
    Log(error);
    return 1;
  }
  if (!quiet) config.log = Log;

  // The operator console, only with a token; on the same database as the game.
  std::unique_ptr<backend::OperatorStorage> ownOperatorStore;
  backend::OperatorStorage* operatorStore = nullptr;
  std::string operatorToken;
  if (!tokenFile.empty()) {
    if (!backend::LoadOperatorToken(tokenFile, &operatorToken, &error)) {
      Log(error);
      return 1;
    }
    operatorStore = dynamic_cast<backend::OperatorStorage*>(storage.get());
    if (!operatorStore) {
      ownOperatorStore = backend::SqliteOperatorStorage::Open(db, &error);
      if (!ownOperatorStore) {
        Log(error);
        return 1;
      }
      operatorStore = ownOperatorStore.get();
    }
    config.extraRoutes = [&](httplib::Server& http) {
      backend::MountOperatorConsole(http, *operatorStore, rules, operatorToken, nullptr);
    };
  }

  backend::GameServer server(*storage, rules, config);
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
    if (sig == SIGINT || sig == SIGTERM) server.Stop();
  });
  bool served = server.Run();
  ::kill(::getpid(), SIGTERM);  // wakes the waiter when serving ended for another reason
  waiter.join();
  Log("stopped");
  return served ? 0 : 1;
}
