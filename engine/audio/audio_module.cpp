/*
 * Wires audio into the engine. Installation picks one backend, hands it to the voice table, then
 * registers the source component, the loaders for clips and mixers, and the step that advances
 * voices in each frame. Shutdown only takes the backend away again.
 */
#include "engine/audio/audio_module.h"

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_voices.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/engine_options.h"

namespace engine {

std::shared_ptr<AudioClip> LoadAudioClipFile(const std::string& resourcePath);
void RegisterAudioBundleKinds();

namespace {

std::shared_ptr<AudioMixer> LoadMixerFile(const std::string& resourcePath) {
  auto doc = Resources::LoadJson(resourcePath);
  if (!doc) return nullptr;  // already logged by the asset layer
  std::string error;
  auto mixer = AudioMixer::FromJson(*doc, error);
  if (!mixer) Debug::LogError("AUDIO: mixer '" + resourcePath + "': " + error);
  return mixer;
}

// After the game's update and routines, before end-of-frame destruction.
constexpr int VOICE_STEP_ORDER = 50;

}  // namespace

// A headless run never tries the device. Otherwise a device that fails to open costs one warning,
// and the null backend takes its place, so the voice table gets a backend either way.
void InstallAudioModule(const EngineOptions& options) {
  std::unique_ptr<AudioBackend> backend;
  if (!options.headless) {
    std::string error;
    backend = CreateMixerAudioBackend(error);
    if (!backend) Debug::LogWarning("AUDIO: no audio device (" + error + "); sounds are timed but silent");
  }
  if (!backend) backend = CreateNullAudioBackend();
  AudioVoices::InstallState();
  AudioVoices::SetBackend(std::move(backend));

  ComponentRegistry::Register<AudioSource>();
  Resources::RegisterLoader<AudioClip>(LoadAudioClipFile);
  RegisterAudioBundleKinds();
  Resources::RegisterLoader<AudioMixer>(LoadMixerFile);
  Engine::AddSystem(FramePhase::PostUpdate, VOICE_STEP_ORDER, "audio.voices", [] { AudioVoices::Step(); });
}

// Setting null stops the playing voices before the old backend is destroyed; from then on
// AudioBackendName answers "none", as it does before installation.
void ShutdownAudioModule() { AudioVoices::SetBackend(nullptr); }

std::string AudioBackendName() {
  AudioBackend* b = AudioVoices::Backend();
  return b ? b->Name() : "none";
}

}  // namespace engine
