// FruitManager: the pieces of the board. Loads the eleven piece templates,
// chooses the kind of the next piece, brings it to the spawn point one second
// after each release, lets the finger slide it inside the screen's width,
// drops it on release, merges two touching pieces of a kind into one of the
// next kind (score, effect, sound, praise for runs, reward on the HUD), and
// freezes every piece at game over.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_series_type.h"
#include "sim/board/fruit_spawn_config.h"
#include "sim/board/i_manager.h"

namespace engine {
class Camera;
class Collision2D;
class Sprite;
}  // namespace engine


namespace Quorbex {

class EffectManager;
class AudioManager;
class ScoreManager;

class FruitManager : public IManager {
public:
  std::vector<engine::Ref<engine::GameObject>> m_FuritPrefabList;  // piece templates in kind order
  engine::Ref<engine::Transform> m_SpawnFruitPosTrans;             // "Canvas/SpawnFruitPos": spawn point and parent of every piece
  engine::Ref<engine::Camera> m_MainCamera;                        // the world camera
  EffectManager* m_EffectManager = nullptr;
  AudioManager* m_AudioManager = nullptr;
  ScoreManager* m_ScoreManager = nullptr;
  engine::Ref<Fruit> m_CurFruit;          // the last piece brought to the spawn point
  float m_FruitXLeftLimitValue = 0;       // world x of the left screen edge at the anchor's depth
  float m_FruitXRightLimitValue = 0;      // world x of the right screen edge at the anchor's depth
  engine::Coroutine scaleCoroutine;       // growth routine of the last merged piece
  bool m_IsFalled = false;                // the current piece has been released
  bool m_FirstDropTold = false;           // this game's first drop was told (BoardEvents::firstDrop)
  bool m_IsCanSpawn = false;              // a release may start bringing the next piece
  bool m_IsSpeedUp = false;               // the current piece has not been dropped yet
  bool isMove = false;                    // a new piece has come and the finger has not been down since
  std::string level;                      // text of the praise level
  engine::Ref<engine::Component> m_Mono;  // host of the timed routines (GameStart)
  float m_LastCompoundTime = 0;           // seconds of game time
  int32_t m_ConsecutiveCompounds = 0;
  bool stopScaleCoroutine = false;

  // Facts of the run, kept for the autoplay report and the tests.
  struct MergeRecord {
    float time = 0;  // game time of the merge, seconds
    FruitSeriesType made = FruitSeriesType::SoftCandy;  // the kind the merge makes
    engine::Vector2 place;  // world contact point where the new piece appears
  };
  struct PraiseRecord {
    float time = 0;  // game time the image appeared, seconds
    std::string text;
  };
  struct RewardRecord {
    float time = 0;              // game time the growth completed, seconds
    engine::Vector2 screenPosition;  // where the piece stood, screen pixels (main camera)
  };
  std::vector<MergeRecord> mergeLog;
  std::vector<PraiseRecord> praiseLog;
  std::vector<RewardRecord> rewardLog;

  // manager: [0] the routine host, [1] EffectManager, [2] AudioManager, [3] ScoreManager.
  void Init(const BoardContext& context) override;
  void Update() override { UpdateFruitOperation(); }
  // Destroys every piece (last child first) and drops the templates and collaborators.
  void Destroy() override;

  // ---- piece catalogue ----
  void LoadFruitsPrefab();
  FruitSpawnConfig* GetFruitSpawnConfig(FruitSeriesType kind);
  int GetSpawnedFruitsCount(FruitSeriesType kind);
  int GetMaxSpawnCount(FruitSeriesType kind);
  FruitSeriesType GenerateRandomFruitType();

  // ---- control ----
  void UpdateFruitOperation();
  bool IsMouseOverUI() const;
  void UpdateCurFuritPos();
  engine::Vector3 ClampFruitPos(engine::Vector3 pos);
  // Waits FRUIT_SPAWN_INTERVAL_TIME, then brings a piece of a random kind
  // to `pos` under `parent` unless the game is over.
  engine::Routine SpawnRandomFruit(engine::Vector3 pos, engine::Ref<engine::Transform> parent);
  // With the spawn sound.
  Fruit* SpawnFruit(FruitSeriesType kind, engine::Vector3 pos, engine::Transform* parent);
  // Creates a piece; null when the kind has no spawn row or no template.
  Fruit* SpawnFruit(FruitSeriesType kind, engine::Vector3 pos, engine::Transform* parent, bool isCompound);
  Fruit* CurFruit() const { return m_CurFruit.get(); }

  // Freezes every piece under the spawn anchor.
  void OnGameOver();

  // ---- merging ----
  // The callback of every piece at a touch of its own kind: only the event
  // of the upper piece (on equal height, the right-hand one) merges.
  void OnCompoundAction(const engine::Collision2D& col, Fruit* toColFruit);
  // Merges toColFruit and the other piece of `col` into one of the next kind.
  void CompoundHandle(const engine::Collision2D& col, Fruit* toColFruit);
  // Shrinks the piece by ReduceScaleFactor over ReduceTime (ReduceCurve),
  // then destroys it and calls onComplete.
  engine::Routine ScaleAndDestroyFruit(engine::Ref<Fruit> fruit, std::function<void()> onComplete);
  // Grows a merged piece from EnlargeScaleFactor to 1 over EnlargeDuration
  // (EnlargeCurve) and then pays the merge reward; a later merge that sets
  // stopScaleCoroutine ends it at full size without the reward.
  engine::Routine ScaleAndResetFruit(engine::Ref<Fruit> fruit);
  // Waits for the end of a run of merges, then shows the praise image.
  engine::Routine CountConsecutiveCompoundTime();
  // Shows the praise image of `level` on GameManager.m_Cool for one second.
  engine::Routine PopupFloatingImage(std::string level);
  // The praise image of a text ("Level1Low" … "Level3High"); any other text gives the first.
  std::shared_ptr<engine::Sprite> GetFloatingImageSprite(const std::string& level);
  static int FloatingImageIndex(const std::string& level);

  // ---- largest-candy exit ----
  // Removes the piece from the board and raises BoardEvents::bigCandyFlight
  // from where it stood; the burst of GameManager.m_ParticleSystem goes off
  // when the flight's image has pulsed (BurstAfterFlight).
  void SoftCandyMove(engine::Ref<Fruit> fruit);
  // Waits out BoardFlight's phases as the HUD's flight does, then plays the burst.
  engine::Routine BurstAfterFlight();
  // A world point seen by the main camera, in screen pixels; (0, 0) without a camera.
  engine::Vector2 ScreenPoint(engine::Vector3 world) const;

private:
  void AfterLowerShrunk(engine::Ref<Fruit> upper, FruitSeriesType compoundFruitType);
  void AfterUpperShrunk(engine::Ref<Fruit> upper, FruitSeriesType colFruitId);
  void PaySyntheticReward(Fruit* fruit);
};

}  // namespace Quorbex
