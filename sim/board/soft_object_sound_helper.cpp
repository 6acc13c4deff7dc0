/*
 * Plays a random impact sound when a piece collides, through an audio source it adds to the piece
 * at start and routes to the game sound group.
 */
#include "sim/board/soft_object_sound_helper.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/physics/rigidbody2d.h"
#include "sim/board/audio_manager.h"

namespace Quorbex {

void SoftObjectSoundHelper::Start() {
  audioSource = gameObject()->AddComponent<engine::AudioSource>();
  audioSource->playOnAwake = false;
  audioSource->outputAudioMixerGroup = AudioManager::GameSoundGroup();
}

void SoftObjectSoundHelper::OnCollisionEnter2D(const engine::Collision2D&) {
  if (!audioSource || !rigidbody || !demo) return;
  // A hit while a sound is still playing is dropped, not queued.
  if (audioSource->isPlaying()) return;
  float speed = rigidbody->velocity().magnitude();
  if (!(speed > MinVelocityForSound)) return;
  const auto& sounds = demo->CollideSounds;
  if (sounds.empty()) return;
  audioSource->clip = sounds[size_t(engine::Random::Range(0, int(sounds.size())))];
  // Speed 15 plays at volume 0.5; 30 and above play at 1.
  audioSource->volume = std::min(speed / MaxVelocityForSound, 1.f);
  audioSource->Play();
}

}  // namespace Quorbex
