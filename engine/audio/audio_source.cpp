/*
 * Turns calls on a scene object into entries of the shared voice table, which does the timing and
 * holds the playback state. The source keeps just the id of its main voice; calls that concern all
 * its sounds find them by the source's address.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_voices.h"
#include "engine/core/game_object.h"

namespace engine {


// Voices are matched by this address, so they must go before the memory can be reused by another
// source.
AudioSource::~AudioSource() { AudioVoices::StopAll(this); }

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  AudioVoices::StopAll(this);
  mainVoice_ = 0;
}

void AudioSource::Play() {
  const std::string who = gameObject() ? gameObject()->name : std::string("?");
  if (!clip) {
    Debug::LogWarning("AUDIO: the audio source on " + who + " has no clip to play", this);
    return;
  }
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("AUDIO: cannot play a disabled audio source on " + who, this);
    return;
  }
  // Ends the previous main voice only; one-shots already playing carry on.
  if (mainVoice_) AudioVoices::Stop(mainVoice_);
  mainVoice_ = AudioVoices::Start(this, clip, loop, false, 1.f);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& shot, float volumeScale) {
  const std::string who = gameObject() ? gameObject()->name : std::string("?");
  if (!shot) {
    Debug::LogWarning("AUDIO: PlayOneShot on " + who + " was given no clip", this);
    return;
  }
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("AUDIO: cannot play a disabled audio source on " + who, this);
    return;
  }
  // The id is dropped, so a one-shot can only be paused or stopped together with the whole source.
  AudioVoices::Start(this, shot, false, true, volumeScale);
}

void AudioSource::Pause() { AudioVoices::SetPaused(this, true); }
void AudioSource::UnPause() { AudioVoices::SetPaused(this, false); }

void AudioSource::Stop() {
  AudioVoices::StopAll(this);
  mainVoice_ = 0;
}

bool AudioSource::isPlaying() const { return AudioVoices::IsAdvancing(this); }
bool AudioSource::isPaused() const { return mainVoice_ && AudioVoices::IsPaused(mainVoice_); }
// A main clip that has ended leaves its old id here; the table no longer finds it and answers 0.
float AudioSource::time() const { return mainVoice_ ? float(AudioVoices::Position(mainVoice_)) : 0.f; }

float AudioSource::audibleVolume() const {
  if (mute) return 0.f;
  float v = std::clamp(volume, 0.f, 1.f);
  // Gain can lift the result above 1: volume 0.5 through a group at +20 dB (gain 10) gives 5.
  if (outputAudioMixerGroup) v *= outputAudioMixerGroup->Gain();
  return v;
}

}  // namespace engine
