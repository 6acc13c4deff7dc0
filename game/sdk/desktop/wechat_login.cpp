#include "game/sdk/desktop/wechat_login.h"

#include <cstdio>
#include <random>

#include "engine/platform/java/desktop_java_runtime.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/settings.h"
#include "engine/storage/preference_store.h"

namespace VantorSDK {

namespace {
const char* const CODE_KEY = "WechatDevCode";
}

std::string DevelopmentWechatCode() {
  // A chosen code logs in as a player prepared on the server beforehand (test runs).
  if (std::string chosen = engine::Settings::GetString("desktopWechat.codeSecret"); !chosen.empty()) return chosen;
  std::string code = engine::PreferenceStore::GetProtectedString(CODE_KEY);
  if (!code.empty()) return code;
  // Not the game's random stream: logging in must not change what a seeded game deals.
  std::random_device device;
  code = "dev-";
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", unsigned(device()));
    code += part;
  }
  engine::PreferenceStore::SetProtectedString(CODE_KEY, code);
  return code;
}

void InstallWechatLogin(engine::DesktopJavaRuntime& runtime) {
  runtime.ExtendClass(engine::DesktopJavaRuntime::ACTIVITY_CLASS)
      .Method("WechatLogin", [](const engine::JavaInvocation&) {
        engine::JavaBridge::SendMessage("WebDataManager", "WxLogin", DevelopmentWechatCode());
        return engine::JavaValue();
      });
}

}  // namespace VantorSDK
