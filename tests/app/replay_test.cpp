// Replay logs: seeded bot games recorded and played back without the bot
// match frame for frame; an edited log is caught at the frame edited; server
// replies come back from the log to the request that asked; bad logs are
// refused with the line that is wrong.
#include "tests/sim/board/board_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <chrono>

#include "sim/bot/autoplay_bot.h"
#include "app/options.h"
#include "app/replay_run.h"
#include "engine/net/http_request.h"
#include "engine/net/net_replay.h"

namespace boardtest {
namespace {

constexpr int GAME_FRAMES = 360;  // six seconds of play

class ReplayTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    testsupport::EngineTest::SetUp();
    path_ = testing::TempDir() + "replay_test_" + std::to_string(::getpid()) + ".jsonl";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    engine::NetReplay::Reset();
    testsupport::EngineTest::TearDown();
  }

  static void StartGame(uint64_t seed) {
    engine::Engine::Reset();
    engine::Input::Reset();
    engine::NetReplay::Reset();
    engine::Screen::SetResolution(SCREEN_W, SCREEN_H);
    engine::Random::InitState(seed);
    ASSERT_TRUE(engine::SceneManager::LoadScene(GAME_SCENE));
  }

  // A bot game from `seed`, recorded; returns the log as read back.
  app::ReplayLog Record(uint64_t seed) {
    StartGame(seed);
    app::AutoplayBot bot;
    app::ReplayRecorder rec;
    app::ReplayHeader h;
    h.seed = seed;
    h.autoplay = true;
    EXPECT_TRUE(rec.Open(path_, h));
    for (int i = 0; i < GAME_FRAMES; ++i) {
      bot.BeforeFrame();
      rec.BeginFrame(DT);
      engine::Engine::Step(DT);
      rec.EndFrame();
    }
    EXPECT_TRUE(rec.Close());
    app::ReplayLog log;
    std::string error;
    EXPECT_TRUE(app::ReadReplayFile(path_, log, error)) << error;
    return log;
  }

  static app::ReplayOutcome Replay(const app::ReplayLog& log) {
    StartGame(log.header.seed);
    return app::PlayReplay(log);
  }

  std::string path_;
};

TEST_F(ReplayTest, TenSeededGamesReplayBitForBit) {
  int merges = 0;
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    app::ReplayLog log = Record(seed);
    ASSERT_EQ(log.frames.size(), size_t(GAME_FRAMES));
    EXPECT_GT(log.frames.back().state.pieces, 1) << "seed " << seed << ": the bot dropped pieces";
    merges += log.frames.back().state.merges;
    int releases = 0;
    for (const auto& f : log.frames)
      for (const auto& e : f.events) releases += e.kind == 'u';
    EXPECT_GE(releases, 3) << "seed " << seed << ": the log holds the bot's drops";
    app::ReplayOutcome out = Replay(log);
    EXPECT_TRUE(out.matched) << "seed " << seed << ": " << app::DescribeReplay(out);
    EXPECT_EQ(out.frames, GAME_FRAMES);
  }
  RecordProperty("merges", merges);
}

TEST_F(ReplayTest, APointerMovedByOnePixelDivergesAtItsFrame) {
  app::ReplayLog log = Record(3);
  // A move in the middle of the screen while the piece hangs: the piece follows it.
  int edited = 0;
  for (auto& f : log.frames) {
    for (auto& e : f.events)
      if (e.kind == 'm' && e.x > SCREEN_W * 0.3f && e.x < SCREEN_W * 0.7f) {
        e.x += 1;
        edited = f.frame;
        break;
      }
    if (edited) break;
  }
  ASSERT_GT(edited, 0) << "no move to edit";
  app::ReplayOutcome out = Replay(log);
  EXPECT_FALSE(out.matched);
  EXPECT_EQ(out.divergedFrame, edited) << app::DescribeReplay(out);
  EXPECT_NE(app::DescribeReplay(out).find("diverges at frame " + std::to_string(edited)), std::string::npos);
  EXPECT_NE(out.what.find("board hash"), std::string::npos) << out.what;
}

