// The null backend: decodes clips so their lengths are right, plays nothing.
#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <set>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"

namespace engine {

namespace {

// The size test comes first because the subtraction is unsigned and would wrap for a string
// shorter than the ending. Case matters.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool DecodeWav(const std::string& file, AudioClip& clip, std::string& error) {
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(file.c_str(), &spec, &buffer, &bytes)) {
    error = SDL_GetError();
    return false;
  }
  // Only the byte count and the format are needed, so the samples are freed at once, ahead of the
  // early return below.
  SDL_FreeWAV(buffer);
  const int frameBytes = int(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  // Both values are divisors below.
  if (frameBytes <= 0 || spec.freq <= 0) {
    error = "the file declares no sample format";
    return false;
  }
  clip.frequency = spec.freq;
  clip.channels = spec.channels;
  // For 16-bit mono at 22050 Hz a frame is 2 bytes, so 88200 bytes make 44100 frames and a length
  // of 2 s.
  clip.samples = int(bytes / Uint32(frameBytes));
  clip.length = float(double(clip.samples) / spec.freq);
  return true;
}

bool DecodeOgg(const std::string& file, AudioClip& clip, std::string& error) {
  OggVorbis_File vf;
  if (ov_fopen(file.c_str(), &vf) != 0) {
    error = "not an Ogg Vorbis stream";
    return false;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  const ogg_int64_t frames = ov_pcm_total(&vf, -1);
  // ov_pcm_total answers with a negative code when the length cannot be told, as for a stream that
  // cannot seek.
  bool ok = info && info->rate > 0 && frames >= 0;
  if (ok) {
    clip.frequency = int(info->rate);
    clip.channels = info->channels;
    clip.samples = int(frames);
    clip.length = float(double(frames) / double(info->rate));
  } else {
    error = "the stream has no readable length";
  }
  // Reached on success and failure alike once the file is open; it also closes the file.
  ov_clear(&vf);
  return ok;
}

class NullAudioBackend final : public AudioBackend {
public:
  const char* Name() const override { return "null"; }
  bool IsAudible() const override { return false; }

  bool Decode(const std::string& file, AudioClip& clip, std::string& error) override {
    // Anything not ending in lower-case ".ogg" is read as WAV.
    if (EndsWith(file, ".ogg")) return DecodeOgg(file, clip, error);
    return DecodeWav(file, clip, error);
  }

  // Hands out the lowest unused number, so with 0 and 2 taken it returns 1. Voices thus hold and
  // release channels as they would on a device.
  int Start(const AudioClip&, bool, float) override {
    int channel = 0;
    while (used_.count(channel)) ++channel;
    used_.insert(channel);
    return channel;
  }
  void SetVolume(int, float) override {}
  void Pause(int) override {}
  void Resume(int) override {}
  void Stop(int channel) override { used_.erase(channel); }

private:
  std::set<int> used_;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateNullAudioBackend() { return std::make_unique<NullAudioBackend>(); }

}  // namespace engine
