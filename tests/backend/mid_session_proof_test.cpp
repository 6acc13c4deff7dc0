// A board game started inside a session (after the login scene, or again
// after a board game: play again, or with a finger held down through the
// load, or a new player's first one with the newbie guide over the board),
// with game time running, frame times of a real clock and requests already
// sent, is confirmed by the verifier's re-play in a fresh engine when the game
// starts it as a proven board game starts: a fresh physics world before the
// scene is built; once it is built, the random source seeded from the ticket
// and the recording begun in memory with the clock, the pointer and the
// guide of that moment in its log's header.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/bot/autoplay_bot.h"
#include "app/replay_run.h"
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
#include "engine/storage/preference_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/ui/screens/rewards/newbie_guide_view.h"

namespace backend_test {
namespace {

constexpr const char* BOARD = "large-pieces";
constexpr int FRAMES = 1200;
constexpr int GUIDE_TAP_EVERY = 40;  // frames between a player's taps on the guide

bool Shown(const engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }

// What a player taps next on the newbie guide: the widget of the step it
// shows that takes a tap now (none once the guide is done).
const engine::Component* NextGuideTap() {
  if (!NewbieGuideView::Showing()) return nullptr;
  NewbieGuideView* g = engine::FindObjectOfType<NewbieGuideView>();
  for (const engine::Selectable* w : {static_cast<const engine::Selectable*>(g->toggle2.get()),
                                      static_cast<const engine::Selectable*>(g->step2Btn.get()),
                                      static_cast<const engine::Selectable*>(g->step3Btn.get()),
                                      static_cast<const engine::Selectable*>(g->step4GreenBtn.get()),
                                      static_cast<const engine::Selectable*>(g->step4RedBtn.get())})
    if (Shown(w) && w->IsInteractable()) return w;
  return nullptr;
}

// The centre of a widget in screen pixels.
engine::Vector2 Centre(const engine::Component* c) {
  auto* rt = dynamic_cast<engine::RectTransform*>(c->transform());
  engine::Vector3 corners[4];
  rt->GetWorldCorners(corners);
  engine::Canvas* canvas = c->GetComponentInParent<engine::Canvas>()->rootCanvas();
  return engine::RectTransformUtility::WorldToScreenPoint(canvas->worldCamera.get(), (corners[0] + corners[2]) * 0.5f);
}

TEST(MidSessionProofTest, BoardGamesStartedInsideASessionAreConfirmed) {
  struct Case {
    const char* name;
    const char* firstScene;  // what the session shows before the proven board game
    bool botPlays;           // the bot plays there (on the board: pieces dropped and merged)
    bool holdPointer;        // a finger goes down there and stays down while the proven game starts
    bool guide;              // a new player: the newbie guide opens over the proven board game
  } cases[] = {{"after the login scene", "Login", false, false, false},
               {"play again after a board game", "Game", true, false, false},
               // The held finger drags the proven game's first piece away from the middle
               // before the bot's own press: the re-play must start with it held too.
               {"a finger held down through the load", "Game", true, true, false},
               // The player taps through the guide before playing; without the guide those
               // taps would drop pieces on the board.
               {"a new player's first board game, the newbie guide open", "Login", false, false, true}};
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
    // As the game's start-up does for a player who never started the guide, ahead of the proof's listener.
    if (c.guide) {
      ASSERT_TRUE(engine::PreferenceStore::SetInt(NewbieGuideView::GUIDANCE_STEPS_KEY, 0));
      NewbieGuideView::InstallOpenOnGameStart(true);
    }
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
    ASSERT_EQ(NewbieGuideView::Showing(), c.guide);
    app::AutoplayBot bot;
    int guideTaps = 0, guideDoneAt = 0;
    std::optional<engine::Vector2> release;  // a tap on the guide: pressed, released on the next frame
    for (int i = 0; i < FRAMES; ++i) {
      if (release) {
        engine::Input::SimulatePointerUp(*release);
        release.reset();
      } else if (NewbieGuideView::Showing()) {
        if (const engine::Component* w = NextGuideTap(); w && i % GUIDE_TAP_EVERY == 0) {
          release = Centre(w);
          engine::Input::SimulatePointerDown(*release);
          ++guideTaps;
        }
      } else {
        if (!guideDoneAt) guideDoneAt = i;
        bot.BeforeFrame();
      }
      const float d = dt();
      rec.BeginFrame(d);
      engine::Engine::Step(d);
      rec.EndFrame();
    }
    rec.Close();
    NewbieGuideView::InstallOpenOnGameStart(false);
    if (c.guide) {
      EXPECT_GE(guideTaps, 5) << "one tap a step, at least";
      EXPECT_GT(guideDoneAt, 0) << "the guide was done with before the game's end";
      EXPECT_EQ(engine::PreferenceStore::GetInt(NewbieGuideView::GUIDANCE_STEPS_KEY), 4);
    }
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

    ASSERT_EQ(parsed.header.start->guide, c.guide);
    if (c.guide) {
      // The log says on which frames the guide held the pointer; without that (and without the
      // guide in its start), the taps the guide took reach the board.
      const std::string held = ",\"ui\":true";
      ASSERT_NE(log.find(held), std::string::npos) << "the guide's taps are in the log as the board saw them";
      nlohmann::json start = nlohmann::json::parse(log.substr(0, eol));
      ASSERT_EQ(start["start"]["guide"], true);
      start["start"].erase("guide");
      std::string frames = log.substr(eol);
      for (std::size_t at; (at = frames.find(held)) != std::string::npos;) frames.erase(at, held.size());
      backend::ProofVerdict unguided = backend::VerifyBoardLog({seed, start.dump() + frames, {}}, BOARD);
      EXPECT_FALSE(unguided.ok);
      EXPECT_NE(unguided.why.find("does not match its re-play"), std::string::npos) << unguided.why;
    }
    // And in a verifier process of the server, from its own empty data folder: the board alone,
    // without the screens the session had around it.
    backend::ProofWorkerOptions options;
    options.exe = DROVIK_SERVER_EXE;
    options.args = {"--proof-board", BOARD};
    options.workers = 1;
    backend::ProofWorkerPool worker(options);
    backend::ProofVerdict there = worker.Check({seed, log, {}});
    EXPECT_TRUE(there.ok) << there.why;
    EXPECT_EQ(there.frames, FRAMES);
  }
}

}  // namespace
}  // namespace backend_test