// Replies: recorded from the network in the frame they arrive, handed back
// to the request with the same number when replaying, and a reply for a
// request the game never sent is reported.
TEST_F(ReplayTest, ServerRepliesComeBackFromTheLog) {
  engine::NetReplay::Reset();
  std::vector<engine::RecordedReply> seen;
  engine::NetReplay::SetObserver([&](const engine::RecordedReply& r) { seen.push_back(r); });
  {
    auto req = engine::HttpRequest::Get("http://127.0.0.1:1/nothing?token=secret");
    req.SendWebRequest();
    for (int i = 0; i < 600 && !req.isDone(); ++i) engine::Engine::Step(DT);
    ASSERT_TRUE(req.isDone());
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].request, 1u);
  EXPECT_EQ(seen[0].url, "http://127.0.0.1:1/nothing") << "no query in the log";
  EXPECT_EQ(seen[0].result, int(engine::HttpRequest::Result::ConnectionError));

  engine::NetReplay::Reset();
  std::vector<std::string> mismatches;
  engine::NetReplay::SetReplaying(true, [&](const engine::RecordedReply&, const std::string& why) { mismatches.push_back(why); });
  auto req = engine::HttpRequest::Post("http://127.0.0.1:1/pass", "a=1");
  req.SendWebRequest();
  engine::Engine::Step(DT);
  EXPECT_FALSE(req.isDone()) << "a replayed request waits for its recorded reply";
  engine::RecordedReply reply{1, "POST", "http://127.0.0.1:1/pass", int(engine::HttpRequest::Result::Success), 200, "",
                              {{"Date", "Thu, 24 Dec 2026 05:00:00 GMT"}}, "{\"code\":0}"};
  engine::NetReplay::Deliver(reply);
  engine::RecordedReply stray = reply;
  stray.request = 7;
  engine::NetReplay::Deliver(stray);
  engine::Engine::Step(DT);
  ASSERT_TRUE(req.isDone());
  EXPECT_EQ(req.result(), engine::HttpRequest::Result::Success);
  EXPECT_EQ(req.responseCode(), 200);
  EXPECT_EQ(req.downloadHandler()->text(), "{\"code\":0}");
  EXPECT_EQ(req.GetResponseHeader("date"), "Thu, 24 Dec 2026 05:00:00 GMT");
  ASSERT_EQ(mismatches.size(), 1u);
  EXPECT_NE(mismatches[0].find("no request 7"), std::string::npos) << mismatches[0];
}

