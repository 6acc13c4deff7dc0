/*
 * Brings pieces to the spawn point, lets the pointer slide them and drops them on release. Init
 * loads the templates, works out the side limits and starts SpawnRandomFruit, which waits, draws a
 * kind by weight and sets the current piece. From then on UpdateFruitOperation moves that piece
 * or, on release, drops it and starts the next wait. The flags m_IsFalled, m_IsSpeedUp and
 * m_IsCanSpawn carry the turn between these steps, while the spawn counts live in GameConfig's
 * table.
 */
#include "sim/board/fruit_manager.h"

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/collision2d.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "sim/board/audio_manager.h"
#include "sim/board/board_events.h"
#include "sim/board/board_pointer.h"
#include "sim/board/effect_manager.h"
#include "sim/board/game_config.h"
#include "sim/board/game_manager.h"
#include "sim/board/game_object_path_in_scene_define.h"
#include "sim/board/res_path_define.h"
#include "sim/board/score_manager.h"
#include "sim/board/tools.h"

namespace Quorbex {

namespace {
const std::string CLASS_NAME = "Quorbex.FruitManager";
}

void FruitManager::Init(const BoardContext& context) {
  engine::Transform* uiTrans = context.uiTrans;
  m_FuritPrefabList.clear();
  LoadFruitsPrefab();
  m_SpawnFruitPosTrans = engine::Ref<engine::Transform>(
      uiTrans ? uiTrans->Find(GameObjectPathInSceneDefine::SPAWN_FRUIT_POS_TRANS_PATH) : nullptr);
  // GameManager's instance must exist before Init runs, as it is used here without a test.
  m_MainCamera = engine::Ref<engine::Camera>(GameManager::Instance()->m_WorldCamera.get());
  if (m_SpawnFruitPosTrans && m_MainCamera) {
    // The limits are worked out once, from screen x 0 and the screen's full width; they do not
    // follow a later change of the screen size.
    m_FruitXLeftLimitValue = Tools::ScreenPosToWorldPos(m_SpawnFruitPosTrans, m_MainCamera, {0, 0}).x;
    m_FruitXRightLimitValue =
        Tools::ScreenPosToWorldPos(m_SpawnFruitPosTrans, m_MainCamera, {float(engine::Screen::width()), 0}).x;
  }
  m_Mono = engine::Ref<engine::Component>(context.mono);
  m_EffectManager = context.effects;
  m_AudioManager = context.audio;
  m_ScoreManager = context.score;
  // Started last, when templates, limits and collaborators are in place. The first piece thus
  // comes without a release.
  if (m_Mono && m_SpawnFruitPosTrans)
    m_Mono->StartCoroutine(SpawnRandomFruit(m_SpawnFruitPosTrans->position(), m_SpawnFruitPosTrans));
}

void FruitManager::Destroy() {
  if (m_SpawnFruitPosTrans) {
    const auto& children = m_SpawnFruitPosTrans->children();
    // Going from the last child down keeps the remaining indices valid even if a destroyed child
    // leaves the list at once.
    for (int i = int(children.size()) - 1; i >= 0; --i) engine::Destroy(children[size_t(i)]->gameObject());
  }
  m_FuritPrefabList.clear();
  m_SpawnFruitPosTrans.reset();
  m_Mono.reset();
  m_EffectManager = nullptr;
  m_AudioManager = nullptr;
  m_ScoreManager = nullptr;
  scaleCoroutine = {};
}

// ---- piece catalogue ----

void FruitManager::LoadFruitsPrefab() {
  m_FuritPrefabList.clear();
  for (int k = 0; k < int(FruitSeriesType::SUM_COUNT); ++k) {
    std::string name = FruitSeriesTypeName(FruitSeriesType(k));
    engine::Debug::Log(CLASS_NAME + "/LoadFruitsPrefab()/ " + name);
    std::string path = std::string(ResPathDefine::SOFTCANDYS_PREFAB_BASE_PATH) + name;
    engine::GameObject* prefab = engine::Resources::LoadPrefab(path);
    if (!prefab) {
      engine::Debug::LogError(CLASS_NAME + "/LoadFruitsPrefab()/fruit is null, path =  " + path);
      continue;
    }
    m_FuritPrefabList.emplace_back(prefab);
  }
}

// Returns the first row of the kind, as a pointer into GameConfig's own table: a count changed
// through it stays changed for later calls.
FruitSpawnConfig* FruitManager::GetFruitSpawnConfig(FruitSeriesType kind) {
  GameConfig* config = GameConfig::Instance();
  if (!config) return nullptr;
  for (auto& row : config->FruitSpawnConfig)
    if (row.fruitType == kind) return &row;
  return nullptr;
}

int FruitManager::GetSpawnedFruitsCount(FruitSeriesType kind) {
  FruitSpawnConfig* row = GetFruitSpawnConfig(kind);
  return row ? row->spawnedFruitsCount : 0;
}

int FruitManager::GetMaxSpawnCount(FruitSeriesType kind) {
  FruitSpawnConfig* row = GetFruitSpawnConfig(kind);
  return row ? row->maxSpawnCount : 0;
}

FruitSeriesType FruitManager::GenerateRandomFruitType() {
  std::vector<FruitSeriesType> candidates;
  if (GameConfig* config = GameConfig::Instance()) {
    for (const auto& row : config->FruitSpawnConfig) {
      if (row.spawnWeight < 1) continue;
      int count = GetSpawnedFruitsCount(row.fruitType);
      int limit = GetMaxSpawnCount(row.fruitType);
      // A negative limit means no limit, while a limit of 0 keeps the kind out of the draw.
      if (count < limit || limit < 0) candidates.push_back(row.fruitType);
    }
  }
  // Weights come from the first row of each kind; 64 bits so a table of huge weights cannot overflow.
  std::vector<int64_t> weights;
  int64_t total = 0;
  for (FruitSeriesType kind : candidates) {
    FruitSpawnConfig* row = GetFruitSpawnConfig(kind);
    int64_t w = row ? row->spawnWeight : 0;
    weights.push_back(w);
    total += w;
  }
  int64_t r = 0;
  if (total > 0) {
    r = total <= INT32_MAX ? engine::Random::Range(0, int(total))
                           : int64_t(std::uniform_int_distribution<int64_t>(0, total - 1)(engine::Random::Generator()));
  }
  int64_t sum = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    // The weights lie end to end on a line and r picks a spot on it. With weights 5, 3, 2 and r =
    // 6, the sum 5 is not above 6 but 8 is, so the second candidate is chosen.
    sum += weights[i];
    if (r < sum) return candidates[i];
  }
  // Reached when there is no candidate, for example when every kind has met its limit or there is
  // no GameConfig.
  return FruitSeriesType::SoftCandy;
}

