// Start-up and shut-down of the audio module: the backend (the device when
// the run has a window and a device opens, else the null backend), the clip
// and mixer loaders, the AudioSource component and the per-frame voice step.
#pragma once
#include <string>

namespace engine {

struct EngineOptions;

void InstallAudioModule(const EngineOptions& options);
void ShutdownAudioModule();
// "SDL_mixer" or "null".
std::string AudioBackendName();

}  // namespace engine
