// drovik-server as a program: options, first start on an empty database, clean stop on
// SIGTERM and SIGINT.
#include "tests/backend/backend_fixture.h"
#include "tests/support/spawn.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>


namespace backend_test {
namespace {

namespace fs = std::filesystem;

// Runs the real drovik-server executable as a child process and checks what can be seen from
// outside: exit status, error text, port file and the database left behind. A Program starts its
// child on construction, Wait collects the exit status, and the destructor kills a child nobody
// waited for. A test that needs the server listening calls WaitForPort before it connects.
struct Program {
  pid_t pid = -1;
  fs::path err;

  Program(std::vector<std::string> args, const fs::path& errFile) : err(errFile) {
    args.insert(args.begin(), DROVIK_SERVER_EXE);
    pid = testing_support::Spawn(std::move(args), err.string());
  }
  // The exit status, or -1 for a program that did not exit normally.
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    // Marks the child as collected, so the destructor does not signal a process id the system may
    // have given to another process.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Errors() const {
    std::ifstream in(err);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Waits for the server to write its port (it does so once listening).
int WaitForPort(const fs::path& file, Program& p) {
  // At most 1000 rounds with pauses of 10 ms, so a silent server is given up after about ten
  // seconds.
  for (int i = 0; i < 1000; ++i) {
    std::ifstream in(file);
    int port = 0;
    // A missing or still empty file fails this read and leads to another round.
    if (in >> port && port > 0) return port;
    // With WNOHANG the result is 0 while the child runs; anything else means no port will come, so
    // waiting ends at once.
    if (waitpid(p.pid, nullptr, WNOHANG) != 0) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

TEST_F(BackendTest, OptionsAreCheckedBeforeAnythingStarts) {
  const std::string db = (dir / "cli.sqlite").string();
  struct Case {
    std::vector<std::string> args;
    int exit;
    // The empty default is found in any text, so cases without a message pass that check.
    const char* says = "";  // a part of the first error line
  } cases[] = {
      {{"--help"}, 0},
      {{"--bogus"}, 2},
      {{"--port"}, 2},
      {{"--port", "http", "--db", db}, 2, "--port needs a number from 0 to 65535, got 'http'"},
      {{"--port", "abc"}, 2, "got 'abc'"},
      {{"--port", "70000", "--db", db}, 2, "got '70000'"},
      {{"--db", db}, 2},
      {{"--port", "0"}, 2},
      {{"--port", "0", "--db", (dir / "no" / "such" / "dir.sqlite").string()}, 1},
      {{"--port", "0", "--db", db, "--res", (dir / "missing").string()}, 1},
      {{"--port", "0", "--db", db, "--rules", (dir / "missing.json").string()}, 1},
      {{"--port", "0", "--db", db, "--db-connections", "0"}, 2},
      {{"--port", "0", "--db", db, "--db-connections", "8x"}, 2},
      {{"--port", "0", "--db", db, "--db-connections"}, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args.front());
    Program p(k.args, dir / "err.txt");
    EXPECT_EQ(p.Wait(), k.exit) << p.Errors();
    // Status 2 goes with a missing, unknown or malformed option; the cases with status 1 have
    // well-formed options that name a path that does not exist.
    if (k.exit == 2) {
      EXPECT_NE(p.Errors().find("usage:"), std::string::npos);
      // The usage line itself (before the options are explained) names the replay verification's options.
      const std::string err = p.Errors();
      const size_t from = err.find("usage:");
      // Cuts from "usage:" to the first line that starts with two spaces and "--", so an option
      // named only in the explanations below does not count.
      const std::string synopsis = err.substr(from, err.find("\n  --", from) - from);
      for (const char* option : {"--verify-replays", "--verify-workers", "--verify-budget", "--verify-queue"})
        EXPECT_NE(synopsis.find(option), std::string::npos) << option << " not in:\n" << synopsis;
      EXPECT_NE(p.Errors().find(k.says), std::string::npos) << p.Errors();
    }
  }
}

TEST_F(BackendTest, ProgramCreatesItsSchemaServesAndStopsCleanlyOnSignals) {
  const fs::path db = dir / "fresh.sqlite";
  // The first round creates the database and the second starts on the same file, which covers both
  // a new and an existing one.
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const fs::path portFile = dir / "port.txt";
    // Otherwise the second round could read the port of the server that has already stopped.
    fs::remove(portFile);
    Program p({"--port", "0", "--db", db.string(), "--port-file", portFile.string(), "--rules",
               std::string(DROVIK_SOURCE_DIR) + "/backend/rules.json"},
              dir / "err.txt");
    int port = WaitForPort(portFile, p);
    ASSERT_GT(port, 0) << p.Errors();
    {
      // The client lives in its own block, so its kept-alive connection is closed before the
      // signal is sent.
      SignedClient c(port);
      ASSERT_EQ(c.Login("cli-player").code, 6000);
      EXPECT_EQ(c.Get("/pass/add/num").code, 6000);
    }
    kill(p.pid, sig);
    // A server killed by the signal itself would give -1 here, so 0 shows that it handled the
    // signal and exited normally.
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_NE(p.Errors().find("drovik-server: stopped"), std::string::npos) << p.Errors();
  }
  // Both runs used one database: its schema is versioned and the passes of both are there.
  std::string error;
  auto reopened = backend::SqliteStorage::Open(db.string(), &error);
  ASSERT_TRUE(reopened) << error;
  EXPECT_EQ(reopened->SchemaVersion(), backend::SqliteStorage::SCHEMA_VERSION);
  sqlite3* raw = nullptr;
  sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  // Both rounds log in with the same code and add one pass each, so a sum of 2 for player 1 shows
  // the second login found the first one's player.
  sqlite3_prepare_v2(raw, "SELECT SUM(count) FROM passes WHERE player_id = 1", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 2);
  sqlite3_finalize(s);
  sqlite3_close(raw);
  EXPECT_EQ((fs::status(db).permissions() & fs::perms::others_read), fs::perms::none);
}

TEST_F(BackendTest, DatabaseOfANewerSchemaIsRefused) {
  const fs::path db = dir / "newer.sqlite";
  sqlite3* raw = nullptr;
  sqlite3_open(db.c_str(), &raw);
  // The file gets a version number but no tables, so the version is what the refusal has to rest
  // on.
  sqlite3_exec(raw, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  std::string error;
  EXPECT_FALSE(backend::SqliteStorage::Open(db.string(), &error));
  EXPECT_NE(error.find("newer"), std::string::npos);
  Program p({"--port", "0", "--db", db.string()}, dir / "err.txt");
  EXPECT_EQ(p.Wait(), 1);
}

}  // namespace
}  // namespace backend_test
