// A cluster started by scripts/cluster (PostgreSQL, drovik-server processes, nginx in front)
// for one test or benchmark row, stopped and removed afterwards.
#pragma once

#include <libpq-fe.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/backend/pg_cluster.h"

namespace backend_test {

namespace fs = std::filesystem;

// Starts a whole cluster by running scripts/cluster in a new temporary directory, and reads the
// settings the script leaves in cluster.env into a map. The accessors answer from that map, so
// Start has to succeed before Port or Column can be used. The destructor stops a cluster that
// started and removes the directory.
inline const fs::path SOURCE_DIR = DROVIK_SOURCE_DIR;

class ScriptCluster {
 public:
  static bool Installed() { return PgCluster::Installed() && fs::exists("/usr/sbin/nginx"); }

  // `options`: more of scripts/cluster's options (CPU lists, ...).
  bool Start(int servers, std::string* why, const std::string& options = "") {
    std::string pattern = (fs::temp_directory_path() / "drovik-cluster-test-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so pattern holds the created path
    // afterwards.
    if (!::mkdtemp(pattern.data())) return false;
    dir_ = pattern;
    std::string cmd = "bash " + (SOURCE_DIR / "scripts/cluster").string() + " start --servers " +
                      std::to_string(servers) + " --dir " + dir_.string() + " --server " + DROVIK_SERVER_EXE + " " + options +
                      " >" + (dir_ / "start.log").string() + " 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      std::ifstream in(dir_ / "start.log");
      *why = "scripts/cluster start failed: " + std::string(std::istreambuf_iterator<char>(in), {});
      return false;
    }
    std::ifstream env(dir_ / "cluster.env");
    std::string line;
    while (std::getline(env, line)) {
      // Splits at the first '=' only, so a value may hold more of them, as a connection string
      // does.
      std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string value = line.substr(eq + 1);
      // A value that opens with a quote loses its first and last characters: 'a b' has 5, and
      // substr(1, 3) leaves a b.
      if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
      env_[line.substr(0, eq)] = value;  // the last line of a name holds its final value
    }
    // Set last, so the destructor runs the stop command only after a successful start.
    started_ = true;
    return true;
  }

  ~ScriptCluster() {
    if (started_) {
      int rc = std::system(("bash " + (SOURCE_DIR / "scripts/cluster").string() + " stop " + dir_.string()).c_str());
      (void)rc;
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Env(const std::string& name) const {
    auto it = env_.find(name);
    return it == env_.end() ? "" : it->second;
  }
  std::vector<int> Numbers(const std::string& name) const {
    std::istringstream in(Env(name));
    std::vector<int> out;
    for (int n; in >> n;) out.push_back(n);
    return out;
  }
  std::string Dir() const { return dir_.string(); }
  // Takes what follows the last colon of BASE, 8080 from host:8080; without a BASE, stoi throws.
  int Port() const { return std::stoi(Env("BASE").substr(Env("BASE").rfind(':') + 1)); }

  // A query of the cluster's database: the first column of every row.
  std::vector<std::string> Column(const std::string& sql) const {
    // Each call opens its own connection. A failed connection or query gives an empty list, just
    // like a query without rows.
    PGconn* c = PQconnectdb(Env("PG").c_str());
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

 private:
  fs::path dir_;
  std::map<std::string, std::string> env_;
  bool started_ = false;
};

}  // namespace backend_test
