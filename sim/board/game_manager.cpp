/*
 * Runs the board through calls that must come in order: Awake creates the managers, Start finds
 * the scene objects and passes them to Init, Update plays each frame, and Destroy tears the links
 * down. Init uses the managers without null checks, so it cannot run before Awake. The game-over
 * judgement compares the pieces under the spawn anchor with the height of the warning line and
 * keeps its progress in m_OverTimer. Once m_IsGameOVer is set, Update does nothing until Init or
 * Destroy clears it.
 */
#include "sim/board/game_manager.h"

#include "engine/core/time.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/render/camera.h"
#include "sim/board/audio_manager.h"
#include "sim/board/board_events.h"
#include "sim/board/effect_manager.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_config.h"
#include "sim/board/game_object_path_in_scene_define.h"
#include "sim/board/line_manager.h"
#include "sim/board/score_manager.h"

namespace Quorbex {

using Paths = GameObjectPathInSceneDefine;

GameManager* GameManager::Instance() {
  static GameManager* instance = new GameManager();  // never released: it serves every scene load
  return instance;
}

void GameManager::Awake(engine::Component* mono) {
  m_Mono = engine::Ref<engine::Component>(mono);
  // The new ones are made before the old ones go, so each load has managers of its own.
  auto fruitManager = std::make_unique<FruitManager>();
  auto lineManager = std::make_unique<LineManager>();
  auto effectManager = std::make_unique<EffectManager>();
  auto audioManager = std::make_unique<AudioManager>();
  auto scoreManager = std::make_unique<ScoreManager>();
  m_FruitManager = std::move(fruitManager);
  m_LineManager = std::move(lineManager);
  m_EffectManager = std::move(effectManager);
  m_AudioManager = std::move(audioManager);
  m_ScoreManager = std::move(scoreManager);
  // The game opens its HUD here (game/setup): after the managers, before any piece.
  BoardEvents::Instance().built.Invoke();
}

void GameManager::Start() {
  FindGameObjectInScene();
  BoardContext context;
  context.worldTrans = m_WorldTrans.get();
  context.uiTrans = m_UITrans.get();
  Init(context);
}

namespace {

engine::Transform* FindInScene(const char* name) {
  engine::GameObject* go = engine::GameObject::Find(name);
  return go ? go->transform() : nullptr;
}

engine::Transform* FindUnder(engine::Transform* parent, const char* path) {
  return parent ? parent->Find(path) : nullptr;
}

}  // namespace

// Both parents are looked up before the objects below them, because those paths are relative. A
// parent that is not found leaves its own reference and the ones below it empty.
void GameManager::FindGameObjectInScene() {
  m_WorldTrans = engine::Ref<engine::Transform>(FindInScene(Paths::WORLD_PATH));
  engine::Transform* cameraTrans = FindInScene(Paths::Main_Camera_TRANS_PATH);
  m_WorldCamera = engine::Ref<engine::Camera>(cameraTrans ? cameraTrans->GetComponent<engine::Camera>() : nullptr);
  m_UITrans = engine::Ref<engine::Transform>(FindInScene(Paths::UI_PATH));
  m_Warningline = engine::Ref<engine::Transform>(FindUnder(m_UITrans, Paths::WARNING_LINE_PATH));
  m_ParticleSystem = engine::Ref<engine::Transform>(FindUnder(m_WorldTrans, Paths::PARTICLE_0_PATH));
  m_Cool = engine::Ref<engine::Transform>(FindUnder(m_WorldTrans, Paths::WARNING_Cool_PATH));
  m_SpawnFruitPosTrans = engine::Ref<engine::Transform>(FindUnder(m_UITrans, Paths::SPAWN_FRUIT_POS_TRANS_PATH));
}

void GameManager::Init(const BoardContext& scene) {
  m_IsGameOVer = false;
  m_OverTimer = 0;
  gameOverTime = -1;
  m_ScoreManager->SetScore(0);
  // Copied because the caller's context is const and holds only the scene objects. The pointers
  // added here are borrowed: this object keeps owning the managers.
  BoardContext context = scene;
  context.mono = m_Mono.get();
  context.effects = m_EffectManager.get();
  context.audio = m_AudioManager.get();
  context.score = m_ScoreManager.get();
  context.fruits = m_FruitManager.get();
  // In this order: the fruit manager uses the effects and the sounds, the aim line the fruit manager.
  m_EffectManager->Init(context);
  m_AudioManager->Init(context);
  m_FruitManager->Init(context);
  m_LineManager->Init(context);
}

// Touch control runs first, so the aim line and the judgement see the piece as this frame left it.
// Checking one manager covers the others, since Awake sets them together.
void GameManager::Update() {
  if (m_IsGameOVer || !m_FruitManager) return;
  m_FruitManager->UpdateFruitOperation();
  m_LineManager->UpdateAimlineHandle();
  UpdateJudgeGaveOverAndWarning();
}

void GameManager::Destroy() {
  if (m_FruitManager) m_FruitManager->Destroy();
  if (m_LineManager) m_LineManager->Destroy();
  if (m_EffectManager) m_EffectManager->Destroy();
  if (m_AudioManager) m_AudioManager->Destroy();
  if (m_ScoreManager) {
    // Dropped before the score is zeroed, so the reset at teardown does not call the listener.
    m_ScoreManager->OnValueChanged = nullptr;
    m_ScoreManager->SetScore(0);
  }
  m_WorldTrans.reset();
  m_Warningline.reset();
  m_SpawnFruitPosTrans.reset();
  m_ParticleSystem.reset();
  m_IsGameOVer = false;
}

// Stops at the first piece whose gap, line height minus piece top, passes the test. With the line
// at y 4 and a piece at y 2 whose topmost point is 1 higher, the top is 3 and the gap 1: enough
// for the warning (below 1.5), not for the end (above 0). Without the anchor or the line the
// answer is false, so the game cannot end.
template <class Fn>
bool GameManager::AnyPiece(bool includeCurrent, Fn&& test) {
  if (!m_SpawnFruitPosTrans || !m_Warningline) return false;
  float lineY = m_Warningline->position().y;
  Fruit* current = m_FruitManager ? m_FruitManager->CurFruit() : nullptr;
  for (engine::Transform* child : m_SpawnFruitPosTrans->children()) {
    engine::GameObject* go = child->gameObject();
    if (!go->activeInHierarchy()) continue;
    Fruit* fruit = go->GetComponent<Fruit>();
    if (!fruit) continue;
    engine::PolygonCollider2D* col = fruit->m_CircleCollider2D();
    if (!col || !col->enabled()) continue;
    if (!includeCurrent && fruit == current) continue;
    float top = child->position().y + fruit->GetTopmostPoint().y;
    if (test(lineY - top)) return true;
  }
  return false;
}

// Leaves the current piece out, so that piece alone cannot raise the warning.
bool GameManager::IsGameOverWarning() {
  return AnyPiece(false, [](float gap) { return gap < GameConfig::GAME_OVER_WARNING_LINE_DISTANCE; });
}

// Counts the current piece too, and a top exactly on the line (gap 0) is enough.
bool GameManager::IsJudgeGameOver() {
  return AnyPiece(true, [](float gap) { return gap <= 0; });
}

// Both conditions must hold without a break: a single frame in which either fails puts the timer
// back to 0. At 0.25 s a frame, the fourth such frame in a row reaches 1.0 and ends the game.
void GameManager::UpdateJudgeGaveOverAndWarning() {
  if (!IsGameOverWarning()) {
    m_OverTimer = 0;
    return;
  }
  if (!IsJudgeGameOver()) {
    m_OverTimer = 0;
    return;
  }
  m_OverTimer += engine::Time::deltaTime();
  if (m_OverTimer >= GameConfig::JUDGE_GAME_OVER_TIME_LENGHT) {
    m_IsGameOVer = true;
    gameOverTime = engine::Time::time();
    if (Fruit* current = m_FruitManager->CurFruit()) current->DisableFruit();
    OnGameOver();
  }
}

void GameManager::OnGameOver() {
  m_FruitManager->OnGameOver();
  // The game opens its game-over screen with the score (game/setup).
  BoardEvents::Instance().gameOver.Invoke(m_ScoreManager ? m_ScoreManager->Score() : 0);
}

}  // namespace Quorbex
