/*
 * Answers process-wide questions about folders and platform, and sends addresses out of the
 * program. Each path is worked out on first use and cached, so later changes to the environment
 * have no effect on it. OpenURL checks an address, records it whatever the outcome, and passes it
 * on if accepted, to the installed opener or else to the desktop one.
 */
#include "engine/platform/application.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"

namespace engine {

namespace {
// Empty means not yet chosen, so setting an empty path brings the default back on the next read.
std::string g_dataPath;
std::string g_assetsPath;
Application::UrlOpener g_urlOpener;

// The addresses asked for in one run of the world: an engine state
// (engine/core/module_state.h), made afresh by Engine::Reset. The paths and
// the opener above are set once and kept.
struct OpenedUrlState : ModuleState {
  std::vector<Application::OpenedUrl> list;
};
std::vector<Application::OpenedUrl>& Opened() { return EngineState<OpenedUrlState>().list; }
}  // namespace

void Application::InstallState() { Engine::InstallState<OpenedUrlState>("platform.urls"); }

const std::string& Application::persistentDataPath() {
  if (g_dataPath.empty()) {
    // A variable that is set but empty counts as unset. XDG_DATA_HOME=/data gives /data/drovik.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) g_dataPath = std::string(x) + "/drovik";
    else if (const char* h = std::getenv("HOME"); h && *h) g_dataPath = std::string(h) + "/.local/share/drovik";
    else g_dataPath = "/tmp/drovik";
    // With an error code the call does not throw for a folder that cannot be made; the path is
    // returned all the same.
    std::error_code ec;
    std::filesystem::create_directories(g_dataPath, ec);
  }
  return g_dataPath;
}

void Application::SetPersistentDataPath(const std::string& dir) {
  g_dataPath = dir;
  std::error_code ec;
  std::filesystem::create_directories(g_dataPath, ec);
}

const std::string& Application::streamingAssetsPath() {
  if (g_assetsPath.empty()) g_assetsPath = Resources::Root();
  return g_assetsPath;
}

void Application::SetStreamingAssetsPath(const std::string& dir) {
  g_assetsPath = dir;
  // The resource loader's root moves too, so both keep naming the same folder.
  Resources::SetRoot(dir);
}

std::string Application::platform() {
#ifdef __ANDROID__
  return "Android";
#else
  return "Linux";
#endif
}

bool Application::isMobilePlatform() { return platform() == "Android"; }

bool Application::OpenURL(const std::string& url) {
  std::string why;
  const bool ok = IsOpenableUrl(url, &why);
  // Recorded before the opener runs: accepted says that the checks passed, even if the opener then
  // fails to start.
  Opened().push_back({url, ok});
  if (!ok) {
    // Shown escaped: the refused text may hold control characters.
    std::string shown;
    // Read as unsigned so that UTF-8 bytes above 0x7f are not negative and taken for control
    // characters. A newline, 0x0a, is shown as \x0a.
    for (unsigned char c : url) {
      if (c < 0x20 || c == 0x7f) {
        static const char* HEX = "0123456789abcdef";
        shown += "\\x";
        shown += HEX[c >> 4];
        shown += HEX[c & 15];
      } else {
        shown += char(c);
      }
    }
    Debug::LogWarning("APP: refused to open '" + shown + "': " + why);
    return false;
  }
  return g_urlOpener ? g_urlOpener(url) : OpenWithDesktopOpener(url);
}

const std::vector<Application::OpenedUrl>& Application::OpenedUrls() { return Opened(); }
void Application::ClearOpenedUrls() { Opened().clear(); }

Application::UrlOpener Application::SetUrlOpener(UrlOpener opener) {
  UrlOpener previous = std::move(g_urlOpener);
  g_urlOpener = std::move(opener);
  return previous;
}

void Application::Quit() { Engine::RequestQuit(); }

}  // namespace engine
