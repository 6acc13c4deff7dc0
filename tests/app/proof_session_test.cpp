// The game proving its big merges by replay on its own: the board scene
// played by the bot against the reference server, which re-plays each proof
// in verifier processes of the real server program. A pass reward claimed at
// once after a big merge waits for the proof and is paid exactly once, also
// when it is claimed by taps inside the board game and a later proof of that
// game re-plays them; a server that does not verify replays pays as it always has.
#include <chrono>
#include <memory>
#include <thread>

#include "tests/game/server/reference_server_fixture.h"

#include "sim/bot/autoplay_bot.h"
#include "app/proof_session.h"
#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/sdk/fake_ads.h"
#include "game/sdk/sdk_manager.h"
#include "game/server/pass_calls.h"
#include "game/server/replay_proof.h"
#include "game/ui/screens/game_main_view.h"
#include "game/ui/screens/rewards/new_task_item.h"
#include "game/ui/screens/rewards/task_reward_view.h"
#include "game/ui/screens/rewards/withdraw_cash_view.h"

namespace facadetest {
namespace {

class ProofSessionTest : public ReferenceServerTest {
protected:
  // The reference server verifying replays in one verifier process of the
  // real server program, re-played on `board` (empty: the game's own board).
  // The pool outlives the server: the fixture's tear-down stops the server
  // first, also when a test stops early.
  void StartVerifyingServer(const std::string& board = "") {
    backend::ProofWorkerOptions options;
    options.exe = DROVIK_SERVER_EXE;
    if (!board.empty()) options.args = {"--proof-board", board};
    options.workers = 1;
    proofs_ = std::make_unique<backend::ProofWorkerPool>(options);
    StartServer({}, proofs_.get());
  }
  // Steps like the application's frame loop, the session around each frame.
  bool Play(app::ProofSession& s, app::AutoplayBot* bot, const std::function<bool()>& done, int frames = 5000) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      if (bot) bot->BeforeFrame();
      s.BeginFrame(1.f / 60.f);
      engine::Engine::Step(1.f / 60.f);
      s.EndFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  // A press and a release on a widget's centre, one frame each, through the
  // simulated pointer as a finger makes them; false when it is not on a canvas.
  bool Tap(app::ProofSession& s, const engine::Component* widget) {
    auto* rt = widget ? dynamic_cast<engine::RectTransform*>(widget->transform()) : nullptr;
    if (!rt) return false;
    engine::Vector3 corners[4];
    rt->GetWorldCorners(corners);
    engine::Canvas* canvas = widget->GetComponentInParent<engine::Canvas>();
    if (canvas) canvas = canvas->rootCanvas();
    const engine::Camera* camera =
        canvas && canvas->renderMode != engine::RenderMode::ScreenSpaceOverlay ? canvas->worldCamera.get() : nullptr;
    const engine::Vector2 p = engine::RectTransformUtility::WorldToScreenPoint(camera, (corners[0] + corners[2]) * 0.5f);
    engine::Input::SimulatePointerDown(p);
    Play(s, nullptr, [] { return false; }, 1);
    engine::Input::SimulatePointerUp(p);
    Play(s, nullptr, [] { return false; }, 1);
    return true;
  }

