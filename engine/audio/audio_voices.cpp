/*
 * Keeps the table of playing sounds and times them by the frame clock, with the backend as a
 * follower. Start adds a voice and asks the backend for a channel; Step then advances positions,
 * drops finished voices and passes volume changes on. A voice without a channel runs through the
 * same steps, merely unheard. Voice has no destructor that frees its channel, so code that removes
 * one must call Release first.
 */
#include "engine/audio/audio_voices.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace engine {

namespace {

struct Voice {
  uint64_t id = 0;
  Ref<AudioSource> source;
  const AudioSource* owner = nullptr;  // for lookups after the source is gone
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  bool oneShot = false;
  bool paused = false;
  float volumeScale = 1;
  double position = 0;
  int startFrame = 0;  // a voice starts advancing in the frame after it was started
  // Stays -1 when there is no backend or it had no channel to give.
  int channel = -1;
  // The volume last given to the backend, kept so that Step can tell when it has changed.
  float appliedVolume = -1;
};

// The device part: the backend, chosen once when the audio module is
// installed and kept across engine resets. A plain pointer at namespace scope
// (constant-initialised), so it outlives the engine's states at exit.
std::unique_ptr<AudioBackend> g_backend;

// The voices of one run of the world, owned by the engine
// (engine/core/module_state.h): Engine::Reset frees this, which stops every
// channel on the backend, and makes a fresh one.
struct VoiceState : ModuleState {
  std::vector<Voice> voices;
  uint64_t nextId = 1;
  ~VoiceState() override {
    if (!g_backend) return;
    for (auto& v : voices)
      if (v.channel >= 0) g_backend->Stop(v.channel);
  }
};
VoiceState& V() { return EngineState<VoiceState>(); }

// Zero once the source is gone. A negative scale counts as 0, but there is no upper limit here: an
// audible volume of 0.5 at scale 3 gives 1.5.
float VolumeOf(const Voice& voice) {
  AudioSource* s = voice.source.get();
  return s ? s->audibleVolume() * std::max(0.f, voice.volumeScale) : 0.f;
}

void Release(Voice& voice) {
  if (voice.channel >= 0 && g_backend) g_backend->Stop(voice.channel);
  // Forgetting the number makes a second Release harmless; otherwise it could stop a sound that
  // has since been given the same channel.
  voice.channel = -1;
}

Voice* Find(uint64_t id) {
  for (auto& v : V().voices)
    if (v.id == id) return &v;
  return nullptr;
}

}  // namespace

void AudioVoices::InstallState() { Engine::InstallState<VoiceState>(); }

void AudioVoices::SetBackend(std::unique_ptr<AudioBackend> backend) {
  // Channel numbers mean something only to the backend that issued them, so the voices are
  // released while the old one is still in place.
  if (CurrentState<VoiceState>()) Clear();
  g_backend = std::move(backend);
}
AudioBackend* AudioVoices::Backend() { return g_backend.get(); }

uint64_t AudioVoices::Start(AudioSource* source, const std::shared_ptr<AudioClip>& clip, bool loop, bool oneShot,
                            float volumeScale) {
  if (!source || !clip) return 0;
  Voice v;
  // Ids count up from 1, which leaves 0 free to mean "no voice".
  v.id = V().nextId++;
  v.source = Ref<AudioSource>(source);
  v.owner = source;
  v.clip = clip;
  v.loop = loop;
  v.oneShot = oneShot;
  v.volumeScale = volumeScale;
  v.startFrame = Time::frameCount();
  v.appliedVolume = VolumeOf(v);
  if (g_backend) v.channel = g_backend->Start(*clip, loop, v.appliedVolume);
  V().voices.push_back(std::move(v));
  return V().voices.back().id;
}

void AudioVoices::Stop(uint64_t id) {
  auto& vs = V().voices;
  for (auto it = vs.begin(); it != vs.end(); ++it)
    if (it->id == id) {
      Release(*it);
      vs.erase(it);
      return;
    }
}

void AudioVoices::StopAll(const AudioSource* source) {
  auto& vs = V().voices;
  for (auto& v : vs)
    if (v.owner == source) Release(v);
  std::erase_if(vs, [&](const Voice& v) { return v.owner == source; });
}

void AudioVoices::SetPaused(const AudioSource* source, bool paused) {
  for (auto& v : V().voices) {
    // Voices already in the wanted state are skipped, so the backend hears of each change once.
    if (v.owner != source || v.paused == paused) continue;
    v.paused = paused;
    if (v.channel >= 0 && g_backend) {
      if (paused) g_backend->Pause(v.channel);
      else g_backend->Resume(v.channel);
    }
  }
}

bool AudioVoices::IsAdvancing(const AudioSource* source) {
  for (auto& v : V().voices)
    if (v.owner == source && !v.paused) return true;
  return false;
}

bool AudioVoices::IsActive(uint64_t id) { return Find(id) != nullptr; }
bool AudioVoices::IsPaused(uint64_t id) {
  Voice* v = Find(id);
  return v && v->paused;
}
double AudioVoices::Position(uint64_t id) {
  Voice* v = Find(id);
  return v ? v->position : 0.0;
}

void AudioVoices::Step() {
  const double dt = Time::unscaledDeltaTime();
  const int frame = Time::frameCount();
  auto& vs = V().voices;
  for (auto& v : vs) {
    // The source was destroyed. The voice is only released here; erasing it now would invalidate
    // the running loop, so the sweep at the end removes it.
    if (!v.source) {
      Release(v);
      continue;
    }
    // A voice started in frame 10 first moves in frame 11, because the delta of frame 10 covers
    // time before it began.
    if (!v.paused && frame > v.startFrame) {
      v.position += dt;
      const double length = v.clip->length;
      // The small margin absorbs rounding: ten steps of 0.1 s add up to slightly less than 1, and
      // a 1 s clip should still end on the tenth.
      if (v.position + 1e-9 >= length) {
        if (v.loop && length > 0) {
          // Carries the overshoot into the next round: 2.01 s into a 2 s clip becomes 0.01. A loop
          // of zero length takes the other branch, since fmod by 0 gives NaN.
          v.position = std::fmod(v.position, length);
        } else {
          Release(v);
          // An empty source marks the voice as finished for the sweep below.
          v.source.reset();
          continue;
        }
      }
    }
    const float volume = VolumeOf(v);
    if (volume != v.appliedVolume) {
      v.appliedVolume = volume;
      if (v.channel >= 0 && g_backend) g_backend->SetVolume(v.channel, volume);
    }
  }
  std::erase_if(vs, [](const Voice& v) { return !v.source; });
}

void AudioVoices::Clear() {
  // The id counter is left alone, so an id handed out before the clearing cannot match a voice
  // started after it.
  for (auto& v : V().voices) Release(v);
  V().voices.clear();
}

std::vector<AudioVoiceInfo> AudioVoices::Snapshot() {
  std::vector<AudioVoiceInfo> out;
  for (auto& v : V().voices) {
    AudioVoiceInfo info;
    if (AudioSource* s = v.source.get(); s && s->gameObject()) info.sourceObject = s->gameObject()->name;
    info.clip = v.clip->name;
    info.oneShot = v.oneShot;
    info.paused = v.paused;
    info.position = v.position;
    info.volume = v.appliedVolume;
    out.push_back(info);
  }
  return out;
}

}  // namespace engine
