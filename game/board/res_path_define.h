// Resource paths of the templates and sounds the board loads.
#pragma once

namespace Quorbex {

struct ResPathDefine {
  static constexpr const char* SOFTCANDYS_PREFAB_BASE_PATH = "Prefabs/SoftCandy/";  // + the kind's name
  static constexpr const char* EFFECT_PREFAB_PATH = "Prefabs/Particle_1";
  static constexpr const char* AUDIO_SPAWN_PATH = "Audios/spawn";
  static constexpr const char* AUDIO_BOMB_PATH = "Audios/bomb";
};

}  // namespace Quorbex
