#include "engine/setup/engine_setup.h"

#include <chrono>

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_module.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/net/net_module.h"
#include "engine/physics/physics_module.h"
#include "engine/platform/application.h"
#include "engine/storage/preference_store.h"
#include "engine/platform/platform_module.h"
#include "engine/render/render_module.h"
#include "engine/tween/tween_module.h"
#include "engine/ui/ui_module.h"

namespace engine {

namespace {
EngineOptions g_options;
bool g_initialised = false;
}  // namespace

const EngineOptions& CurrentEngineOptions() { return g_options; }

void InitEngine(const EngineOptions& options) {
  g_options = options;
  if (!options.assetsDir.empty()) Application::SetStreamingAssetsPath(options.assetsDir);
  if (!options.dataDir.empty()) Application::SetPersistentDataPath(options.dataDir);
  if (options.logToFile) Debug::OpenLogFile(Application::persistentDataPath() + "/drovik.log");
  Random::InitState(options.seed ? *options.seed
                                 : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()),
                    options.seed.has_value());
  if (g_initialised) return;
  g_initialised = true;

  // The core's states first (the scenes, the routines); each module installs
  // its own below, and ShutdownEngine frees them in reverse order.
  Engine::InstallCoreStates();
  ComponentRegistry::Register<Transform>();
  SceneManager::SetSceneBuilder([](Scene& s, const std::string& path) { return Resources::BuildScene(s, path); });
  // Modules install their components and systems below.
  InstallNetModule(options);
  InstallPlatformModule(options);
  InstallPhysicsModule(options);
  InstallRenderModule(options);
  InstallAudioModule(options);
  InstallTweenModule(options);
  InstallUIModule(options);
}

void ShutdownEngine() {
  Engine::Reset();
  // Templates hold components (cameras, canvases) that unregister from their
  // modules; free them while those modules still exist.
  Resources::UnloadUnusedAssets();
  ShutdownNetModule();
  PreferenceStore::Close();
  // Every module's state, in reverse order, while the devices they release
  // (the window, the audio backend) are still there.
  Engine::ShutdownStates();
  ShutdownUIModule();
  ShutdownRenderModule();
  ShutdownAudioModule();
  Debug::CloseLogFile();
}

}  // namespace engine
