// AudioBackend: where sounds actually go. The SDL_mixer backend plays them
// on the audio device; the null backend (headless runs, no device) decodes
// the same files and plays nothing. Sources never talk to a backend
// directly: the voice table (audio_voices.h) times every sound by the frame
// clock in both cases, so what the game observes does not depend on it.
#pragma once
#include <memory>
#include <string>

namespace engine {

class AudioClip;

class AudioBackend {
public:
  virtual ~AudioBackend() = default;
  virtual const char* Name() const = 0;
  // True when sound reaches a device.
  virtual bool IsAudible() const = 0;
  // Decodes `file` into `clip` (length, format, playback data). False with a
  // reason in `error` when the file is not a sound this backend reads.
  virtual bool Decode(const std::string& file, AudioClip& clip, std::string& error) = 0;
  // Starts a clip on a channel of its own; `volume` is linear, 0..1.
  // Returns the channel, or -1 when nothing could be started.
  virtual int Start(const AudioClip& clip, bool loop, float volume) = 0;
  virtual void SetVolume(int channel, float volume) = 0;
  virtual void Pause(int channel) = 0;
  virtual void Resume(int channel) = 0;
  // Stops the sound and frees the channel.
  virtual void Stop(int channel) = 0;
};

// The null backend: WAV through SDL_LoadWAV, OGG through libvorbisfile.
std::unique_ptr<AudioBackend> CreateNullAudioBackend();
// The device backend, or null (with `error`) when no audio device opens.
std::unique_ptr<AudioBackend> CreateMixerAudioBackend(std::string& error);

}  // namespace engine
