// AudioSource: plays clips from a scene object, through an optional mixer
// group. One main clip (Play, Pause, UnPause, Stop) plus any number of
// overlapping one-shots (PlayOneShot). Every sound is timed by the frame
// clock in unscaled seconds: a clip that is not looping ends after exactly
// its length of frames, with or without an audio device.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Component {
  DROVIK_COMPONENT(AudioSource)

  std::shared_ptr<AudioClip> clip;  // what Play plays
  bool loop = false;                // Play repeats the clip until stopped
  float volume = 1.f;               // linear, 0..1
  bool mute = false;                // silent, but still timed
  bool playOnAwake = true;          // Play when enabled, if a clip is set
  // Null: straight to the output, past every mixer group.
  std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;

  template <class V>
  void Fields(V& v) {
    v("clip", clip);
    v("loop", loop);
    v("volume", volume);
    v("mute", mute);
    v("playOnAwake", playOnAwake);
    v("outputAudioMixerGroup", outputAudioMixerGroup);
  }

  AudioSource() = default;
  ~AudioSource() override;

  // Starts `clip` from the beginning (restarting it if it plays). Logs a
  // warning and does nothing without a clip or on a disabled source.
  void Play();
  // Pauses every sound of this source, one-shots included; UnPause resumes them.
  void Pause();
  void UnPause();
  // Ends every sound of this source.
  void Stop();
  // Plays `shot` once over whatever already plays, at volume × volumeScale.
  void PlayOneShot(const std::shared_ptr<AudioClip>& shot, float volumeScale = 1.f);

  // True while any sound of this source advances (not paused, not ended).
  bool isPlaying() const;
  // True while the main clip is paused.
  bool isPaused() const;
  // Seconds into the main clip; 0 when it is not playing.
  float time() const;
  // What the device hears right now, linear: volume, mute and the gain of
  // the output group with its parents.
  float audibleVolume() const;

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  uint64_t mainVoice_ = 0;
};

}  // namespace engine
