// AudioManager (board): plays the spawn and merge sounds through one sound
// source on the scene object "AudioSource" under "World", routed to the
// mixer's game-sound group like every other game sound.
#pragma once
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "sim/board/i_manager.h"

namespace Quorbex {

class AudioManager : public IManager {
public:
  std::shared_ptr<engine::AudioClip> m_SpawnSound;  // "Audios/spawn"
  std::shared_ptr<engine::AudioClip> m_BombSound;   // "Audios/bomb"
  engine::Ref<engine::AudioSource> m_AudioSource;   // added by Init; empty: the board is silent

  // Loads both clips and adds a sound source to "AudioSource" under worldTrans.
  void Init(const BoardContext& context) override;
  void Update() override {}
  void Destroy() override;

  // One shot of each sound, overlapping whatever plays on the source.
  void PlaySpawnSound();
  void PlayBombSound();

  // The game-sound group of the game's mixer; null (the default output) when the mixer lacks it.
  static std::shared_ptr<engine::AudioMixerGroup> GameSoundGroup();
};

}  // namespace Quorbex
