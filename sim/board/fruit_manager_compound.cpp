// FruitManager's merging: which contact event merges, the shrink of the two
// pieces, the new piece and its growth, score, runs of merges and their praise
// image, the reward raised when a growth completes, and the pass
// counted when the largest kind completes its growth.
#include <algorithm>
#include <array>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/rect_transform_utility.h"
#include "sim/board/audio_manager.h"
#include "sim/board/effect_manager.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_config.h"
#include "sim/board/game_manager.h"
#include "sim/board/score_manager.h"
#include "sim/board/board_events.h"

namespace Quorbex {

namespace {

const engine::Vector3 ONE{1, 1, 1};

// Size suffix of the praise text by the kind a merge makes.
const char* SizeSuffix(FruitSeriesType made) {
  int k = int(made);
  if (k <= 6) return "Low";
  if (k <= 9) return "Mid";
  return "High";
}

void SetScale(Fruit* fruit, engine::Vector3 scale) { fruit->transform()->SetLocalScale(scale); }

float JudgmentWindow() {
  GameConfig* config = GameConfig::Instance();
  return config ? config->floatCharacterJudgmentTime : 0.f;
}

}  // namespace

void FruitManager::OnCompoundAction(const engine::Collision2D& col, Fruit* toColFruit) {
  engine::GameObject* other = col.gameObject();
  Fruit* otherFruit = other ? other->GetComponent<Fruit>() : nullptr;
  if (!toColFruit || !otherFruit) return;
  // Both pieces get an event; the upper one's merges (on equal height the
  // right-hand one's), so two pieces at the same place never merge.
  engine::Vector3 a = toColFruit->transform()->position();
  engine::Vector3 b = otherFruit->transform()->position();
  if (b.y < a.y || (b.y == a.y && b.x < a.x)) CompoundHandle(col, toColFruit);
}

void FruitManager::CompoundHandle(const engine::Collision2D& col, Fruit* toColFruit) {
  engine::GameObject* other = col.gameObject();
  Fruit* lower = other ? other->GetComponent<Fruit>() : nullptr;
  Fruit* upper = toColFruit;
  if (!upper || !lower) return;
  engine::Debug::Log("融合 " + FruitSeriesTypeName(upper->FruitType()) + " ============");
  lower->isCollider = false;
  upper->isCollider = false;

  const float now = engine::Time::time();
  if (now - m_LastCompoundTime < JudgmentWindow()) {
    m_ConsecutiveCompounds += 1;
    engine::Debug::Log("连续合成次数：" + std::to_string(m_ConsecutiveCompounds));
    if (m_ConsecutiveCompounds >= 2 && m_Mono) m_Mono->StartCoroutine(CountConsecutiveCompoundTime());
  } else {
    m_ConsecutiveCompounds = 0;
    engine::Debug::Log("连续合成次数：" + std::to_string(0));
  }
  m_LastCompoundTime = now;

  const FruitSeriesType colFruitId = upper->FruitType();
  const FruitSeriesType compoundFruitType = FruitSeriesType(int(colFruitId) + 1);
  mergeLog.push_back(MergeRecord{now, compoundFruitType, upper->colliderV2});

  // One flag for the whole board: every growth still running stops at full
  // size, unpaid, and the two pieces start their shrink from full size.
  if (scaleCoroutine) {
    stopScaleCoroutine = true;
    SetScale(lower, ONE);
    SetScale(upper, ONE);
  }
  if (!m_Mono) return;
  engine::Ref<Fruit> upperRef(upper);
  m_Mono->StartCoroutine(ScaleAndDestroyFruit(
      engine::Ref<Fruit>(lower), [this, upperRef, compoundFruitType] { AfterLowerShrunk(upperRef, compoundFruitType); }));
  m_Mono->StartCoroutine(
      ScaleAndDestroyFruit(upperRef, [this, upperRef, colFruitId] { AfterUpperShrunk(upperRef, colFruitId); }));
}

engine::Routine FruitManager::ScaleAndDestroyFruit(engine::Ref<Fruit> fruit, std::function<void()> onComplete) {
  GameConfig* config = GameConfig::Instance();
  if (!fruit || !config) co_return;
  const float start = engine::Time::time();
  const float duration = config->ReduceTime;
  const engine::AnimationCurve curve = config->ReduceCurve;
  const engine::Vector3 from = fruit->transform()->localScale();
  const engine::Vector3 to = from * config->ReduceScaleFactor;
  while (engine::Time::time() < start + duration) {
    // A piece taken away with the scene ends its shrink with it.
    if (!fruit) co_return;
    float t = std::clamp((engine::Time::time() - start) / duration, 0.f, 1.f);
    SetScale(fruit.get(), from + (to - from) * curve.Evaluate(t));
    co_await engine::NextFrame();
  }
  if (!fruit) co_return;
  // Destruction lands at the end of the frame, so both completions of a
  // merge still read the upper piece's contact point and spin.
  engine::Destroy(fruit->gameObject());
  if (onComplete) onComplete();
}

void FruitManager::AfterLowerShrunk(engine::Ref<Fruit> upper, FruitSeriesType compoundFruitType) {
  const int32_t n = m_ConsecutiveCompounds;
  if (n == 2) level = "Level1";
  else if (n == 3) level = "Level2";
  else if (n >= 4) level = "Level3";
  level += SizeSuffix(compoundFruitType);
  if (!upper) return;
  engine::Vector2 at = upper->colliderV2;
  Fruit* made = SpawnFruit(compoundFruitType, engine::Vector3(at.x, at.y, 0), m_SpawnFruitPosTrans.get(), true);
  engine::Rigidbody2D* from = upper->m_Rigidbody2D();
  engine::Rigidbody2D* to = made ? made->m_Rigidbody2D() : nullptr;
  if (from && to) to->SetAngularVelocity(from->angularVelocity());
}

void FruitManager::AfterUpperShrunk(engine::Ref<Fruit> upper, FruitSeriesType colFruitId) {
  if (!upper) return;
  engine::Vector2 at = upper->colliderV2;
  if (m_EffectManager) m_EffectManager->ShowEffect(engine::Vector3(at.x, at.y, 0));
  if (m_AudioManager) m_AudioManager->PlayBombSound();
  const int32_t points = int32_t(colFruitId) * GameConfig::COMPOUND_FRUIT_BASE_SCORE;
  if (points != 0 && m_ScoreManager) m_ScoreManager->SetScore(m_ScoreManager->Score() + points);
}

engine::Routine FruitManager::ScaleAndResetFruit(engine::Ref<Fruit> fruit) {
  GameConfig* config = GameConfig::Instance();
  if (!fruit || !config) co_return;
  const float start = engine::Time::time();
  const float duration = config->EnlargeDuration;
  const engine::AnimationCurve curve = config->EnlargeCurve;
  const engine::Vector3 from = ONE * config->EnlargeScaleFactor;
  const engine::Vector3 to = ONE;
  SetScale(fruit.get(), from);
  stopScaleCoroutine = false;
  while (engine::Time::time() < start + duration) {
    if (!fruit) co_return;  // merged again and gone before its growth ended
    if (stopScaleCoroutine) {
      // Stopped by a later merge: full size, no reward, and the handle is
      // left as it is for the growth that merge starts.
      SetScale(fruit.get(), ONE);
      co_return;
    }
    float t = std::clamp((engine::Time::time() - start) / duration, 0.f, 1.f);
    SetScale(fruit.get(), from + (to - from) * curve.Evaluate(t));
    co_await engine::NextFrame();
  }
  if (!fruit) co_return;
  PaySyntheticReward(fruit.get());
  SetScale(fruit.get(), ONE);
  if (fruit->FruitType() == FruitSeriesType::SoftCandy10) {
    // The pass is counted first (the game sends its calls then), then the piece flies.
    BoardEvents::Instance().passCounted.Invoke();
    SoftCandyMove(fruit);
  }
  scaleCoroutine = {};
}

void FruitManager::PaySyntheticReward(Fruit* fruit) {
  const engine::Vector2 screenPosition = ScreenPoint(fruit->transform()->position());
  rewardLog.push_back(RewardRecord{engine::Time::time(), screenPosition});
  BoardEvents::Instance().reward.Invoke(
      BoardReward{screenPosition, fruit->transform()->position(), int32_t(fruit->FruitType())});
}

engine::Routine FruitManager::CountConsecutiveCompoundTime() {
  while (true) {
    co_await engine::NextFrame();
    if (engine::Time::time() - m_LastCompoundTime >= JudgmentWindow()) {
      if (m_Mono) m_Mono->StartCoroutine(PopupFloatingImage(level));
      co_return;
    }
  }
}

engine::Routine FruitManager::PopupFloatingImage(std::string level) {
  engine::Ref<engine::Transform> cool = GameManager::Instance()->m_Cool;
  if (!cool) co_return;
  if (auto* image = cool->GetComponent<engine::SpriteRenderer>()) image->sprite = GetFloatingImageSprite(level);
  cool->gameObject()->SetActive(true);
  // Every counting routine of a run starts the same popup in the same frame: one image shown.
  const float now = engine::Time::time();
  if (praiseLog.empty() || praiseLog.back().time != now || praiseLog.back().text != level)
    praiseLog.push_back(PraiseRecord{now, level});
  co_await engine::WaitForSeconds(1.0f);
  if (cool) cool->gameObject()->SetActive(false);
}

int FruitManager::FloatingImageIndex(const std::string& level) {
  static const std::array<const char*, GameConfig::FLOATING_IMAGE_COUNT> TEXTS = {
      "Level1Low", "Level1Mid", "Level1High", "Level2Low", "Level2Mid",
      "Level2High", "Level3Low", "Level3Mid", "Level3High"};
  for (size_t i = 0; i < TEXTS.size(); ++i)
    if (level == TEXTS[i]) return int(i);
  return 0;
}

std::shared_ptr<engine::Sprite> FruitManager::GetFloatingImageSprite(const std::string& level) {
  GameConfig* config = GameConfig::Instance();
  if (!config) return nullptr;
  size_t index = size_t(FloatingImageIndex(level));
  return index < config->floatingImageSprites.size() ? config->floatingImageSprites[index] : nullptr;
}

}  // namespace Quorbex