  std::unique_ptr<backend::ProofWorkerPool> proofs_;
};

// The open screen of a kind: its component on an object shown now.
template <class T>
T* Open() {
  for (T* v : engine::FindObjectsOfType<T>())
    if (v->gameObject()->activeInHierarchy()) return v;
  return nullptr;
}

bool Shown(const engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }

// The first claimable task row's claim button on the open withdrawal screen.
const engine::Button* ClaimButton() {
  WithdrawCashView* cash = Open<WithdrawCashView>();
  if (!cash || !cash->RootTransForm) return nullptr;
  for (NewTaskITem* row : cash->RootTransForm->gameObject()->GetComponentsInChildren<NewTaskITem>())
    if (Shown(row) && Shown(row->GetRewardBtn.get())) return row->GetRewardBtn.get();
  return nullptr;
}

TEST_F(ProofSessionTest, ABigMergeIsProvenThenPaidOnce) {
  StartVerifyingServer("large-pieces");
  app::ProofSession session;
  session.onBoardStarted = [] { backend::ApplyProofBoard("large-pieces"); };
  session.Install();
  LogIn("dev-game-proof");
  // Board games one after another, the login scene shown between them, each
  // proven and paid once. The first ends with a finger on the board (the bot
  // leaves it so whenever its big merge comes in a drag): the second starts
  // with the pointer held, which drags its first piece before the bot's own
  // press, and its re-play must start so too. (A play-again is re-played
  // offline in tests/backend/mid_session_proof_test.cpp.)
  constexpr int GAMES = 3;
  int merges = 0;
  for (int game = 1; game <= GAMES; ++game) {
    SCOPED_TRACE("board game " + std::to_string(game));
    ASSERT_TRUE(Play(session, nullptr, [&] { return session.hasTicket(); })) << ServerLog();
    // The replies of the game before are in: they are not in the new game's log.
    Settle();
    EXPECT_EQ(session.mode(), app::ProofSession::Mode::On);
    ASSERT_TRUE(engine::SceneManager::LoadScene("Game"));
    ASSERT_TRUE(Play(session, nullptr, [&] { return session.proving() && session.bigMerges().empty(); }, 5))
        << "the board game is played from the ticket";
    app::AutoplayBot bot;
    ASSERT_TRUE(Play(session, &bot, [&] { return !session.bigMerges().empty(); }, 60 * 60)) << "no big merge in a minute";
    merges += int(session.bigMerges().size());
    if (game == 1 && !engine::Input::GetMouseButton(0)) engine::Input::SimulatePointerDown({90, 360});
    // Claimed at once, before the proof's answer: the claim waits for it. The
    // claim is made here, not by a tap the log holds, so the board game ends
    // with it (a later proof of the game would not re-play this claim).
    const int answered = session.proofsAnswered();
    UserData::inst()->PassRewardAmount.reset();
    facade()->GetPassReward(game, false);
    ASSERT_TRUE(engine::SceneManager::LoadScene("Login"));
    ASSERT_TRUE(Play(session, nullptr, [&] {
      return session.proofsAnswered() > answered && UserData::inst()->PassRewardAmount.has_value();
    })) << ServerLog();
    EXPECT_EQ(session.lastProofCode(), 6000) << ServerLog();
    EXPECT_EQ(ServerCalls("GET /pass/reward 200 code=6000"), game) << ServerLog();
    EXPECT_EQ(ServerCalls("GET /pass/reward 200 code=7104"), 0) << "the claim went after the proof";
  }
  EXPECT_EQ(storage->UnspentMerges(Player()), merges - GAMES);
  // With no proof on its way a claim goes at once; a merge is not paid twice.
  if (merges == GAMES) {
    facade()->GetPassReward(GAMES + 1, false);
    Settle();
    EXPECT_EQ(ServerCalls("GET /pass/reward 200 code=7104"), 1) << ServerLog();
    EXPECT_EQ(ServerCalls("GET /pass/reward 200 code=6000"), GAMES);
  }
  session.Uninstall();
  StopServer();
}

TEST_F(ProofSessionTest, ATaskClaimedByTapsInsideTheBoardGameIsReplayedByTheNextProof) {
  StartVerifyingServer("large-pieces");
  app::ProofSession session;
  session.onBoardStarted = [] { backend::ApplyProofBoard("large-pieces"); };
  session.Install();
  LogIn("dev-game-proof-tap");
  VantorSDK::SDKManager::CreateBridge();  // the SDK's bridge, as the game makes it at start-up
  // The levels come from the server's pass count: each big merge below opens the next task.
  ASSERT_TRUE(Play(session, nullptr, [&] { return session.hasTicket(); })) << ServerLog();
  Settle();
  ASSERT_TRUE(engine::SceneManager::LoadScene("Game"));
  ASSERT_TRUE(Play(session, nullptr, [&] { return session.proving() && session.bigMerges().empty(); }, 5));
  app::AutoplayBot bot;
  // After a big merge the player lets go, opens the withdrawal screen from the
  // HUD, claims the first task there (the claim waits for the merge's proof),
  // watches the popup's video for the doubled reward (the first time) and
  // closes the popup; then the bot plays on in the same board game until a
  // big merge made after that claim was paid, whose proof re-plays the taps,
  // the video and the first claims' requests and replies, and claims again.
  size_t provenBefore = 0;
  int paid = 0;
  for (int claim = 1; claim <= 2; ++claim) {
    SCOPED_TRACE("claim " + std::to_string(claim));
    const int answered = session.proofsAnswered();
    ASSERT_TRUE(Play(session, &bot, [&] { return session.bigMerges().size() > provenBefore; }, 60 * 60))
        << "no big merge in a minute";
    if (engine::Input::GetMouseButton(0)) {
      const engine::Vector3 at = engine::Input::mousePosition();
      engine::Input::SimulatePointerUp({at.x, at.y});
      Play(session, nullptr, [] { return false; }, 1);
    }
    GameMainView* hud = Open<GameMainView>();
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(Tap(session, hud->cashBalanceBtn.get()));
    ASSERT_TRUE(Play(session, nullptr, [] { return ClaimButton() != nullptr; }, 30)) << "no task to claim";
    UserData::inst()->PassRewardAmount.reset();
    ASSERT_TRUE(Tap(session, ClaimButton()));
    ASSERT_TRUE(Play(session, nullptr, [&] {
      return session.proofsAnswered() > answered && UserData::inst()->PassRewardAmount.has_value();
    })) << ServerLog();
    EXPECT_EQ(ServerCalls("/replay/proof 200 code=7105"), 0) << ServerLog();
    EXPECT_EQ(ServerCalls("GET /pass/reward 200 code=6000"), ++paid) << ServerLog();
    EXPECT_EQ(ServerCalls("GET /pass/reward 200 code=7104"), 0) << "the claim went after the proof";
    TaskRewardView* popup = Open<TaskRewardView>();
    ASSERT_NE(popup, nullptr) << "the pass reward popup";
    if (claim == 1) {
      ASSERT_TRUE(Tap(session, popup->ADBtn.get()));
      // The rewarded video's panel counts down to its end, then the player closes it.
      VantorSDK::FakeAds* ads = VantorSDK::FakeAds::instance.get();
      ASSERT_NE(ads, nullptr);
      ASSERT_TRUE(Play(session, nullptr, [&] { return ads->isCompleteWatchRewardVideo; }, 10 * 60));
      EXPECT_EQ(ServerCalls("GET /pass/reward 200"), paid) << "nothing is paid while the video plays";
      ASSERT_TRUE(Tap(session, ads->rewardVideoCloseButton.get()));
      ASSERT_TRUE(Play(session, nullptr, [&] { return ServerCalls("GET /pass/reward 200") > paid; }, 10)) << ServerLog();
      EXPECT_EQ(ServerCalls("GET /pass/reward 200 code=6000"), ++paid) << "the doubled reward " << ServerLog();
      popup = Open<TaskRewardView>();
      ASSERT_NE(popup, nullptr) << "the popup after the video";
    }
    ASSERT_TRUE(Tap(session, popup->CloseBtn.get()));
    ASSERT_TRUE(Play(session, nullptr, [] { return !Open<TaskRewardView>() && !Open<WithdrawCashView>(); }, 10));
    provenBefore = session.bigMerges().size();
  }
  EXPECT_EQ(UserData::inst()->TaskCollection, (std::vector<int32_t>{1, 2}));
  // A big merge made while the popup was closing has its proof on the way: once
  // every proof is answered, the server holds each merge, two of them spent.
  ASSERT_TRUE(Play(session, nullptr, [&] { return !session.proofPending(); })) << ServerLog();
  EXPECT_EQ(ServerCalls("/replay/proof 200 code=7105"), 0) << ServerLog();
  EXPECT_EQ(storage->UnspentMerges(Player()), int(session.bigMerges().size()) - 2) << "the video spent no merge";
  session.Uninstall();
  StopServer();
}

// Counts `n` passes inside the next frame, as the board counts them.
engine::Routine PassesNextFrame(int n) {
  co_await engine::NextFrame();
  for (int i = 0; i < n; ++i) PassCalls::Get()->GetPassAddNum();
}

TEST_F(ProofSessionTest, PassesOnOneFrameOrOnTheLastFrameLeaveNoClaimWaiting) {
  StartVerifyingServer();
  app::ProofSession session;
  session.Install();
  LogIn("dev-game-proof-edges");
  ASSERT_TRUE(Play(session, nullptr, [&] { return session.hasTicket(); })) << ServerLog();
  Settle();
  ASSERT_TRUE(engine::SceneManager::LoadScene("Game"));
  ASSERT_TRUE(Play(session, nullptr, [&] { return session.proving() && session.bigMerges().empty(); }, 5));
  // Two largest candies on one frame: one claim of that frame (a frame is claimed once).
  facade()->StartCoroutine(PassesNextFrame(2));
  ASSERT_TRUE(Play(session, nullptr, [&] { return session.proofsAnswered() == 1; })) << ServerLog();
  EXPECT_EQ(session.bigMerges().size(), 1u);
  EXPECT_EQ(ServerCalls("two claims name"), 0) << ServerLog();
  // A pass counted on the frame that ends the board game is not in its log and not proven;
  // a claim after it goes at once instead of waiting for a proof that never goes.
  facade()->StartCoroutine(PassesNextFrame(1));
  ASSERT_TRUE(engine::SceneManager::LoadScene("Login"));
  Play(session, nullptr, [] { return false; }, 1);
  facade()->GetPassReward(1, false);
  EXPECT_TRUE(Play(session, nullptr, [&] { return ServerCalls("GET /pass/reward 200 code=7104") == 1; })) << ServerLog();
  EXPECT_EQ(session.proofsAnswered(), 1) << "no proof of the last frame";
  session.Uninstall();
  StopServer();
}

TEST_F(ProofSessionTest, AServerThatDoesNotVerifyPaysAsBefore) {
  app::ProofSession session;
  session.Install();
  LogIn("dev-game-proof-off");
  ASSERT_TRUE(Play(session, nullptr, [&] { return session.mode() != app::ProofSession::Mode::Unknown; }));
  EXPECT_EQ(session.mode(), app::ProofSession::Mode::Off);
  EXPECT_EQ(ServerCalls("/replay/ticket"), 1) << "asked once";
  UserData::inst()->PassRewardAmount.reset();
  facade()->GetPassReward(1, false);
  ASSERT_TRUE(Play(session, nullptr, [] { return UserData::inst()->PassRewardAmount.has_value(); })) << ServerLog();
  EXPECT_EQ(ServerCalls("GET /pass/reward 200 code=6000"), 1);
  session.Uninstall();
}

}  // namespace
}  // namespace facadetest
