#include "game/sdk/sdk_module.h"

#include "engine/assets/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/module_state.h"
#include "engine/platform/java/java_bridge.h"
#include "game/sdk/ads_manager.h"
#include "game/sdk/c_loriset.h"
#include "game/sdk/desktop/desktop_sdk.h"
#include "game/sdk/fake_ads.h"
#include "game/sdk/sdk_manager.h"

namespace VantorSDK {

namespace {
// One run of the SDK's handles: an engine reset starts the process over, the
// bridge object is gone with the scenes, and its handles go with it.
struct SdkHandles : engine::ModuleState {
  ~SdkHandles() override { SDKManager::ClearHandles(); }
};
}  // namespace

void RegisterSdkModule() {
  engine::ComponentRegistry::Register<SDKManager>();
  engine::ComponentRegistry::Register<AdsManager>();
  engine::ComponentRegistry::Register<FakeAds>();
  engine::ComponentRegistry::Register<CLoriset>();
  engine::Engine::InstallState<SdkHandles>("sdk.handles");
  if (auto desktop = engine::JavaBridge::Desktop()) DesktopSdk::Install(*desktop);
  SDKManager::CreateBridge();
}

}  // namespace VantorSDK
