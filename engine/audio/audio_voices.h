// The voice table: every sound playing anywhere, one entry per Play or
// PlayOneShot. Advanced once per frame (post-update) by the unscaled frame
// delta; it is what makes the null and the device backends behave alike.
// Engine-internal: game code talks to AudioSource.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioBackend;
class AudioClip;
class AudioSource;

// A snapshot of one voice, for tools and tests.
struct AudioVoiceInfo {
  std::string sourceObject;  // name of the source's object
  std::string clip;          // clip name
  bool oneShot = false;
  bool paused = false;
  double position = 0;  // seconds into the clip
  float volume = 0;     // linear volume last handed to the backend
};

class AudioVoices {
public:
  // The voices are a per-run state of the engine, made afresh by a reset;
  // the backend is the long-lived device part, kept across resets.
  static void InstallState();
  static void SetBackend(std::unique_ptr<AudioBackend> backend);
  static AudioBackend* Backend();

  static uint64_t Start(AudioSource* source, const std::shared_ptr<AudioClip>& clip, bool loop, bool oneShot,
                        float volumeScale);
  static void Stop(uint64_t voice);
  static void StopAll(const AudioSource* source);
  static void SetPaused(const AudioSource* source, bool paused);
  static bool IsAdvancing(const AudioSource* source);
  static bool IsActive(uint64_t voice);
  static bool IsPaused(uint64_t voice);
  static double Position(uint64_t voice);

  // The frame step: advances positions, ends finished clips, pushes volumes.
  static void Step();
  static void Clear();
  static std::vector<AudioVoiceInfo> Snapshot();
};

}  // namespace engine
