// The device backend on SDL_mixer. Channels are handed out by us, not by
// SDL_mixer's "first free channel": a clip that ends on the device a little
// before its frame-clock timer keeps its channel, so stopping it later can
// never cut off another sound that took the channel over.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"

namespace engine {

namespace {

constexpr int FREQUENCY = 44100;
constexpr int CHANNELS = 2;
constexpr int CHUNK_FRAMES = 1024;
constexpr int INITIAL_MIX_CHANNELS = 32;

// Maps linear 0..1 to SDL_mixer's 0..128, so 0.5 becomes 64. Gains above 1 are cut to full volume
// here.
int MixVolume(float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }

// Open must succeed before the other calls: it records the device format that Decode measures
// clips with, and sizes the table that Start takes channels from.
class MixerAudioBackend final : public AudioBackend {
public:
  bool Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(FREQUENCY, MIX_DEFAULT_FORMAT, CHANNELS, CHUNK_FRAMES) != 0) {
      error = Mix_GetError();
      // Undoes the earlier steps in reverse order. open_ is still false, so the destructor will
      // not undo them a second time.
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // The device may open with another rate or channel count than requested, so the actual values
    // are read back.
    Mix_QuerySpec(&freq_, &format_, &channels_);
    // Sized by the count SDL_mixer reports, so that an index into the table is also a channel it
    // has.
    inUse_.assign(size_t(Mix_AllocateChannels(INITIAL_MIX_CHANNELS)), false);
    open_ = true;
    return true;
  }

  ~MixerAudioBackend() override {
    if (!open_) return;
    // -1 halts all channels, before the device they play on is closed.
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  const char* Name() const override { return "SDL_mixer"; }
  bool IsAudible() const override { return true; }

  bool Decode(const std::string& file, AudioClip& clip, std::string& error) override {
    // Mix_LoadWAV converts to the device's format, so the rate, channels and samples set below
    // describe the converted data, not the file.
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) {
      error = Mix_GetError();
      return false;
    }
    // Bytes for one sample on all channels. With 16-bit stereo that is 4, so 176400 bytes are
    // 44100 frames, or 1 s at 44100 Hz.
    const int frameBytes = int(SDL_AUDIO_BITSIZE(format_) / 8) * channels_;
    clip.frequency = freq_;
    clip.channels = channels_;
    clip.samples = frameBytes > 0 ? int(chunk->alen / Uint32(frameBytes)) : 0;
    clip.length = freq_ > 0 ? float(double(clip.samples) / freq_) : 0.f;
    // The chunk is freed when its last holder lets go. A voice holds its clip, which keeps the
    // chunk alive while it plays.
    clip.playbackData = std::shared_ptr<Mix_Chunk>(chunk, [](Mix_Chunk* c) { Mix_FreeChunk(c); });
    return true;
  }

  int Start(const AudioClip& clip, bool loop, float volume) override {
    auto* chunk = static_cast<Mix_Chunk*>(clip.playbackData.get());
    // A clip without decoded data gets no channel; its voice is still timed.
    if (!chunk) return -1;
    int channel = FreeChannel();
    if (channel < 0) return -1;
    // The last argument counts repeats: -1 loops until halted, 0 plays once.
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return -1;
    Mix_Volume(channel, MixVolume(volume));
    // Marked only after playback has started, so a failed start leaves the channel free.
    inUse_[size_t(channel)] = true;
    return channel;
  }
  void SetVolume(int channel, float volume) override {
    if (Valid(channel)) Mix_Volume(channel, MixVolume(volume));
  }
  void Pause(int channel) override {
    if (Valid(channel)) Mix_Pause(channel);
  }
  void Resume(int channel) override {
    if (Valid(channel)) Mix_Resume(channel);
  }
  void Stop(int channel) override {
    if (!Valid(channel)) return;
    Mix_HaltChannel(channel);
    inUse_[size_t(channel)] = false;
  }

private:
  // Rejects -1 as well as channels that were already given back.
  bool Valid(int channel) const { return channel >= 0 && size_t(channel) < inUse_.size() && inUse_[size_t(channel)]; }

  // Takes the lowest free channel. When all are taken it asks for twice as many: with 32 in use it
  // requests 64 and then returns 32. If the table does not grow, the answer is -1.
  int FreeChannel() {
    auto it = std::find(inUse_.begin(), inUse_.end(), false);
    if (it != inUse_.end()) return int(it - inUse_.begin());
    const int grown = int(inUse_.size()) * 2;
    inUse_.resize(size_t(Mix_AllocateChannels(grown)), false);
    it = std::find(inUse_.begin(), inUse_.end(), false);
    return it == inUse_.end() ? -1 : int(it - inUse_.begin());
  }

  bool open_ = false;
  int freq_ = 0;
  Uint16 format_ = 0;
  int channels_ = 0;
  std::vector<bool> inUse_;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateMixerAudioBackend(std::string& error) {
  auto backend = std::make_unique<MixerAudioBackend>();
  if (!backend->Open(error)) return nullptr;
  return backend;
}

}  // namespace engine
