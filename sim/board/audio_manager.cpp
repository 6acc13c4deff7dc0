/*
 * Loads the board's two clips and plays them through a source that Init adds to an object already
 * in the scene. Init has to run before a sound can be heard; until then, and again after Destroy,
 * the play calls do nothing.
 */
#include "sim/board/audio_manager.h"

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "sim/board/game_object_path_in_scene_define.h"
#include "sim/board/res_path_define.h"

namespace Quorbex {

void AudioManager::Init(const BoardContext& context) {
  engine::Transform* worldTrans = context.worldTrans;
  m_SpawnSound = engine::AudioClip::Load(ResPathDefine::AUDIO_SPAWN_PATH);
  m_BombSound = engine::AudioClip::Load(ResPathDefine::AUDIO_BOMB_PATH);
  engine::Transform* holder = worldTrans ? worldTrans->Find(GameObjectPathInSceneDefine::AUDIO_SOURCE_PATH) : nullptr;
  if (!holder) {
    engine::Debug::LogError(std::string("Quorbex.AudioManager") +
                            "/AudioSource()/ audiosSourceGO is null , path = " +
                            GameObjectPathInSceneDefine::AUDIO_SOURCE_PATH);
    // Drops the source of an earlier Init, so the play calls stay silent although both clips are
    // loaded.
    m_AudioSource.reset();
    return;
  }
  auto* source = holder->gameObject()->AddComponent<engine::AudioSource>();
  // The source only serves one-shot calls, so it must not start by itself.
  source->playOnAwake = false;
  source->outputAudioMixerGroup = GameSoundGroup();
  m_AudioSource = engine::Ref<engine::AudioSource>(source);
}

std::shared_ptr<engine::AudioMixerGroup> AudioManager::GameSoundGroup() {
  std::shared_ptr<engine::AudioMixer> mixer = engine::AudioMixer::Load(ResPathDefine::AUDIO_MIXER_PATH);
  if (!mixer) return nullptr;
  auto groups = mixer->FindMatchingGroups(ResPathDefine::AUDIO_GAME_SOUND_GROUP);
  // The first match wins when several groups fit the path.
  return groups.empty() ? nullptr : groups.front();
}

void AudioManager::Destroy() {
  m_SpawnSound.reset();
  m_BombSound.reset();
  m_AudioSource.reset();
}

void AudioManager::PlaySpawnSound() {
  if (m_AudioSource && m_SpawnSound) m_AudioSource->PlayOneShot(m_SpawnSound);
}

void AudioManager::PlayBombSound() {
  if (m_AudioSource && m_BombSound) m_AudioSource->PlayOneShot(m_BombSound);
}

}  // namespace Quorbex
