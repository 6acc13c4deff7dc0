// AudioClip: a decoded sound, loaded by resource path ("Audios/spawn",
// "AudioClip/click") from a .wav or .ogg file under the assets folder.
// Shared by every source that plays it; immutable once loaded.
#pragma once
#include <memory>
#include <string>

#include "engine/core/fields.h"

namespace engine {

class AudioClip {
public:
  std::string name;   // file name without folder and ending ("spawn")
  std::string path;   // resource path it was loaded from
  float length = 0;   // seconds of sound, from the decoded data
  int frequency = 0;  // sample frames per second as decoded
  int channels = 0;   // 1 mono, 2 stereo
  int samples = 0;    // sample frames (per channel)

  // Resources::Load<AudioClip>(path). Null, with one "AUDIO:" line, when the
  // file is missing or cannot be decoded.
  static std::shared_ptr<AudioClip> Load(const std::string& resourcePath);

  // What the active audio backend keeps for playback (a Mix_Chunk on a
  // real device; nothing on the null backend).
  std::shared_ptr<void> playbackData;
};

// Prefab and scene fields name a clip by its resource path; null clears it.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
  static void Read(const FieldSource& src, std::shared_ptr<AudioClip>& v, LoadContext&, const std::string&);
};

}  // namespace engine
