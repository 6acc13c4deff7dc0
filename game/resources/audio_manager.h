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
//
// The settings screen's two switches are kept in the preference store; the
// manager sets the mixer from them when it registers, so a restart keeps
// what the player chose before any sound plays.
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
  // The switches as stored: the state before the last press (1: it was on,
  // so the switch is off now; 0 or absent: on).
  static constexpr const char* MUSIC_SWITCH_KEY = "BGSound";
  static constexpr const char* GAME_SOUND_SWITCH_KEY = "GameSound";
  static constexpr float MUSIC_ON_DB = 0.f;
  static constexpr float GAME_SOUND_ON_DB = -13.f;
  static constexpr float SWITCH_OFF_DB = -80.f;
  // The game's own sounds (AudioClip/): the game scene's music, a button's click, a reward shown.
  static constexpr const char* MUSIC = "bgm";
  static constexpr const char* CLICK_SOUND = "click";
  static constexpr const char* REWARD_SOUND = "reward";

  std::shared_ptr<engine::AudioMixer> audioMixer;

  // The registered manager; made on an object "AudioManager" of its own
  // (kept across scene loads) when none is registered yet.
  static AudioManager* instance();
  // The registered manager, or null; never makes one.
  static AudioManager* registered() { return instance_.get(); }

  // Plays "AudioClip/" + soundName; without `loop` the sound object goes
  // when the clip ends. A missing clip logs "Sound: <name> not found!" as a
  // warning and plays nothing. A Voice first cuts off every voice playing.
  void Play(const std::string& soundName, PriceType priceType, bool loop);
  // Ends every sound of that name.
  void Stop(const std::string& soundName);
  // Pauses the sounds of that name that play / resumes those that do not.
  void Pause(const std::string& soundName);
  void UnPause(const std::string& soundName);
  // True while a sound of that name is playing or paused.
  bool IsPlaying(const std::string& soundName) const;

  // Whether a switch is on, as stored under its key.
  static bool StoredSwitchOn(const char* key);
  // Sets the mixer's music and game-sound volumes from the stored switches.
  void ApplyStoredSwitches();
  // A game sound without looping (the click of a button, a reward), when a manager is registered.
  static void PlayIfRegistered(const std::string& soundName);

protected:
  // Registration: a second manager removes its own object.
  void Awake() override;
  void OnDestroy() override;

private:
  std::shared_ptr<engine::AudioMixerGroup> Group(const char* name) const;
  engine::Routine RemoveWhenDone(engine::Ref<engine::GameObject> sound, float seconds);
  static inline engine::Ref<AudioManager> instance_;
};
