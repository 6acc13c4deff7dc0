// GameConfig: the board's tuning record, a component of the game scene: the
// spawn table, the praise images, the merge curves and durations, the drop
// velocity. The constants are the board's fixed rules.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/sprite.h"
#include "engine/tween/animation_curve.h"
#include "sim/board/fruit_spawn_config.h"

namespace Quorbex {

class GameConfig : public engine::Component {
  DROVIK_COMPONENT(GameConfig)

  static constexpr float FRUIT_SCALE = 1.0f;                    // factor on a new piece's template scale
  static constexpr float FRUIT_SPAWN_INTERVAL_TIME = 1.0f;      // seconds before the next piece comes
  static constexpr float JUDGE_GAME_OVER_TIME_LENGHT = 1.0f;    // seconds the over condition must hold
  static constexpr float GAME_OVER_WARNING_LINE_DISTANCE = 1.5f;  // world units below the line
  static constexpr int COMPOUND_FRUIT_BASE_SCORE = 10;          // score per merge, times the merged kind

  static constexpr int FLOATING_IMAGE_COUNT = 9;

  GameConfig();

  std::vector<Quorbex::FruitSpawnConfig> FruitSpawnConfig;              // the spawn table, in table order
  std::vector<std::shared_ptr<engine::Sprite>> floatingImageSprites;    // 9 praise images
  float ReduceTime = 0.5f;          // seconds of the shrink of two merging pieces
  float ReduceScaleFactor = 0.5f;   // end scale of that shrink, times the start scale
  engine::AnimationCurve ReduceCurve;
  float EnlargeDuration = 1.0f;     // seconds of the growth of a merged piece
  float EnlargeScaleFactor = 0.5f;  // start scale of that growth, ending at 1
  engine::AnimationCurve EnlargeCurve;
  engine::Vector2 FallVelocity;     // world units / s given to a dropped piece and its joints
  float floatCharacterJudgmentTime = 0;  // seconds: window of consecutive merges

  // The scene's GameConfig, cached; looked up again when the cached one is
  // gone (after a reload). Null, with the error "GameConfig instance not
  // found in the scene.", when the scene has none.
  static GameConfig* Instance();

  template <class V>
  void Fields(V& v) {
    v("FruitSpawnConfig", FruitSpawnConfig);
    v("floatingImageSprites", floatingImageSprites);
    v("ReduceTime", ReduceTime);
    v("ReduceScaleFactor", ReduceScaleFactor);
    v("ReduceCurve", ReduceCurve);
    v("EnlargeDuration", EnlargeDuration);
    v("EnlargeScaleFactor", EnlargeScaleFactor);
    v("EnlargeCurve", EnlargeCurve);
    v("FallVelocity", FallVelocity);
    v("floatCharacterJudgmentTime", floatCharacterJudgmentTime);
  }

protected:
  void Awake() override;

private:
  static inline engine::Ref<GameConfig> instance_;
};

}  // namespace Quorbex