// ---- control ----

bool FruitManager::IsMouseOverUI() const {
  // A press that began on a popup or a HUD panel stays the UI's until it is released.
  return BoardPointer::HeldByScreens();
}

void FruitManager::UpdateFruitOperation() {
  // Without a press, hold or release there is nothing to do; the UI test
  // (a raycast through every canvas) is only paid for pointer activity.
  if (!engine::Input::GetMouseButton(0) && !engine::Input::GetMouseButtonUp(0)) return;
  // The UI test stands first so that BoardPointer, and with it the observer, also hears of the
  // frame of the press. The press itself moves nothing; sliding begins with the next held frame.
  if (IsMouseOverUI() || engine::Input::GetMouseButtonDown(0)) return;
  if (engine::Input::GetMouseButton(0)) {
    UpdateCurFuritPos();
    return;
  }
  if (engine::Input::GetMouseButtonUp(0)) {
    m_IsFalled = true;
    if (!m_FirstDropTold && m_CurFruit) {
      m_FirstDropTold = true;
      BoardEvents::Instance().firstDrop.Invoke();
    }
    // m_IsSpeedUp lets each piece be dropped once: another release before the next piece arrives
    // finds it false.
    if (m_CurFruit && m_IsSpeedUp) {
      m_IsSpeedUp = false;
      m_CurFruit->Fall();
    }
    // SpawnRandomFruit clears m_IsCanSpawn for the length of its wait, so quick repeated releases
    // do not start a second spawn.
    if (m_IsCanSpawn && m_Mono && m_SpawnFruitPosTrans)
      m_Mono->StartCoroutine(SpawnRandomFruit(m_SpawnFruitPosTrans->position(), m_SpawnFruitPosTrans));
  }
}

void FruitManager::UpdateCurFuritPos() {
  if (!m_CurFruit || m_IsFalled || !m_MainCamera) return;
  engine::Vector3 pointer = engine::Input::mousePosition();
  engine::Vector3 world = Tools::ScreenPosToWorldPos(m_CurFruit->transform(), m_MainCamera, {pointer.x, pointer.y});
  m_CurFruit->transform()->SetPosition(ClampFruitPos(world));
}

