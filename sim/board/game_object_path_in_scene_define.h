// Names and paths of the scene objects the board looks up.
#pragma once

namespace Quorbex {

struct GameObjectPathInSceneDefine {
  static constexpr const char* WORLD_PATH = "World";                       // whole scene
  static constexpr const char* UI_PATH = "UI";                             // whole scene
  static constexpr const char* Main_Camera_TRANS_PATH = "Main Camera";     // whole scene; child of "World"
  static constexpr const char* WARNING_LINE_PATH = "Canvas/Warningline";   // under "UI"
  static constexpr const char* SPAWN_FRUIT_POS_TRANS_PATH = "Canvas/SpawnFruitPos";  // under "UI"
  static constexpr const char* AIM_LINE_PATH = "Canvas/AimLine";           // under "UI"
  static constexpr const char* BORDERLINE_LEFT_PATH = "BorderLine_Left";   // under "World"
  static constexpr const char* BORDERLINE_RIGHT_PATH = "BorderLine_Right"; // under "World"
  static constexpr const char* PARTICLE_0_PATH = "Particle_0";             // under "World"
  static constexpr const char* WARNING_Cool_PATH = "Cool";                 // under "World"
  static constexpr const char* AUDIO_SOURCE_PATH = "AudioSource";          // under "World"
};

}  // namespace Quorbex
