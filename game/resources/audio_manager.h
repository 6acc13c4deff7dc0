// AudioManager: the interface sounds of the reward screens (the board plays
// its own through Quorbex::AudioManager). Each sound plays on a scene object
// of its own, "Sound_" + its name, tagged "Sound", a child of the manager's
// object, routed to the mixer group of its PriceType. At most one Voice plays
// at a time. The manager keeps no list: it finds its sounds by tag and name.
//
// Clips are packed under "AudioClip/" ("AudioClip/Audio_UI_ClipCollect").
// The mixer ("Audio/MainMixer" unless the scene sets another) has the groups
// "BGSoundGroup", "GameSoundGroup" and "VoiceGroup" and exposes the volumes
// "BGSoundGroup" and "GameSoundGroup" in decibels for the settings screen.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/audio_mixer.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

enum class PriceType : int {
  BgMusic = 0,    // "BGSoundGroup"
  GameSound = 1,  // "GameSoundGroup"
  Voice = 2,      // "VoiceGroup"
};

class AudioManager : public engine::Component {
  DROVIK_COMPONENT(AudioManager)

public:
  static constexpr const char* SOUND_TAG = "Sound";
  static constexpr const char* DEFAULT_MIXER = "Audio/MainMixer";

  std::shared_ptr<engine::AudioMixer> audioMixer;

  // The registered manager; made on an object "AudioManager" of its own
  // (kept across scene loads) when none is registered yet.
  static AudioManager* instance();

  // Plays "AudioClip/" + soundName; without `loop` the sound object goes
  // when the clip ends. A missing clip logs "Sound: <name> not found!" as a
  // warning and plays nothing. A Voice first cuts off every voice playing.
  void Play(const std::string& soundName, PriceType priceType, bool loop);
  // Ends every sound of that name.
  void Stop(const std::string& soundName);
  // Pauses the sounds of that name that play / resumes those that do not.
  void Pause(const std::string& soundName);
  void UnPause(const std::string& soundName);

protected:
  // Registration: a second manager removes its own object.
  void Awake() override;
  void OnDestroy() override;

private:
  std::shared_ptr<engine::AudioMixerGroup> Group(const char* name) const;
  engine::Routine RemoveWhenDone(engine::Ref<engine::GameObject> sound, float seconds);
  static inline engine::Ref<AudioManager> instance_;
};
