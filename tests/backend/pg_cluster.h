// A throw-away PostgreSQL cluster for one test: initdb in a temporary folder, a server on a
// free loopback port, removed afterwards. Run as the database's own system user when the
// tests run as root. Tests skip when the PostgreSQL programs are not installed.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace backend_test {

class PgCluster {
 public:
  static constexpr const char* BIN_DIR = "/usr/lib/postgresql/15/bin";

  static constexpr const char* NOT_INSTALLED =
      "PostgreSQL programs not installed in /usr/lib/postgresql/15/bin (scripts/setup installs them)";

  // The tests that need a cluster skip when this is false.
  static bool Installed() {
    namespace fs = std::filesystem;
    return fs::exists(fs::path(BIN_DIR) / "initdb") && fs::exists(fs::path(BIN_DIR) / "pg_ctl");
  }

  // Nothing, with `why` set, when the cluster cannot be made here.
  static std::unique_ptr<PgCluster> Start(std::string* why) {
    namespace fs = std::filesystem;
    if (!Installed()) {
      *why = NOT_INSTALLED;
      return nullptr;
    }
    std::unique_ptr<PgCluster> c(new PgCluster);
    std::string pattern = (fs::temp_directory_path() / "drovik-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      *why = "cannot make a temporary folder";
      return nullptr;
    }
    c->dir_ = pattern;
    if (::geteuid() == 0) {
      passwd* pw = ::getpwnam("postgres");
      if (!pw) {
        *why = "running as root and there is no postgres system user to run the cluster";
        return nullptr;
      }
      if (::chown(c->dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        *why = "cannot hand the temporary folder to the postgres user";
        return nullptr;
      }
      c->as_ = "runuser -u postgres -- ";
    }
    c->port_ = FreePort();
    std::string init = c->as_ + BIN_DIR + "/initdb -D " + c->Data() + " -A trust -U drovik -E UTF8 --no-sync >" +
                       c->dir_ + "/initdb.log 2>&1";
    if (std::system(init.c_str()) != 0) {
      *why = "initdb failed, see " + c->dir_ + "/initdb.log";
      c->keep_ = true;
      return nullptr;
    }
    if (!c->Resume()) {
      *why = "the cluster did not start, see " + c->dir_ + "/server.log";
      c->keep_ = true;
      return nullptr;
    }
    return c;
  }

  ~PgCluster() {
    Pause();
    if (!keep_) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }

  // The database server stops (fast: connections are cut) or starts again on the same port.
  void Pause() {
    if (!running_) return;
    std::string stop = as_ + BIN_DIR + "/pg_ctl -D " + Data() + " -m immediate -w stop >/dev/null 2>&1";
    running_ = std::system(stop.c_str()) != 0;
  }
  bool Resume() {
    std::string start = as_ + BIN_DIR + "/pg_ctl -D " + Data() + " -l " + dir_ + "/server.log -w -t 30 -o \"-p " +
                        std::to_string(port_) + " -k " + dir_ +
                        " -c listen_addresses=127.0.0.1 -c fsync=off"
                        " -c full_page_writes=off -c max_connections=200\" start >/dev/null 2>&1";
    running_ = std::system(start.c_str()) == 0;
    return running_;
  }

  int Port() const { return port_; }
  std::string Address(const std::string& database) const {
    return "postgresql://drovik@127.0.0.1:" + std::to_string(port_) + "/" + database;
  }

  // A fresh, empty database; `name` is the test's own (letters, digits, underscores).
  bool CreateDatabase(const std::string& name) { return Exec("postgres", "CREATE DATABASE " + name); }

  // Runs a fixed statement of the test's own (no outside input) in one database.
  bool Exec(const std::string& database, const std::string& sql) const {
    PGconn* c = PQconnectdb(Address(database).c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
      PGresult* r = PQexec(c, sql.c_str());
      ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
      PQclear(r);
    }
    PQfinish(c);
    return ok;
  }

  // The first column of the first row of a query, or "" when it fails.
  std::string Scalar(const std::string& database, const std::string& sql) const {
    PGconn* c = PQconnectdb(Address(database).c_str());
    std::string out;
    if (PQstatus(c) == CONNECTION_OK) {
      PGresult* r = PQexec(c, sql.c_str());
      if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
      PQclear(r);
    }
    PQfinish(c);
    return out;
  }

  // The first column of every row of a query.
  std::vector<std::string> Column(const std::string& database, const std::string& sql) const {
    PGconn* c = PQconnectdb(Address(database).c_str());
    std::vector<std::string> out;
    if (PQstatus(c) == CONNECTION_OK) {
      PGresult* r = PQexec(c, sql.c_str());
      if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i) out.push_back(PQgetvalue(r, i, 0));
      PQclear(r);
    }
    PQfinish(c);
    return out;
  }

  // A loopback port nothing listens on right now.
  static int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
  }

 private:
  PgCluster() = default;
  std::string Data() const { return dir_ + "/data"; }

  std::string dir_;
  std::string as_;  // the prefix that runs a program as the database's system user
  int port_ = 0;
  bool running_ = false;
  bool keep_ = false;  // left for a look when it failed
};

// A fixture for tests of server processes on PostgreSQL: a throw-away cluster with one database
// and a scratch folder of the test's own (skipped where PostgreSQL is not installed). A fixture
// that adds to SetUp calls this one first and stops when it skipped or failed.
class PgDatabaseTest : public ::testing::Test {
 protected:
  PgDatabaseTest(std::string database, std::string folder) : database_(std::move(database)), folder_(std::move(folder)) {}
  void SetUp() override {
    if (!PgCluster::Installed()) GTEST_SKIP() << PgCluster::NOT_INSTALLED;
    std::string why;
    cluster = PgCluster::Start(&why);
    ASSERT_TRUE(cluster) << why;
    ASSERT_TRUE(cluster->CreateDatabase(database_));
    dir = std::filesystem::temp_directory_path() / (folder_ + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }

  std::unique_ptr<PgCluster> cluster;
  std::filesystem::path dir;

 private:
  std::string database_, folder_;
};

}  // namespace backend_test
