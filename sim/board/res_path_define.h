// Resource paths of the templates and sounds the board loads.
#pragma once

namespace Quorbex {

struct ResPathDefine {
  static constexpr const char* SOFTCANDYS_PREFAB_BASE_PATH = "Prefabs/SoftCandy/";  // + the kind's name
  static constexpr const char* EFFECT_PREFAB_PATH = "Prefabs/Particle_1";
  static constexpr const char* AUDIO_SPAWN_PATH = "Audios/spawn";
  static constexpr const char* AUDIO_BOMB_PATH = "Audios/bomb";
  // The game's mixer and the group the board's sounds play through, so the
  // settings screen's game-sound switch reaches them too.
  static constexpr const char* AUDIO_MIXER_PATH = "Audio/MainMixer";
  static constexpr const char* AUDIO_GAME_SOUND_GROUP = "GameSoundGroup";
};

}  // namespace Quorbex
