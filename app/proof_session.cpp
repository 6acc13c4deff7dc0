#include "app/proof_session.h"

#include <memory>

#include "app/replay_run.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/net/net_replay.h"
#include "engine/physics/physics_world.h"
#include "engine/render/screen.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_manager.h"
#include "game/server/net_url.h"
#include "game/server/web_data_manager.h"
#include "game/ui/screens/rewards/newbie_guide_view.h"

namespace app {

namespace {
// A proof the server was too busy to take goes again after 2, 4, 6 ... seconds, five times at most.
constexpr int BUSY_TRIES = 5;
constexpr double BUSY_WAIT_SECONDS = 2;
}  // namespace

namespace {
constexpr const char* BOARD_SCENE = "Game";

// The board scene is showing a game in which no piece has been dropped yet.
bool BoardNotBegun() {
  if (engine::SceneManager::GetActiveScene().name != BOARD_SCENE) return false;
  Quorbex::GameManager* gm = Quorbex::GameManager::Instance();
  return gm->m_FruitManager && !gm->m_FruitManager->m_FirstDropTold && !gm->m_IsGameOVer;
}
}  // namespace

ProofSession::~ProofSession() { Uninstall(); }

void ProofSession::Install() {
  if (installed_) return;
  installed_ = true;
  engine::NetReplay::AddAsidePath(ReplayProof::TICKET_URL);
  engine::NetReplay::AddAsidePath(ReplayProof::PROOF_URL);
  userInfo_ = WebDataManager::inst()->UserInfoRead.Subscribe([this] {
    if (mode_ == Mode::Unknown && !asking_) AskTicket();
  });
}

void ProofSession::Uninstall() {
  if (!installed_) return;
  installed_ = false;
  rec_.Close();
  proving_ = false;
  waiting_.reset();
  userInfo_.Reset();
  plug_.Reset();
  if (building_) engine::SceneManager::RemoveSceneBuildingListener(building_);
  if (loaded_) engine::SceneManager::RemoveSceneLoadedListener(loaded_);
  building_ = loaded_ = 0;
  engine::NetReplay::RemoveAsidePath(ReplayProof::TICKET_URL);
  engine::NetReplay::RemoveAsidePath(ReplayProof::PROOF_URL);
}

void ProofSession::AskTicket() {
  asking_ = true;
  WebDataManager::inst()->StartCoroutine(ReplayProof::RequestTicket([this](int code, std::optional<ProofTicket> t) {
    asking_ = false;
    if (!installed_) return;
    if (code == ReplayProof::CODE_PROOFS_OFF) {
      if (mode_ == Mode::Unknown) engine::Debug::Log("PROOF: the server does not verify replays; board games are not proven");
      mode_ = Mode::Off;
      return;
    }
    if (!t) {
      engine::Debug::LogWarning("PROOF: no game ticket (code " + std::to_string(code) + "); the next board game is not proven");
      return;
    }
    next_ = std::move(t);
    if (mode_ != Mode::On) {
      mode_ = Mode::On;
      engine::Debug::Log("PROOF: the server verifies replays; board games are played from its tickets");
      plug_ = WebDataManager::inst()->PlugPassProof(*this);
      building_ = engine::SceneManager::AddSceneBuildingListener([this](engine::Scene& scene) {
        if (proofDue_) {
          // The pass was counted on the frame that ends the board game: that frame's end
          // has already taken the board away, so the log cannot hold it.
          engine::Debug::LogWarning("PROOF: a big merge on the board game's last frame is not proven");
          proofDue_ = false;
          ReleaseClaims();
        }
        rec_.Close();
        proving_ = false;
        merges_.clear();
        if (scene.name != BOARD_SCENE || !next_) return;
        engine::Engine::RemakeState<engine::physics_detail::PhysicsWorld>();
        ticket_ = std::move(*next_);
        next_.reset();
        proving_ = true;
      });
      loaded_ = engine::SceneManager::AddSceneLoadedListener([this](engine::Scene& scene) {
        if (scene.name != BOARD_SCENE || !proving_) return;
        engine::Random::InitState(ticket_.seed);
        if (onBoardStarted) onBoardStarted();
        ReplayHeader h;
        h.seed = ticket_.seed;
        h.scene = BOARD_SCENE;
        h.width = engine::Screen::width();
        h.height = engine::Screen::height();
        h.start = BoardStartNow();
        // Inside a frame: the log begins with the next one.
        rec_.OpenInMemory(h, engine::NetReplay::requestsSent());
        if (inFrame_) skipFrame_ = true;
        if (!asking_) AskTicket();
      });
    }
    // The first board game after a launch is under way before its ticket can come: the board
    // scene loads before the login that lets the game ask for one. Played from no ticket it could
    // never be proven, and its passes would pay nothing. While no piece has been dropped in it,
    // it starts again from the ticket (EndFrame).
    if (!proving_ && BoardNotBegun()) restartDue_ = true;
  }));
}

void ProofSession::BeginFrame(float dt) {
  inFrame_ = true;
  skipFrame_ = false;
  rec_.BeginFrame(dt);
}

void ProofSession::EndFrame() {
  inFrame_ = false;
  if (restartDue_ && (proving_ || !next_ || !BoardNotBegun())) restartDue_ = false;
  // Not under a newbie guide: its first steps show once, on the board they opened over, and
  // a piece cannot be dropped before it is done.
  if (restartDue_ && !NewbieGuideView::Showing()) {
    restartDue_ = false;
    engine::Debug::Log("PROOF: the board game has not begun; it starts again from the game ticket");
    engine::SceneManager::LoadScene(BOARD_SCENE);
  }
  if (skipFrame_) {
    skipFrame_ = false;
    return;
  }
  if (!proving_) return;
  rec_.EndFrame();
  if (proofDue_) {
    proofDue_ = false;
    Proof proof{ticket_.ticket, merges_, rec_.Text(), rec_.frames()};
    if (inFlight_ > 0) waiting_ = std::move(proof);
    else SendProof(std::move(proof));
  }
}

void ProofSession::PassCounted() {
  // The board counts a pass for each largest candy made: a big merge on this frame.
  // Two made on one frame are one claim: a frame is claimed once.
  if (proving_ && !skipFrame_ && rec_.frames() > 0) {
    if (merges_.empty() || merges_.back() != rec_.frames()) merges_.push_back(rec_.frames());
    proofDue_ = true;
  }
}

void ProofSession::SendProof(Proof proof, int tries) {
  if (tries == 0) ++inFlight_;
  engine::Debug::Log("PROOF: sending the proof of " + std::to_string(proof.merges.size()) + " big merge(s), " +
                     std::to_string(proof.frames) + " frames");
  // Kept while it is on its way: a server whose verifiers are busy takes it again a while later.
  auto kept = std::make_shared<Proof>(proof);
  WebDataManager::inst()->StartCoroutine(ReplayProof::SendProof(
      std::move(proof.ticket), std::move(proof.merges), std::move(proof.log),
      [this, kept, tries](int code, const std::string& msg, const nlohmann::json&, const LooseValue&) {
        if (!installed_) return;
        const bool busy = code == ReplayProof::CODE_VERIFIERS_BUSY || code == ReplayProof::CODE_PROOF_IN_FLIGHT;
        if (busy && tries < BUSY_TRIES && !waiting_) {
          engine::Debug::LogWarning("PROOF: the server is busy with proofs (code " + std::to_string(code) +
                                    "); the proof goes again in a moment");
          WebDataManager::inst()->StartCoroutine(SendLater(std::move(*kept), tries + 1));
          return;
        }
        if (!webRet::ok(code))
          engine::Debug::LogWarning("PROOF: the proof was not confirmed (code " + std::to_string(code) + "): " + msg);
        Answered(code);
      }));
}

engine::Routine ProofSession::SendLater(Proof proof, int tries) {
  co_await engine::WaitForSecondsRealtime(BUSY_WAIT_SECONDS * tries);
  if (installed_) SendProof(std::move(proof), tries);
}

void ProofSession::Answered(int code) {
  ++answered_;
  lastCode_ = code;
  --inFlight_;
  if (waiting_) {
    Proof proof = std::move(*waiting_);
    waiting_.reset();
    SendProof(std::move(proof));
    return;
  }
  ReleaseClaims();
}

void ProofSession::ReleaseClaims() {
  if (inFlight_ > 0) return;
  std::vector<std::function<void()>> claims = std::move(heldClaims_);
  heldClaims_.clear();
  for (auto& c : claims) c();
}

void ProofSession::GatePassReward(std::function<void()> claim) {
  if (inFlight_ == 0 && !proofDue_) {
    claim();
    return;
  }
  // Held until the proof's answer; its request keeps the number it would have had now.
  engine::NetReplay::ReserveNumberFor(NetUrl::getPassReward);
  heldClaims_.push_back(std::move(claim));
}

}  // namespace app
