// Starting a program as a child process for tests and benchmarks that drive real executables.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

// Starts `args[0]` with `args`, stdout to /dev/null and stderr to `stderrPath` (created owner-only,
// truncated), or to /dev/null when it is empty. Gives the child's pid, or -1 when it could not start.
inline pid_t Spawn(std::vector<std::string> args, const std::string& stderrPath = "") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (stderrPath.empty())
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_addopen(&fa, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Runs `args` (as Spawn does) to its end and gives its exit status, or -1 when it did not start,
// did not exit by itself, or was still running after `boundSeconds` and had to be killed. The
// bound only keeps a stuck child from hanging the suite; it is not a speed check.
inline int RunToEnd(std::vector<std::string> args, const std::string& stderrPath, int boundSeconds) {
  pid_t pid = Spawn(std::move(args), stderrPath);
  if (pid < 0) return -1;
  int status = 0;
  for (int i = 0; i < boundSeconds * 10; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

}  // namespace testing_support