// Keeps the outline between the side limits by adding its left and right offsets to the position.
// With a right limit of 3 and a right offset of 0.5, x = 2.8 would reach 3.3 and is set to 2.5.
// The right side is tested last, so it wins if both limits are crossed.
engine::Vector3 FruitManager::ClampFruitPos(engine::Vector3 pos) {
  if (!m_CurFruit) return pos;
  float left = m_CurFruit->GetLeftmostPoint().x;
  float right = m_CurFruit->GetRightmostPoint().x;
  if (pos.x + left < m_FruitXLeftLimitValue) pos.x = m_FruitXLeftLimitValue - left;
  if (pos.x + right > m_FruitXRightLimitValue) pos.x = m_FruitXRightLimitValue - right;
  // The height stays the piece's own, so the pointer moves it only sideways.
  pos.y = m_CurFruit->transform()->position().y;
  return pos;
}

engine::Routine FruitManager::SpawnRandomFruit(engine::Vector3 pos, engine::Ref<engine::Transform> parent) {
  m_IsCanSpawn = false;
  co_await engine::WaitForSeconds(GameConfig::FRUIT_SPAWN_INTERVAL_TIME);
  // Tested after the wait because the game may end during it. m_IsCanSpawn then stays false, so no
  // later release brings a piece.
  if (GameManager::Instance()->m_IsGameOVer) co_return;
  FruitSeriesType kind = GenerateRandomFruitType();
  // This may be null when the kind has no row or template. The flags below are set all the same,
  // so the next release can start another try.
  m_CurFruit = engine::Ref<Fruit>(SpawnFruit(kind, pos, parent.get()));
  m_IsFalled = false;
  m_IsCanSpawn = true;
  m_IsSpeedUp = true;
  isMove = true;
}

Fruit* FruitManager::SpawnFruit(FruitSeriesType kind, engine::Vector3 pos, engine::Transform* parent) {
  if (m_AudioManager) m_AudioManager->PlaySpawnSound();
  return SpawnFruit(kind, pos, parent, false);
}

Fruit* FruitManager::SpawnFruit(FruitSeriesType kind, engine::Vector3 pos, engine::Transform* parent, bool isCompound) {
  FruitSpawnConfig* row = GetFruitSpawnConfig(kind);
  if (!row) return nullptr;
  // Merged pieces count here too, and GenerateRandomFruitType compares this number with the kind's
  // limit. SpawnFruit itself does not check the limit, so merges are not held back by it.
  row->spawnedFruitsCount += 1;
  // Templates are looked up by name, so a missing one never shifts the kinds.
  std::string templateName = FruitSeriesTypeName(kind);
  engine::GameObject* prefab = nullptr;
  for (auto& p : m_FuritPrefabList)
    if (p && p->name == templateName) prefab = p.get();
  if (!prefab) return nullptr;
  engine::GameObject* go = engine::Instantiate(prefab, parent);
  if (!go) return nullptr;
  go->name = prefab->name + "_" + std::to_string(row->spawnedFruitsCount);
  Fruit* fruit = go->AddComponent<Fruit>();
  // Init leaves the piece static with its collider off, so it hangs until UpdateFruitOperation
  // calls Fall. The callback keeps a bare pointer to this manager, which must outlive the piece.
  fruit->Init(kind, [this](const engine::Collision2D& col, Fruit* f) { OnCompoundAction(col, f); });
  go->transform()->SetPosition(engine::Vector3(pos.x, pos.y, 0));
  // Multiplies the template's own scale instead of replacing it, so differences in size between
  // templates remain.
  go->transform()->SetLocalScale(go->transform()->localScale() * GameConfig::FRUIT_SCALE);
  if (isCompound) {
    // A merged piece falls free at once and grows from its small start scale.
    fruit->EnableFruit();
    if (m_Mono) scaleCoroutine = m_Mono->StartCoroutine(ScaleAndResetFruit(engine::Ref<Fruit>(fruit)));
  }
  return fruit;
}

void FruitManager::OnGameOver() {
  if (!m_SpawnFruitPosTrans) return;
  // The piece still hanging at the spawn point is a child of the anchor as well, so it is covered.
  // With the colliders off, frozen pieces start no further merges through their own touches.
  for (engine::Transform* child : m_SpawnFruitPosTrans->children())
    if (Fruit* f = child->gameObject()->GetComponent<Fruit>()) f->DisableFruit();
}

}  // namespace Quorbex