// A board game recorded from inside a longer session, in memory: replies to
// requests sent before the recording started are left out, later ones are
// numbered from 1 as a fresh engine numbers them, the log so far is a
// complete log at every frame and grows only at its end, and it plays back.
TEST_F(ReplayTest, ARecordingInMemoryNumbersRequestsFromItsStart) {
  StartGame(11);
  auto before = engine::HttpRequest::Get("http://127.0.0.1:1/before");
  before.SendWebRequest();
  app::ReplayRecorder rec;
  app::ReplayHeader h;
  h.seed = 11;
  h.autoplay = true;
  ASSERT_TRUE(rec.OpenInMemory(h, engine::NetReplay::requestsSent()));
  auto during = engine::HttpRequest::Get("http://127.0.0.1:1/during");
  during.SendWebRequest();
  app::AutoplayBot bot;
  std::string earlier;
  // Nothing listens on port 1: both requests fail (a reply the network settles).
  int frames = 0;
  for (; frames < 2000 && (frames < 120 || !before.isDone() || !during.isDone()); ++frames) {
    bot.BeforeFrame();
    rec.BeginFrame(DT);
    engine::Engine::Step(DT);
    rec.EndFrame();
    if (frames == 59) earlier = rec.Text();
    if (frames >= 120) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(before.isDone() && during.isDone());
  const std::string text = rec.Text();
  EXPECT_TRUE(rec.Close());
  EXPECT_EQ(rec.Text(), text) << "closing keeps the log";
  const std::string earlierEnd = "{\"end\":60}\n";
  ASSERT_TRUE(earlier.ends_with(earlierEnd)) << earlier.substr(earlier.size() - std::min<size_t>(40, earlier.size()));
  EXPECT_EQ(text.compare(0, earlier.size() - earlierEnd.size(), earlier, 0, earlier.size() - earlierEnd.size()), 0)
      << "the log grows only at its end";

  app::ReplayLog log, part;
  std::string error;
  ASSERT_TRUE(app::ParseReplayLog(earlier, part, error)) << error;
  EXPECT_EQ(part.frames.size(), 60u);
  ASSERT_TRUE(app::ParseReplayLog(text, log, error)) << error;
  ASSERT_EQ(log.frames.size(), size_t(frames));
  std::vector<engine::RecordedReply> replies;
  for (const auto& f : log.frames) replies.insert(replies.end(), f.replies.begin(), f.replies.end());
  ASSERT_EQ(replies.size(), 1u) << "only the request sent after the start";
  EXPECT_EQ(replies[0].request, 1u);
  EXPECT_EQ(replies[0].url, "http://127.0.0.1:1/during");

  // A fresh engine sends the same request as its first and gets its reply from the log.
  StartGame(11);
  engine::NetReplay::SetReplaying(true);
  auto again = engine::HttpRequest::Get("http://127.0.0.1:1/during");
  again.SendWebRequest();
  app::ReplayOutcome out = app::PlayReplay(log);
  EXPECT_TRUE(out.matched) << app::DescribeReplay(out);
  EXPECT_EQ(out.frames, frames);
  EXPECT_TRUE(again.isDone());
  EXPECT_EQ(again.result(), engine::HttpRequest::Result::ConnectionError);
}

TEST_F(ReplayTest, BadLogsAreRefusedWithTheirLine) {
  const std::string head =
      R"({"drovik_replay":1,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false})" "\n";
  const std::string frame = R"({"f":1,"dt":0.016,"h":"00000000000000ff","score":0,"pieces":0,"merges":0})" "\n";
  const std::string end = R"({"end":1})" "\n";
  struct Case {
    std::string text, error;
  } cases[] = {
      {"", "line 0: empty"},
      {"not json\n", "line 1: not JSON"},
      {R"({"seed":1})" "\n", "line 1: not a replay log"},
      {R"({"drovik_replay":3,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false})" "\n",
       "line 1: format version 3"},
      {R"({"drovik_replay":0,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false})" "\n",
       "line 1: format version 0"},
      {head + R"({"f":1,"dt":0.016,"ui":1,"h":"00000000000000ff","score":0,"pieces":0,"merges":0})" "\n" + end,
       "line 2: \"ui\" is not true or false"},
      {head + frame, "line 2: no closing line"},
      {head + R"({"f":2,"dt":0.016,"h":"00000000000000ff","score":0,"pieces":0,"merges":0})" "\n" + end,
       "line 2: frame 2 out of order"},
      {head + R"({"f":1,"dt":0.016,"in":[["d",1e300,5]],"h":"00000000000000ff","score":0,"pieces":0,"merges":0})" "\n" + end,
       "line 2: x is out of range"},
      {head + R"({"f":1,"dt":0.016,"in":[["q",1,5]],"h":"00000000000000ff","score":0,"pieces":0,"merges":0})" "\n" + end,
       "line 2: unknown event kind"},
      {head + R"({"f":1,"dt":0.016,"h":"xyz","score":0,"pieces":0,"merges":0})" "\n" + end, "line 2: \"h\" is not 16"},
      {head + frame + R"({"end":4})" "\n", "line 3: the closing line counts other frames"},
      {head + frame + end + frame, "line 4: text after the closing line"},
      {R"({"drovik_replay":1,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false,"start":7})" "\n",
       "line 1: \"start\" is not an object"},
      {R"({"drovik_replay":1,"board":"2","seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false})" "\n",
       "line 1: \"board\" is not a whole number in range"},
      {R"({"drovik_replay":1,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false,)"
       R"("start":{"time":-1,"realtime":0,"frame":0,"fixed":0}})" "\n",
       "line 1: \"start\": \"time\" is out of range"},
      {R"({"drovik_replay":1,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false,)"
       R"("start":{"time":1,"realtime":1,"frame":3,"fixed":2}})" "\n",
       "line 1: \"start\": \"fixed\" is out of range"},
      {R"({"drovik_replay":1,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false,)"
       R"("start":{"time":1,"realtime":1,"frame":3,"fixed":0,"pass":-2}})" "\n",
       "line 1: \"start\": \"pass\" is out of range"},
      {R"({"drovik_replay":1,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false,)"
       R"("start":{"time":1,"realtime":1,"frame":3,"fixed":0,"pointer":{"down":true,"x":1e300,"y":5}}})" "\n",
       "line 1: the start's pointer x is out of range"},
      {R"({"drovik_replay":1,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false,)"
       R"("start":{"time":1,"realtime":1,"frame":3,"fixed":0,"guide":1}})" "\n",
       "line 1: \"guide\" has the wrong type"},
      {R"({"drovik_replay":1,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false,)"
       R"("start":{"time":1,"realtime":1,"frame":3,"fixed":0,"level":-1}})" "\n",
       "line 1: \"start\": \"level\" is out of range"},
      {R"({"drovik_replay":1,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false,)"
       R"("start":{"time":1,"realtime":1,"frame":3,"fixed":0,"tasks":3}})" "\n",
       "line 1: \"start\": \"tasks\" is not a list of at most 1000 task ids"},
      {R"({"drovik_replay":1,"seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false,)"
       R"("start":{"time":1,"realtime":1,"frame":3,"fixed":0,"tasks":[1,2.5]}})" "\n",
       "line 1: \"tasks\" is not a whole number in range"},
  };
  for (const Case& c : cases) {
    app::ReplayLog log;
    log.frames.resize(3);
    std::string error;
    EXPECT_FALSE(app::ParseReplayLog(c.text, log, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    EXPECT_TRUE(log.frames.empty());
  }
  app::ReplayLog log;
  std::string error;
  EXPECT_TRUE(app::ParseReplayLog(head + frame + end, log, error)) << error;
  EXPECT_EQ(log.frames.size(), 1u);
  // A board game's start (its clock, the session's pass count, a finger held, the newbie guide
  // open, the player's level and claimed tasks) reads back as written.
  const app::BoardStart start{95.25, 96.5, 5717, 0.0042, 7, true, 212.37f, 360.5f, true, 4, {1, 3}};
  app::ReplayRecorder rec;
  app::ReplayHeader h;
  h.start = start;
  rec.OpenInMemory(h, 0);
  ASSERT_TRUE(app::ParseReplayLog(rec.Text(), log, error)) << error;
  ASSERT_TRUE(log.header.start);
  EXPECT_EQ(*log.header.start, start);
}

TEST_F(ReplayTest, ALogReplaysOnlyOnItsBoardVersion) {
  // A new log names the board it was played on: the game's (version 1, the
  // one logs written before board versions were kept were played on).
  app::ReplayRecorder rec;
  rec.OpenInMemory(app::ReplayHeader{}, 0);
  EXPECT_NE(rec.Text().find("\"board\":1,"), std::string::npos) << rec.Text();
  const std::string rest =
      R"("seed":5,"scene":"","width":450,"height":800,"sets":[],"autoplay":false})" "\n"
      R"({"f":1,"dt":0.016,"h":"00000000000000ff","score":0,"pieces":0,"merges":0})" "\n"
      R"({"end":1})" "\n";
  struct Case {
    std::string head;
    int board;
    bool plays;
  } cases[] = {
      {R"({"drovik_replay":1,)", 1, true},  // written before board versions: the board of version 1
      {R"({"drovik_replay":1,"board":1,)", 1, true},
      {R"({"drovik_replay":1,"board":2,)", 2, false},  // the light model's, measured but not the game's
      {R"({"drovik_replay":1,"board":3,)", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    { std::ofstream(path_) << c.head + rest; }
    app::Options opt;
    opt.replay = path_;
    app::ReplayLog log;
    std::string error;
    EXPECT_EQ(app::UseReplayLog(opt, log, error), c.plays) << error;
    EXPECT_EQ(log.header.board, c.board);
    if (!c.plays)
      EXPECT_NE(error.find("(the game was played on board version " + std::to_string(c.board) +
                           ", this build plays board version 1 (the pieces' physics changed))"),
                std::string::npos)
          << error;
  }
}

}  // namespace
}  // namespace boardtest
