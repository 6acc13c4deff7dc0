// GameManager: the one board controller of the process. GameStart hands it
// the game scene's lifecycle; it builds the board managers (and tells
// BoardEvents::built, on which the game opens its HUD), finds the scene objects, initialises the managers in a fixed order, runs
// touch control, the aim line and the game-over judgement every frame, and
// tears the managers down with the scene. The object itself lives as long as
// the process and serves every load of the game scene.
#pragma once
#include <memory>

#include "engine/core/game_object.h"
#include "sim/board/i_manager.h"

namespace engine {
class Camera;
}

namespace Quorbex {

class FruitManager;
class LineManager;
class EffectManager;
class AudioManager;
class ScoreManager;
class Fruit;

class GameManager : public IManager {
public:
  std::unique_ptr<FruitManager> m_FruitManager;
  std::unique_ptr<LineManager> m_LineManager;
  std::unique_ptr<EffectManager> m_EffectManager;
  std::unique_ptr<AudioManager> m_AudioManager;
  std::unique_ptr<ScoreManager> m_ScoreManager;
  engine::Ref<engine::Transform> m_WorldTrans;          // "World"
  engine::Ref<engine::Transform> m_UITrans;             // "UI"
  engine::Ref<engine::Transform> m_Warningline;         // "Canvas/Warningline": its world y is the game-over line
  engine::Ref<engine::Transform> m_SpawnFruitPosTrans;  // "Canvas/SpawnFruitPos"
  engine::Ref<engine::Camera> m_WorldCamera;            // camera of "Main Camera"
  engine::Ref<engine::Transform> m_Cool;                // "Cool": the floating praise image
  engine::Ref<engine::Transform> m_ParticleSystem;      // "Particle_0"
  bool m_IsGameOVer = false;
  float m_OverTimer = 0;                                // seconds the over condition has held
  engine::Ref<engine::Component> m_Mono;                // GameStart: host of the board's routines

  static GameManager* Instance();
  bool GameOver() const { return m_IsGameOVer; }

  // At scene creation: new managers (earlier ones dropped), then BoardEvents::built.
  void Awake(engine::Component* mono);
  // Before the first frame: FindGameObjectInScene, then Init.
  void Start();
  void FindGameObjectInScene();
  void Init(const BoardContext& context) override;
  void Update() override;
  void Destroy() override;

  bool IsGameOverWarning();
  bool IsJudgeGameOver();
  void UpdateJudgeGaveOverAndWarning();
  void OnGameOver();

  // Game time (seconds) at which the game ended; negative while it runs.
  float gameOverTime = -1;

private:
  GameManager() = default;
  // Eligible pieces under the spawn anchor in child order, with their gap
  // to the line (world units, positive below it).
  template <class Fn>
  bool AnyPiece(bool includeCurrent, Fn&& test);
};

}  // namespace Quorbex
