// A board game started inside a session (after the login scene, or again
// after a board game: play again, or with a finger held down through the
// load), with game time running, frame times of a real clock and requests
// already sent, is confirmed by the verifier's re-play in a fresh engine when
// the game starts it as a proven board game starts: a fresh physics world
// before the scene is built; once it is built, the random source seeded from
// the ticket and the recording begun in memory with the clock and the pointer
// of that moment in its log's header.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "app/autoplay_bot.h"
#include "app/replay.h"
#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/net/http_request.h"
#include "engine/net/net_replay.h"
#include "engine/physics/physics_world.h"
#include "engine/render/screen.h"

namespace backend_test {
namespace {

constexpr const char* BOARD = "large-pieces";
constexpr int FRAMES = 1200;

TEST(MidSessionProofTest, BoardGamesStartedInsideASessionAreConfirmed) {
  struct Case {
    const char* name;
    const char* firstScene;  // what the session shows before the proven board game
    bool botPlays;           // the bot plays there (on the board: pieces dropped and merged)
    bool holdPointer;        // a finger goes down there and stays down while the proven game starts
  } cases[] = {{"after the login scene", "Login", false, false},
               {"play again after a board game", "Game", true, false},
               // The held finger drags the proven game's first piece away from the middle
               // before the bot's own press: the re-play must start with it held too.
               {"a finger held down through the load", "Game", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    engine::Input::Reset();
    engine::NetReplay::Reset();
    engine::NetReplay::SetReplaying(true);
    engine::NetReplay::SetOffline(true);  // no server: requests fail in the process
    engine::Screen::SetResolution(450, 800);
    engine::Random::InitState(1);
    ASSERT_TRUE(engine::SceneManager::LoadScene(c.firstScene));
    std::mt19937 clock(5);  // frame times of a real clock: 14 to 20 ms
    auto dt = [&] { return 0.014f + 0.006f * float(clock() % 1000) / 1000.f; };
    {
      app::AutoplayBot bot;
      for (int i = 0; i < 600; ++i) {
        if (c.botPlays) bot.BeforeFrame();
        engine::Engine::Step(dt());
      }
    }
    if (c.holdPointer) {
      engine::Input::SimulatePointerDown({90, 360});
      engine::Engine::Step(dt());
    }
    auto sent = engine::HttpRequest::Get("http://127.0.0.1:1/before");
    sent.SendWebRequest();

    const std::uint64_t seed = 4242;
    app::ReplayRecorder rec;
    int building = engine::SceneManager::AddSceneBuildingListener([](engine::Scene& scene) {
      if (scene.name == "Game") engine::Engine::RemakeState<engine::physics_detail::PhysicsWorld>();
    });
    int loaded = engine::SceneManager::AddSceneLoadedListener([&](engine::Scene& scene) {
      if (scene.name != "Game") return;
      engine::Random::InitState(seed);
      backend::ApplyProofBoard(BOARD);
      app::ReplayHeader h;
      h.seed = seed;
      h.scene = "Game";
      h.autoplay = true;
      h.start = app::BoardStartNow();
      rec.OpenInMemory(h, engine::NetReplay::requestsSent());
    });
    ASSERT_TRUE(engine::SceneManager::LoadScene("Game"));
    engine::Engine::Step(dt());
    engine::SceneManager::RemoveSceneBuildingListener(building);
    engine::SceneManager::RemoveSceneLoadedListener(loaded);
    app::AutoplayBot bot;
    for (int i = 0; i < FRAMES; ++i) {
      bot.BeforeFrame();
      const float d = dt();
      rec.BeginFrame(d);
      engine::Engine::Step(d);
      rec.EndFrame();
    }
    rec.Close();
    engine::NetReplay::Reset();
    const std::string log = rec.Text();
    ASSERT_NE(log.find("\"start\":{"), std::string::npos) << log.substr(0, 300);
    app::ReplayLog parsed;
    std::string error;
    ASSERT_TRUE(app::ParseReplayLog(log, parsed, error)) << error;
    EXPECT_GT(parsed.frames.back().state.merges, 0) << "the bot's game merged pieces";
    ASSERT_TRUE(parsed.header.start);
    if (c.holdPointer) {
      EXPECT_TRUE(parsed.header.start->pointerDown);
      EXPECT_EQ(parsed.header.start->pointerX, 90.f);
    }

    backend::ProofVerdict v = backend::VerifyBoardLog({seed, log, {}}, BOARD);
    EXPECT_TRUE(v.ok) << v.why;
    EXPECT_EQ(v.frames, FRAMES);

    // The same log without its start: frame 1 is then the frame that builds the scene.
    const std::size_t eol = log.find('\n');
    nlohmann::json head = nlohmann::json::parse(log.substr(0, eol));
    head.erase("start");
    const std::string fresh = head.dump() + log.substr(eol);
    backend::ProofVerdict bare = backend::VerifyBoardLog({seed, fresh, {}}, BOARD);
    EXPECT_FALSE(bare.ok);
    EXPECT_NE(bare.why.find("frame 1 "), std::string::npos) << bare.why;
  }
}

}  // namespace
}  // namespace backend_test
