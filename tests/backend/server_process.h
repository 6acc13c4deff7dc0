// One drovik-server process for a test: started on a free port (it writes the port to a file
// once listening), its stderr kept in a file, killed when the test ends. AdNetworkProcess: the
// simulated ad network (drovik-server --ad-network) the same way.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/spawn.h"

namespace backend_test {

struct ServerProcess {
  pid_t pid = -1;
  int port = 0;
  int exitCode = -2;  // set when the program ended before it listened
  std::filesystem::path err;

  ServerProcess(const std::string& db, const std::filesystem::path& dir, const std::string& name,
                std::vector<std::string> more = {})
      : err(dir / (name + ".err")) {
    std::filesystem::path portFile = dir / (name + ".port");
    std::vector<std::string> args{DROVIK_SERVER_EXE, "--port", "0", "--db", db, "--quiet", "--port-file", portFile.string()};
    args.insert(args.end(), more.begin(), more.end());
    pid = testing_support::Spawn(std::move(args), err.string());
    for (int i = 0; i < 1000 && port == 0; ++i) {
      std::ifstream in(portFile);
      if (!(in >> port)) port = 0;
      if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
    }
  }
  std::string Errors() const {
    std::ifstream in(err);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~ServerProcess() { Kill(); }
};

// The simulated ad network as its own process, confirming the videos it shows to the game server
// at `callback`, signed with the private key in `key`; each video runs `videoSeconds`.
struct AdNetworkProcess {
  pid_t pid = -1;
  int port = 0;
  std::filesystem::path err;
  AdNetworkProcess(const std::filesystem::path& dir, const std::filesystem::path& key, const std::string& callback,
                   int videoSeconds)
      : err(dir / "network.err") {
    const std::filesystem::path portFile = dir / "network.port";
    pid = testing_support::Spawn({DROVIK_SERVER_EXE, "--ad-network", "--port", "0", "--ad-key", key.string(),
                                  "--ad-callback", callback, "--ad-video-seconds", std::to_string(videoSeconds),
                                  "--quiet", "--port-file", portFile.string()},
                                 err.string());
    for (int i = 0; i < 1000 && port == 0; ++i) {
      std::ifstream in(portFile);
      if (!(in >> port)) port = 0;
      if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  ~AdNetworkProcess() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

}  // namespace backend_test
