#include "engine/audio/audio_clip.h"

#include <filesystem>

#include "engine/assets/resources.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_voices.h"
#include "engine/core/debug.h"

namespace engine {

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& resourcePath) {
  return Resources::Load<AudioClip>(resourcePath);
}

// The loader the audio module registers with Resources.
std::shared_ptr<AudioClip> LoadAudioClipFile(const std::string& resourcePath) {
  const std::string file = Resources::FindFile(resourcePath, {".wav", ".ogg"});
  if (file.empty()) {
    Debug::LogWarning("AUDIO: no sound file (.wav, .ogg) at '" + resourcePath + "'");
    return nullptr;
  }
  AudioBackend* backend = AudioVoices::Backend();
  if (!backend) {
    Debug::LogError("AUDIO: the audio module is not installed; cannot load '" + resourcePath + "'");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->path = resourcePath;
  clip->name = std::filesystem::path(resourcePath).filename().string();
  std::string error;
  if (!backend->Decode(file, *clip, error)) {
    Debug::LogError("AUDIO: cannot decode " + file + ": " + error);
    return nullptr;
  }
  return clip;
}

}  // namespace engine
