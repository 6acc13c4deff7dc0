/*
 * Plays the game without a person and records how it went. Before each frame the board goes to the
 * drop helper together with a callback that picks the aim, a screen x in pixels; a true result
 * counts as a drop. The report is a snapshot read from the live managers, their logs and the spawn
 * configuration at the moment of the call, so the GameManager must still exist then.
 */
#include "sim/bot/autoplay_bot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/storage/preference_store.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_config.h"
#include "sim/board/game_manager.h"
#include "sim/board/score_manager.h"

namespace app {

using namespace Quorbex;

// Aims come from a generator of their own, so picking one draws nothing from engine::Random. The
// engine's seed is read once here and has to be set before the bot is made.
AutoplayBot::AutoplayBot(BotAim aim) : how_(aim), aim_(engine::Random::seed() ^ 0x9e3779b97f4a7c15ULL) {}

float SameKindAimX(FruitManager* board, Fruit* piece, float otherwise) {
  if (!piece || !board->m_SpawnFruitPosTrans || !board->m_MainCamera) return otherwise;
  // The highest piece of the same kind is the one least likely to be buried under others.
  engine::Transform* target = nullptr;
  for (engine::Transform* child : board->m_SpawnFruitPosTrans->children()) {
    Fruit* f = child->gameObject()->GetComponent<Fruit>();
    // A piece already marked for destruction can still be among the children, and aiming at it
    // would waste the drop.
    if (!f || f == piece || child->gameObject()->IsDestroyRequested() || f->FruitType() != piece->FruitType()) continue;
    if (!target || child->position().y > target->position().y) target = child;
  }
  return target ? board->m_MainCamera->WorldToScreenPoint(target->position()).x : otherwise;
}

float AutoplayBot::AimX(FruitManager* board, Fruit* piece) {
  // Drawn in both modes: it is also the fallback when no piece of the same kind lies on the board,
  // and the generator moves on equally whichever aim is used.
  const float random = std::uniform_real_distribution<float>(0.f, float(engine::Screen::width()))(aim_);
  return how_ == BotAim::SameKind ? SameKindAimX(board, piece, random) : random;
}

void AutoplayBot::BeforeFrame() {
  GameManager* gm = GameManager::Instance();
  // After game over the drop helper is still called, but with no board.
  FruitManager* board = gm->m_IsGameOVer ? nullptr : gm->m_FruitManager.get();
  if (drop_.BeforeFrame(board, [&](Fruit* piece) { return AimX(board, piece); })) {
    ++drops_;
    lastDropTime_ = engine::Time::timeAsDouble();
  }
}

nlohmann::json AutoplayBot::Report(uint64_t seed, int frames) const {
  GameManager* gm = GameManager::Instance();
  nlohmann::json r;
  r["seed"] = seed;
  r["bot"] = BotAimName(how_);
  r["frames"] = frames;
  r["gameTime"] = engine::Time::timeAsDouble();
  r["drops"] = drops_;
  r["lastDropTime"] = lastDropTime_;
  const int score = gm->m_ScoreManager ? gm->m_ScoreManager->Score() : 0;
  r["score"] = score;
  // The stored best can lag behind a game still running: with 900 stored and a score of 1200, the
  // report says 1200.
  r["bestScore"] = std::max(score, engine::PreferenceStore::GetInt(Quorbex::ScoreManager::BEST_SCORE_KEY, 0));
  nlohmann::json created = nlohmann::json::object();
  if (GameConfig* config = GameConfig::Instance())
    for (const auto& row : config->FruitSpawnConfig)
      created[FruitSeriesTypeName(row.fruitType)] = row.spawnedFruitsCount;
  r["piecesCreated"] = created;
  r["gameOver"] = gm->m_IsGameOVer;
  // Null while the game is still going, so a reader can't take an old or default time for a real
  // one.
  r["gameOverTime"] = gm->m_IsGameOVer ? nlohmann::json(gm->gameOverTime) : nlohmann::json(nullptr);
  nlohmann::json board = nlohmann::json::array();
  nlohmann::json byKind = nlohmann::json::object();
  if (gm->m_FruitManager && gm->m_FruitManager->m_SpawnFruitPosTrans) {
    for (engine::Transform* child : gm->m_FruitManager->m_SpawnFruitPosTrans->children()) {
      Fruit* f = child->gameObject()->GetComponent<Fruit>();
      if (!f || child->gameObject()->IsDestroyRequested()) continue;
      engine::Vector3 p = child->position();
      std::string kind = FruitSeriesTypeName(f->FruitType());
      board.push_back({{"name", child->gameObject()->name}, {"kind", kind}, {"x", p.x}, {"y", p.y}});
      // A kind seen for the first time counts up from 0; kinds with no piece on the board get no
      // entry.
      byKind[kind] = byKind.value(kind, 0) + 1;
    }
  }
  r["piecesOnBoard"] = board.size();
  r["piecesOnBoardByKind"] = byKind;
  r["board"] = board;
  nlohmann::json merges = nlohmann::json::array();
  nlohmann::json praise = nlohmann::json::array();
  size_t rewards = 0;
  // Without a FruitManager the lists stay empty and the counts 0, but their keys are still
  // written.
  if (FruitManager* fm = gm->m_FruitManager.get()) {
    for (const auto& m : fm->mergeLog)
      merges.push_back({{"time", m.time}, {"made", FruitSeriesTypeName(m.made)}, {"x", m.place.x}, {"y", m.place.y}});
    for (const auto& p : fm->praiseLog) praise.push_back({{"time", p.time}, {"text", p.text}});
    rewards = fm->rewardLog.size();
  }
  r["mergeCount"] = merges.size();
  r["mergeRewardsPaid"] = rewards;
  r["merges"] = merges;
  r["praise"] = praise;
  return r;
}

bool AutoplayBot::WriteReport(const std::string& path, uint64_t seed, int frames) const {
  const std::string failed = "BOARD: cannot write the autoplay report to " + path;
  const std::string fix = "; give --report a path in a writable folder";
  // Opening empties an existing report at once, and a missing folder is not created but ends in
  // the error below.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    engine::Debug::LogError(failed + " (" + std::strerror(errno) + ")" + fix);
    return false;
  }
  out << Report(seed, frames).dump(2) << "\n";
  // Closing flushes what is still buffered, so a full disk may show only now; testing the stream
  // before this could report success for a cut-off file.
  out.close();
  if (!out) {
    engine::Debug::LogError(failed + fix);
    return false;
  }
  return true;
}

}  // namespace app
