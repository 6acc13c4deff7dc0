// The weighted choice of the next piece's kind and the piece catalogue.
#include <map>
#include <vector>

#include "tests/sim/board/board_fixture.h"

#include "engine/assets/resources.h"

namespace boardtest {
namespace {

using Quorbex::FruitSeriesType;
using Quorbex::FruitSpawnConfig;

class SpawnChoiceTest : public BoardTest {
protected:
  // Replaces the rows of the scene's live config, so a test has to call it before it spawns or
  // draws. A row holds the kind, its weight, its limit and the number spawned so far.
  void SetTable(std::vector<FruitSpawnConfig> rows) { Quorbex::GameConfig::Instance()->FruitSpawnConfig = std::move(rows); }

  // A seed whose first draw of Random::Range(0, total) is r.
  static uint64_t SeedGiving(int r, int total) {
    // Searches upwards from 1, so the same seed is found on each run and 0 is left to mean that
    // none was found. The search itself uses up draws, so the caller must seed the generator again
    // with the result.
    for (uint64_t s = 1; s < 100000; ++s) {
      engine::Random::InitState(s);
      if (engine::Random::Range(0, total) == r) return s;
    }
    ADD_FAILURE() << "no seed draws " << r;
    return 0;
  }
};

// The table (SoftCandy, 5, -1), (SoftCandy1, 3, -1), (SoftCandy2, 2, 4):
// r in 0-4 gives SoftCandy, 5-7 SoftCandy1, 8-9 SoftCandy2.
TEST_F(SpawnChoiceTest, WeightedChoiceOverEveryDraw) {
  SetTable({{FruitSeriesType::SoftCandy, 5, -1, 0},
            {FruitSeriesType::SoftCandy1, 3, -1, 0},
            {FruitSeriesType::SoftCandy2, 2, 4, 0}});
  // The weights 5, 3 and 2 lie end to end over 0 to 9. For r = 6, the first row's 5 is passed and
  // the remaining 1 is below 3, which gives SoftCandy1.
  const std::map<int, FruitSeriesType> expected = {
      {0, FruitSeriesType::SoftCandy},  {1, FruitSeriesType::SoftCandy},  {2, FruitSeriesType::SoftCandy},
      {3, FruitSeriesType::SoftCandy},  {4, FruitSeriesType::SoftCandy},  {5, FruitSeriesType::SoftCandy1},
      {6, FruitSeriesType::SoftCandy1}, {7, FruitSeriesType::SoftCandy1}, {8, FruitSeriesType::SoftCandy2},
      {9, FruitSeriesType::SoftCandy2},
  };
  for (auto [r, kind] : expected) {
    // Seeded right before the call, because only the first draw after seeding is known to be r.
    // This relies on the choice making its draw over the total weight of 10.
    engine::Random::InitState(SeedGiving(r, 10));
    EXPECT_EQ(fm()->GenerateRandomFruitType(), kind) << "r = " << r;
  }
}

TEST_F(SpawnChoiceTest, KindAtItsLimitLeavesTheChoiceAtOnce) {
  SetTable({{FruitSeriesType::SoftCandy, 5, -1, 0},
            {FruitSeriesType::SoftCandy1, 3, -1, 0},
            {FruitSeriesType::SoftCandy2, 2, 4, 0}});
  // Four SoftCandy2 pieces made in this scene, however they came.
  for (int i = 0; i < 4; ++i) fm()->SpawnFruit(FruitSeriesType::SoftCandy2, {0, 0, 0}, anchor(), true);
  EXPECT_EQ(fm()->GetSpawnedFruitsCount(FruitSeriesType::SoftCandy2), 4);
  // With total 8, r = 8 and 9 no longer exist; r 5-7 still give SoftCandy1.
  engine::Random::InitState(SeedGiving(7, 8));
  // 7 is the last draw of the shortened range: less the first row's 5 it leaves 2, still below
  // SoftCandy1's weight of 3.
  EXPECT_EQ(fm()->GenerateRandomFruitType(), FruitSeriesType::SoftCandy1);
  // The single seeded draw shows the new range; these 200 show that the kind at its limit does not
  // come back.
  for (int i = 0; i < 200; ++i) EXPECT_NE(fm()->GenerateRandomFruitType(), FruitSeriesType::SoftCandy2);
}

struct TableCase {
  const char* what;
  std::vector<FruitSpawnConfig> rows;
  std::vector<FruitSeriesType> allowed;
};

TEST_F(SpawnChoiceTest, WeightsAndLimitsDecideWhatCanCome) {
  // Weight, limit and count follow the kind in each row. In {SoftCandy3, 5, 2, 2} the count has
  // reached the limit of 2, so its weight of 5 drops out and only SoftCandy, with weight 1, can be
  // drawn.
  const std::vector<TableCase> cases = {
      {"all weights 0 give the smallest kind",
       {{FruitSeriesType::SoftCandy, 0, -1, 0}, {FruitSeriesType::SoftCandy3, 0, -1, 0}},
       {FruitSeriesType::SoftCandy}},
      {"negative weights are out",
       {{FruitSeriesType::SoftCandy4, -3, -1, 0}, {FruitSeriesType::SoftCandy5, 1, -1, 0}},
       {FruitSeriesType::SoftCandy5}},
      {"a limit of 0 keeps a kind out from the start",
       {{FruitSeriesType::SoftCandy1, 9, 0, 0}, {FruitSeriesType::SoftCandy2, 1, -1, 0}},
       {FruitSeriesType::SoftCandy2}},
      {"a negative limit never limits",
       {{FruitSeriesType::SoftCandy3, 1, -5, 1000}},
       {FruitSeriesType::SoftCandy3}},
      {"a row at its limit is out",
       {{FruitSeriesType::SoftCandy3, 5, 2, 2}, {FruitSeriesType::SoftCandy, 1, -1, 0}},
       {FruitSeriesType::SoftCandy}},
      {"an empty table gives the smallest kind", {}, {FruitSeriesType::SoftCandy}},
  };
  for (const TableCase& c : cases) {
    SetTable(c.rows);
    std::map<FruitSeriesType, int> seen;
    for (int i = 0; i < 300; ++i) ++seen[fm()->GenerateRandomFruitType()];
    for (auto [kind, n] : seen)
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), kind), c.allowed.end())
          << c.what << ": got " << Quorbex::FruitSeriesTypeName(kind);
    // The loop above finds kinds that should not come; equal sizes then show that the allowed ones
    // did come.
    EXPECT_EQ(seen.size(), c.allowed.size()) << c.what;
  }
}

