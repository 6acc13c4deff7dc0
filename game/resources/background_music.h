// BackgroundMusic: starts the game's music when its scene starts (the game
// scene has one). The music loops on the mixer's music group through the
// interface sound manager, so the settings screen's music switch turns it
// down, and it goes on when the scene is loaded again for a new game.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "game/resources/audio_manager.h"

class BackgroundMusic : public engine::Component {
  DROVIK_COMPONENT(BackgroundMusic)

public:
  std::string soundName = AudioManager::MUSIC;  // under "AudioClip/"

  template <class V>
  void Fields(V& v) {
    v("soundName", soundName);
  }

protected:
  void Start() override;
};
