// The board replays exactly: a fixed seed and a scripted sequence of drops
// always end in the same pieces at the same places, the same score and the
// same merges. The hashes below are the stored outcomes, one per board model
// (docs/physics.md "Board models"); when the board changes on purpose
// (physics tuning, templates, merge rules), run this test, check that the
// game still plays well (the feel figures of docs/physics.md), raise
// Quorbex::BOARD_VERSION when the game's own model plays differently, and
// paste the printed hash into the table (see docs/board.md).
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "tests/sim/board/board_fixture.h"

#include "engine/platform/settings.h"
#include "sim/board/score_manager.h"
#include "sim/board/board_model.h"

namespace boardtest {
namespace {

constexpr uint64_t SEED = 4242;
struct ModelHash {
  const char* model;
  uint64_t hash;
};
// The game's model plays exactly as it did before board models existed;
// the cheaper ones, measured against it but not the game's, replay too.
constexpr ModelHash EXPECTED[] = {
    {"ring", 0xbb37c24015a77c29ULL},   // board version 1, the game's
    {"light", 0x794fbc9485dba3f2ULL},  // board version 2
    {"swept", 0x32a94d96e3c467c9ULL},  // board version 3
    {"kinds", 0x32a94d96e3c467c9ULL},  // board version 4 (the script makes no piece large enough to differ from swept)
};

// Drop targets as shares of the screen width.
constexpr float DROPS[] = {0.5f, 0.3f, 0.7f, 0.5f, 0.2f, 0.8f, 0.4f, 0.6f, 0.5f, 0.35f, 0.65f, 0.5f,
                           0.25f, 0.75f, 0.45f, 0.55f, 0.5f, 0.3f, 0.7f, 0.5f, 0.15f, 0.85f, 0.5f, 0.4f};

uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// Millimetres and tenths of a degree: far coarser than any drift between
// builds, fine enough to see a changed outcome.
long Round(float v, float unit) { return std::lround(double(v) / double(unit)); }

class DeterminismTest : public BoardTest {
protected:
  // The seeded script of drops on the board model in effect, then three seconds.
  void PlayScript();
  // One text line per piece, then the score and the merges.
  static std::string Outcome() {
    std::string out;
    char line[256];
    for (engine::Transform* c : anchor()->children()) {
      auto* f = c->gameObject()->GetComponent<Quorbex::Fruit>();
      if (!f || c->gameObject()->IsDestroyRequested()) continue;
      engine::Vector3 p = c->position(), s = c->localScale();
      std::snprintf(line, sizeof line, "%s %d %ld %ld %ld %ld\n", c->gameObject()->name.c_str(), int(f->FruitType()),
                    Round(p.x, 1e-3f), Round(p.y, 1e-3f), Round(c->rotation(), 0.1f), Round(s.x, 1e-3f));
      out += line;
    }
    std::snprintf(line, sizeof line, "score %d merges %zu\n", gm()->m_ScoreManager->Score(), fm()->mergeLog.size());
    return out + line;
  }
};

TEST_F(DeterminismTest, ScriptedDropsFromAFixedSeedEndTheSameWay) {
  struct Restore {
    ~Restore() { engine::Settings::Set("board.model", Quorbex::GameBoardModel().name); }
  } restore;
  for (const ModelHash& expected : EXPECTED) {
    SCOPED_TRACE(expected.model);
    engine::Settings::Set("board.model", expected.model);
    PlayScript();
    const std::string outcome = Outcome();
    const uint64_t hash = Fnv1a(outcome);
    EXPECT_GT(fm()->mergeLog.size(), 3u) << "the script makes merges";
    EXPECT_EQ(hash, expected.hash) << "board outcome changed; if on purpose, set the hash of " << expected.model
                                   << " to 0x" << std::hex << hash << "ULL\n" << outcome;
  }
}

// A log names its board by version and the setting names it by name: each
// model sits at its version's place, so the game's and a log's model are
// the ones meant, and every name chooses its own model.
TEST(BoardModelsTest, EachModelSitsAtItsVersionAndIsChosenByItsName) {
  struct Restore {
    ~Restore() { engine::Settings::Set("board.model", Quorbex::GameBoardModel().name); }
  } restore;
  const auto& models = Quorbex::BoardModels();
  ASSERT_EQ(models.size(), std::size(EXPECTED)) << "every model has its stored hash";
  for (size_t i = 0; i < models.size(); ++i) {
    SCOPED_TRACE(models[i]->name);
    EXPECT_EQ(models[i]->version, int(i) + 1);
    EXPECT_STREQ(models[i]->name, EXPECTED[i].model);
    engine::Settings::Set("board.model", models[i]->name);
    EXPECT_EQ(&Quorbex::CurrentBoardModel(), models[i]);
  }
  EXPECT_EQ(Quorbex::GameBoardModel().version, Quorbex::BOARD_VERSION);
}

void DeterminismTest::PlayScript() {
  engine::Engine::Reset();
  engine::Input::Reset();
  engine::Screen::SetResolution(SCREEN_W, SCREEN_H);
  engine::Random::InitState(SEED);
  LoadGame();
  for (float share : DROPS) {
    Quorbex::Fruit* f = WaitForHangingPiece();
    if (!f) {
      ADD_FAILURE() << "no piece came";
      return;
    }
    float x0 = fm()->m_MainCamera->WorldToScreenPoint(f->transform()->position()).x;
    Down(BoardPoint(x0));
    for (int i = 1; i <= 4; ++i) Move(BoardPoint(x0 + (SCREEN_W * share - x0) * float(i) / 4));
    Up(BoardPoint(SCREEN_W * share));
  }
  StepFrames(180);
}

}  // namespace
}  // namespace boardtest