TEST_F(SpawnChoiceTest, KindWithoutRowMakesNoPiece) {
  SetTable({{FruitSeriesType::SoftCandy, 1, -1, 0}});
  // A kind without a row is refused with a null result, and asking for its count or limit gives 0
  // instead of failing.
  EXPECT_EQ(fm()->SpawnFruit(FruitSeriesType::SoftCandy4, {0, 0, 0}, anchor(), false), nullptr);
  EXPECT_EQ(fm()->GetSpawnedFruitsCount(FruitSeriesType::SoftCandy4), 0);
  EXPECT_EQ(fm()->GetMaxSpawnCount(FruitSeriesType::SoftCandy4), 0);
}

TEST_F(SpawnChoiceTest, PiecesAreNamedByKindAndCount) {
  Quorbex::Fruit* a = fm()->SpawnFruit(FruitSeriesType::SoftCandy3, {0, 0, 0}, anchor(), false);
  Quorbex::Fruit* b = fm()->SpawnFruit(FruitSeriesType::SoftCandy3, {1, 2, 5}, anchor(), false);
  Quorbex::Fruit* c = fm()->SpawnFruit(FruitSeriesType::SoftCandy3, {0, 0, 0}, anchor(), false);
  ASSERT_TRUE(a && b && c);
  // The number is the count of that kind in the scene, starting at 1, so the third SoftCandy3 ends
  // in _3.
  EXPECT_EQ(c->gameObject()->name, "SoftCandy3_3");
  EXPECT_EQ(b->FruitType(), FruitSeriesType::SoftCandy3);
  EXPECT_EQ(b->transform()->parent(), anchor());
  EXPECT_EQ(b->transform()->position(), engine::Vector3(1, 2, 0)) << "pieces stand at depth 0";
  // Fresh from its template a piece hangs: static, no collider.
  EXPECT_EQ(b->m_Rigidbody2D()->bodyType(), engine::RigidbodyType2D::Static);
  EXPECT_FALSE(b->m_CircleCollider2D()->enabled());
}

TEST_F(SpawnChoiceTest, CountsStartAgainAfterReload) {
  for (int i = 0; i < 3; ++i) fm()->SpawnFruit(FruitSeriesType::SoftCandy1, {0, 0, 0}, anchor(), false);
  EXPECT_EQ(fm()->GetSpawnedFruitsCount(FruitSeriesType::SoftCandy1), 3);
  // The counts belong to the scene's config, so loading the scene again starts them at 0. fm() is
  // asked again afterwards, since the old manager went with the old scene.
  LoadGame();
  EXPECT_EQ(fm()->GetSpawnedFruitsCount(FruitSeriesType::SoftCandy1), 0);
}

TEST_F(SpawnChoiceTest, SceneTableHasEveryKindAndOnlySmallOnesAtRandom) {
  // This is the table as the scene brings it; the test does not call SetTable.
  auto& rows = Quorbex::GameConfig::Instance()->FruitSpawnConfig;
  for (int k = 0; k < int(FruitSeriesType::SUM_COUNT); ++k)
    EXPECT_NE(fm()->GetFruitSpawnConfig(FruitSeriesType(k)), nullptr) << "kind " << k;
  for (auto& row : rows)
    if (int(row.fruitType) >= 5) {
      // A weight of 0 or less keeps a kind out of the draw, so the larger kinds must have a row,
      // as the check above asks, but no share in the choice.
      EXPECT_LT(row.spawnWeight, 1) << Quorbex::FruitSeriesTypeName(row.fruitType);
    }
  EXPECT_EQ(fm()->m_FuritPrefabList.size(), size_t(Quorbex::FruitSeriesType::SUM_COUNT));
}

TEST_F(SpawnChoiceTest, MissingConfigIsReportedAndGivesNoRow) {
  // Set up before the config is removed, because it keeps only messages logged during its
  // lifetime.
  testsupport::LogRecorder log;
  engine::DestroyImmediate(Quorbex::GameConfig::Instance()->gameObject());
  EXPECT_EQ(Quorbex::GameConfig::Instance(), nullptr);
  EXPECT_TRUE(log.Contains("GameConfig instance not found in the scene."));
  EXPECT_EQ(fm()->GetFruitSpawnConfig(FruitSeriesType::SoftCandy), nullptr);
  // Without a config the choice falls back to the smallest kind, just as it does for an empty
  // table.
  EXPECT_EQ(fm()->GenerateRandomFruitType(), FruitSeriesType::SoftCandy);
}

}  // namespace
}  // namespace boardtest
