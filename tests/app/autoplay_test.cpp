// The autoplay bot plays through the simulated pointer and reports the run
// the same way every time for the same seed.
#include "tests/sim/board/board_fixture.h"

#include "sim/bot/autoplay_bot.h"

namespace boardtest {
namespace {

class AutoplayTest : public BoardTest {
protected:
  static nlohmann::json Run(uint64_t seed, int frames, app::BotAim aim = app::BotAim::Random) {
    engine::Engine::Reset();
    engine::Input::Reset();
    engine::Random::InitState(seed);
    EXPECT_TRUE(engine::SceneManager::LoadScene(GAME_SCENE));
    app::AutoplayBot bot(aim);
    for (int i = 0; i < frames; ++i) {
      bot.BeforeFrame();
      engine::Engine::Step(DT);
    }
    return bot.Report(seed, frames);
  }
};

TEST_F(AutoplayTest, SameSeedSameReport) {
  nlohmann::json a = Run(11, 900);
  nlohmann::json b = Run(11, 900);
  EXPECT_EQ(a.dump(), b.dump());
  EXPECT_GE(a["drops"].get<int>(), 8) << "the bot drops a piece about every second";
  int drops = a["drops"].get<int>(), pieces = a["piecesOnBoard"].get<int>(), merges = a["mergeCount"].get<int>();
  // Each finished merge takes two pieces and gives one; one more may hang,
  // and a merge still shrinking has not taken its two yet.
  EXPECT_LE(pieces, drops + 1);
  EXPECT_GE(pieces + merges, drops) << "a merge removes one piece at most";
  EXPECT_EQ(a["merges"].size(), size_t(merges));
}

// Aiming over a piece of the same kind merges more of the same drops: in a
// minute of play the pile stays smaller than the random bot's on every seed.
TEST_F(AutoplayTest, SameKindAimMergesMoreOfTheSameDrops) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    nlohmann::json random = Run(seed, 3600);
    nlohmann::json aimed = Run(seed, 3600, app::BotAim::SameKind);
    EXPECT_EQ(aimed["bot"], "same-kind");
    EXPECT_EQ(random["bot"], "random");
    EXPECT_EQ(aimed["drops"], random["drops"]) << "seed " << seed << ": both bots drop at the same pace";
    EXPECT_GT(aimed["mergeCount"].get<int>(), random["mergeCount"].get<int>() + 5) << "seed " << seed;
    EXPECT_LT(aimed["piecesOnBoard"].get<int>(), random["piecesOnBoard"].get<int>()) << "seed " << seed;
    EXPECT_EQ(Run(seed, 3600, app::BotAim::SameKind).dump(), aimed.dump()) << "seed " << seed;
  }
}

TEST_F(AutoplayTest, DropsLandAcrossTheBox) {
  nlohmann::json r = Run(5, 1500);
  float minX = 1e9f, maxX = -1e9f;
  for (auto& p : r["board"]) {
    minX = std::min(minX, p["x"].get<float>());
    maxX = std::max(maxX, p["x"].get<float>());
  }
  EXPECT_LT(minX, -1.5f);
  EXPECT_GT(maxX, 1.5f);
}

// The bot once waited for ever when a new piece took the memory of the one
// before; it tells pieces apart by instance id. (Under AddressSanitizer freed
// memory is not reused soon, so this guards the behaviour, the 40-seed
// release runs in the notes showed the fault.)
TEST_F(AutoplayTest, KeepsDroppingUntilTheGameEnds) {
  for (uint64_t seed : {28u, 31u}) {
    nlohmann::json r = Run(seed, 2400);
    const double end = r["gameOver"].get<bool>() ? r["gameOverTime"].get<double>() : r["gameTime"].get<double>();
    EXPECT_GT(r["lastDropTime"].get<double>(), end - 3.0) << "seed " << seed << ": the bot stopped dropping";
    EXPECT_GE(r["bestScore"].get<int>(), r["score"].get<int>());
  }
}

TEST_F(AutoplayTest, UnwritableReportIsRefused) {
  testsupport::LogRecorder log;
  app::AutoplayBot bot;
  EXPECT_FALSE(bot.WriteReport("/nonexistent-dir/report.json", 1, 0));
  EXPECT_TRUE(log.Contains("BOARD: cannot write the autoplay report"));
}

}  // namespace
}  // namespace boardtest
