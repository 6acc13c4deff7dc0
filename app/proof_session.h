// ProofSession: the game's board games proven by replay, where the server
// verifies replays (docs/proof.md). Installed by the application's start-up
// for a run that talks to the server (not a replay, not a recorded run).
//
// After the player's profile is read (a login), one ticket call asks the
// server. A server that does not verify replays (7106) turns the session off
// for good: nothing else changes. Otherwise each board game that starts with
// a ticket in hand is played from it: a fresh physics world before the board
// scene is built, the random source seeded from the ticket once it is, and
// its replay log kept in memory from there ("start" filled). The next ticket
// is fetched at once. On the frame the board counts a pass, the log and every
// big merge of the game so far go to the server as a proof after that frame
// ends (after the answer of one still on its way, so one proof of a game is
// checked at a time); a pass reward claimed before the proof's answer waits for it, keeping
// its place among the board game's requests. The session hears of passes and claims by
// plugging into the server facade (PassProof) once the server verifies replays. The ticket and proof calls are
// not numbered among the board game's requests (NetReplay::AddAsidePath).
//
//   session.Install();  every frame: session.BeginFrame(dt); Engine::Step(dt); session.EndFrame();
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/replay/replay.h"
#include "engine/core/object.h"
#include "game/server/facade_event.h"
#include "game/server/pass_proof.h"
#include "game/server/replay_proof.h"

namespace app {

class ProofSession final : public PassProof {
public:
  enum class Mode { Unknown, Off, On };
  ProofSession() = default;
  ~ProofSession() override;
  void Install();
  void Uninstall();
  void BeginFrame(float dt);
  void EndFrame();

  Mode mode() const { return mode_; }
  bool proving() const { return proving_; }
  bool hasTicket() const { return next_.has_value(); }
  int proofsAnswered() const { return answered_; }
  // A proof sent and not answered yet, or due to go.
  bool proofPending() const { return inFlight_ > 0 || proofDue_ || waiting_.has_value(); }
  int lastProofCode() const { return lastCode_; }
  const std::vector<int>& bigMerges() const { return merges_; }
  // Runs after the seed is set in the board scene's loaded moment (tests: a board of their own).
  std::function<void()> onBoardStarted;

  void PassCounted() override;
  void GatePassReward(std::function<void()> claim) override;

private:
  void AskTicket();
  // A proof: the ticket, the game's big merges so far and its log up to them.
  struct Proof {
    std::string ticket;
    std::vector<int> merges;
    std::string log;
    int frames = 0;
  };
  // `tries`: how often the server was busy with it before (it is sent again a while later).
  void SendProof(Proof proof, int tries = 0);
  engine::Routine SendLater(Proof proof, int tries);
  void Answered(int code);
  void ReleaseClaims();  // sends the held pass reward claims once no proof is on its way
  bool installed_ = false;
  Mode mode_ = Mode::Unknown;
  bool asking_ = false;
  std::optional<ProofTicket> next_;  // for the next board game
  ProofTicket ticket_;               // of the board game being proven
  bool proving_ = false;
  int building_ = 0, loaded_ = 0;
  Subscription userInfo_;  // the facade's profile reads, from Install
  Subscription plug_;      // the session plugged into the facade, while the server verifies
  ReplayRecorder rec_;
  bool inFrame_ = false;
  bool proofDue_ = false;
  bool skipFrame_ = false;  // the recording began inside this frame
  // The board game under way has no ticket and has not begun: it starts again from the ticket
  // once no newbie guide covers it (the board scene loaded anew after a frame).
  bool restartDue_ = false;
  int inFlight_ = 0;  // proofs sent and not answered
  // Due while another proof was on its way: sent on that one's answer (the
  // server takes one proof of a ticket at a time), the latest replacing an
  // earlier one, since it carries the longer log and every merge.
  std::optional<Proof> waiting_;
  std::vector<int> merges_;
  std::vector<std::function<void()>> heldClaims_;
  int answered_ = 0, lastCode_ = 0;
};

}  // namespace app
