/*
 * Starts the looping music unless a sound of that name still exists.
 */
#include "game/resources/background_music.h"

#include "game/resources/audio_manager.h"

void BackgroundMusic::Start() {
  AudioManager* audio = AudioManager::instance();
  if (audio && !audio->IsPlaying(soundName)) audio->Play(soundName, PriceType::BgMusic, true);
}
