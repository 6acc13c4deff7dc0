/*
 * Loads sounds by resource path and lets prefab fields name them. AudioClip::Load asks Resources,
 * whose registered loader finds the file and has the current backend decode it, so a backend must
 * be installed before the first load.
 */
#include "engine/audio/audio_clip.h"

#include "engine/assets/field_loader.h"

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
  // When both files exist, the .wav is taken.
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
  // Decode fills in the rest of the clip; on failure the partly filled clip is dropped here and
  // never handed out.
  if (!backend->Decode(file, *clip, error)) {
    Debug::LogError("AUDIO: cannot decode " + file + ": " + error);
    return nullptr;
  }
  return clip;
}

void FieldCodec<std::shared_ptr<AudioClip>>::Read(const FieldSource& src, std::shared_ptr<AudioClip>& v, LoadContext&,
                                                   const std::string&) {
  const nlohmann::json& j = src.json;
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    v.reset();
    return;
  }
  if (!j.is_string()) throw std::invalid_argument("a clip must be a resource path text");
  // The field is overwritten before the check, so a failed load leaves it null rather than holding
  // the former clip.
  v = AudioClip::Load(j.get<std::string>());
  if (!v) throw std::invalid_argument("no audio clip at '" + j.get<std::string>() + "'");
}

}  // namespace engine
