#include "engine/platform/application.h"

#include <cstdlib>
#include <filesystem>

#include "engine/assets/resources.h"

namespace engine {

namespace {
std::string g_dataPath;
std::string g_assetsPath;
}  // namespace

const std::string& Application::persistentDataPath() {
  if (g_dataPath.empty()) {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) g_dataPath = std::string(x) + "/drovik";
    else if (const char* h = std::getenv("HOME"); h && *h) g_dataPath = std::string(h) + "/.local/share/drovik";
    else g_dataPath = "/tmp/drovik";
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

}  // namespace engine
