// Ten seeded board games kept as replay logs (tests/data/recorded_games): a
// change to where the board's code lives or how it is wired must leave every
// one of them re-playing bit for bit, frame for frame (board hash, score,
// pieces, merges). Seven are bot games of the game itself, played back by
// `drovik --replay`; three are bot games on the proof board, re-played by
// the server's proof verifier, which must find the largest candy on the
// frames it was made when they were recorded.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/replay/replay.h"
#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"

namespace {

const std::string DIR = std::string(DROVIK_SOURCE_DIR) + "/tests/data/recorded_games/";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct GameLog {
  const char* file;
  int frames;    // frames in the log
  int merges;    // merges on its last frame: the game did play
};

// Recorded with `drovik --autoplay [--bot same-kind] --seed S --frames N --record FILE`.
constexpr GameLog GAMES[] = {
    {"random_seed3.jsonl", 900, 3},        {"random_seed17.jsonl", 900, 3},      {"random_seed55.jsonl", 900, 4},
    {"random_seed4242.jsonl", 900, 2},     {"same_kind_seed5.jsonl", 900, 7},    {"same_kind_seed29.jsonl", 900, 7},
    {"same_kind_seed777.jsonl", 900, 4},
};

TEST(RecordedGamesTest, GameLogsReplayBitForBit) {
  for (const GameLog& g : GAMES) {
    SCOPED_TRACE(g.file);
    const std::string path = DIR + g.file;
    app::ReplayLog log;
    std::string error;
    ASSERT_TRUE(app::ReadReplayFile(path, log, error)) << error;
    ASSERT_EQ(int(log.frames.size()), g.frames);
    EXPECT_EQ(log.frames.back().state.merges, g.merges) << "the log is the one recorded";
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + std::string(DROVIK_EXE) +
                            " --replay '" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int st = pclose(p);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;
    EXPECT_NE(out.find("replay: " + std::to_string(g.frames) + " frames match the log"), std::string::npos) << out;
  }
}

struct ProofLog {
  const char* file;
  uint64_t seed;
  std::vector<int> bigMerges;  // frames on which the largest candy was made, as recorded
};

// Recorded with backend::RecordBoardGame(seed, "large-pieces", 12, false, ...), the bot aiming at
// random (seeds 2 and 13) and at pieces of its own kind (seed 8).
const ProofLog PROOFS[] = {
    {"proof_seed2.jsonl", 2, {344, 501, 570, 710}},
    {"proof_seed8.jsonl", 8, {225, 429, 570, 711}},
    {"proof_seed13.jsonl", 13, {296, 363, 574}},
};

TEST(RecordedGamesTest, ProofLogsReplayInTheVerifierWithTheirBigMerges) {
  for (const ProofLog& p : PROOFS) {
    SCOPED_TRACE(p.file);
    ASSERT_FALSE(p.bigMerges.empty()) << "a proof game makes the largest candy";
    backend::ProofJob job;
    job.seed = p.seed;
    job.log = Slurp(DIR + p.file);
    for (int f : p.bigMerges) job.claims.push_back({f, std::string(backend::BIG_MERGE_KIND)});
    const backend::ProofVerdict v = backend::VerifyBoardLog(job, "large-pieces");
    EXPECT_TRUE(v.ok) << v.why;
    EXPECT_EQ(v.bigMerges, p.bigMerges);
  }
}

}  // namespace
