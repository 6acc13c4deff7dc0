// Checking addresses and handing them to the desktop opener.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/debug.h"
#include "engine/platform/application.h"

namespace engine {

namespace {

// `prefix` must be lower case, since only the characters of `s` are folded. The cast keeps bytes
// above 0x7f from reaching tolower as negative values, which would be undefined behaviour.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

bool Application::IsOpenableUrl(const std::string& url, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  // Runs before the scheme is looked at, so mailto addresses are held to it as well.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return refuse("it contains a control character");
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
    const size_t host = url.find("://") + 3;
    if (host >= url.size() || url[host] == '/' || url[host] == '?' || url[host] == '#')
      return refuse("it names no host");
    return true;
  }
  if (StartsWithNoCase(url, "mailto:")) return true;
  return refuse("only http, https and mailto addresses are opened");
}

bool OpenWithDesktopOpener(const std::string& url) {
  // Double fork: the opener is re-parented to init and never becomes our
  // zombie. A close-on-exec pipe carries the exec error back, if any.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    Debug::LogWarning(std::string("APP: cannot open the address: ") + std::strerror(errno));
    return false;
  }
  // The argument list needs writable text, and building it before the fork leaves the children
  // nothing to allocate.
  std::string arg = url;
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    Debug::LogWarning(std::string("APP: cannot open the address: ") + std::strerror(errno));
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      const int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
      }
      execvp(prog, argv);
      const int err = errno;
      (void)!write(fds[1], &err, sizeof err);
      // _exit skips the exit handlers and buffered output that were copied from the parent
      // process.
      _exit(127);
    }
    // A failed second fork is reported through the same pipe as a failed exec.
    if (grandchild < 0) {
      const int err = errno;
      (void)!write(fds[1], &err, sizeof err);
    }
    _exit(0);
  }
  // The parent must drop its own write end, or the read below would never reach end of file. A
  // successful exec closes the last copy and the read gives 0 bytes; a failure delivers one whole
  // int.
  close(fds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  int err = 0;
  ssize_t n;
  while ((n = read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {}
  close(fds[0]);
  if (n == ssize_t(sizeof err)) {
    Debug::LogWarning(std::string("APP: cannot start xdg-open: ") + std::strerror(err));
    return false;
  }
  return true;
}

}  // namespace engine
