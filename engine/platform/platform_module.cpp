#include "engine/platform/platform_module.h"

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/core/engine_options.h"

namespace engine {

namespace {
// First of the input phase: what the native side said before this frame
// is known to every Update of it.
constexpr int MESSAGE_DELIVERY_ORDER = -100;
}  // namespace

void InstallPlatformModule(const EngineOptions& options) {
  if (options.headless)
    Application::SetUrlOpener([](const std::string& url) {
      Debug::Log("APP: headless run; not opening " + url);
      return true;
    });
  Application::InstallState();
  // The native runtime stays across resets; the messages of a run do not.
  JavaBridge::InstallState();
  Engine::AddSystem(FramePhase::Input, MESSAGE_DELIVERY_ORDER, "java.messages", [] { JavaBridge::DeliverMessages(); });
}

}  // namespace engine
