// FlowBot: plays the whole game the way a new player does, through the
// game's own screens with the simulated pointer and typed text only: the
// login screen (ticks the agreement, starts), the real-name verification
// (types the configured test identity), the newbie guide, every HUD button
// and the screen it opens, a task claim with the doubled reward after the
// rewarded video (watched through its countdown, then closed), the
// withdrawal button, the board until game over, and "play again".
//
// It reads the UI tree only to find where a widget is on the screen and
// whether a screen is showing, as a test robot would; it never calls game
// code to make something happen.
//
// The flow is a table of steps (see flow_bot.cpp): each names the screen it
// acts on, what it presses or types, and what must be showing next, with a
// timeout in game seconds. A step that does not reach its next screen in
// time ends the run: one "FLOW:" error line naming the step, failed() true.
//
// Settings (config/drovik.json, DROVIK_FLOW_..., --set flow.KEY=VALUE):
//   flow.name, flow.idNumber   the identity typed into the verification
//   flow.boardSeconds          the board ends after this many seconds of play
//                              even without game over (short test runs); then
//                              there is no "play again"
//   flow.shots                 a folder: the flow's moments drawn there as PNG
//   flow.passes                passes (largest-candy merges) to make on the
//                              board before the task claim (default 1; 0 for a
//                              player prepared on the server with a pass)
//   flow.passSeconds           game seconds the board gets for those passes
//   flow.closeVideoEarly       close the rewarded video while it still counts down
//                              (default false: it is watched to its end)
//   flow.awaitOperatorSeconds  after a withdrawal, open the history again every
//                              two seconds until the operator has paid or
//                              refused it, for at most this long (default 0:
//                              no wait)
#pragma once
#include <random>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/bot/drop_gesture.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/net/net_replay.h"

namespace app {

class FlowBot {
public:
  FlowBot();  // after the settings are read and the game's seed is set
  ~FlowBot();
  FlowBot(const FlowBot&) = delete;
  FlowBot& operator=(const FlowBot&) = delete;

  // Call once before each Engine::Step: checks the current step and queues
  // this frame's pointer and text events.
  void BeforeFrame();
  // Every server reply the game receives (the engine's reply observer).
  void OnReply(const engine::RecordedReply& reply);

  bool finished() const { return finished_; }  // every step reached its next screen
  bool failed() const { return !failure_.empty(); }
  bool done() const { return finished() || failed(); }
  // The picture the bot asks for at the end of this frame (a file under
  // flow.shots), once; empty when none.
  std::string TakeShot();
  const std::string& failure() const { return failure_; }

  // The report: the steps, every screen shown in order, every server call
  // with its envelope code, the board's game and the final balance.
  nlohmann::json Report(uint64_t seed, int frames) const;
  // Writes Report as indented JSON; false with a "FLOW:" error when the file cannot be written.
  bool WriteReport(const std::string& path, uint64_t seed, int frames) const;

  struct Step {
    const char* name;
    const char* expect;             // what must be showing when the step is done, for the failure line
    double timeout;                 // game seconds from the start of the step
    std::function<bool()> ready;    // the screen to act on is up (empty: at once)
    std::function<void()> act;      // what to press or type, once (empty: only wait)
    std::function<bool()> next;     // the step is done
    std::function<void()> each;     // run every frame while waiting for `next` (the board's drops)
  };

private:
  void Tap(const engine::Component* widget);
  void TapAt(engine::Vector2 p);
  void Type(const engine::Component* field, const std::string& text);
  void Queue(std::function<void()> event);  // one frame
  void WatchScreens();
  void DropPieces();
  static constexpr int COLUMNS = 7;
  float AimX(Quorbex::FruitManager* fm, Quorbex::Fruit* cur) const;
  // Over the highest other piece of its own kind (the board's same-kind bot): for passes.
  float AimSameKind(Quorbex::FruitManager* fm, Quorbex::Fruit* cur);
  void PlayForPasses();
  void WatchHistory();
  void Fail(const std::string& why);
  void Shot(const std::string& name);
  double Now() const;

  std::vector<Step> steps_;
  size_t step_ = 0;
  bool acted_ = false;
  int readyFrames_ = 0;    // frames the current step's screen has been up
  double stepStart_ = 0;   // game seconds when the current step began
  size_t callsAtStepStart_ = 0;
  std::deque<std::function<void()>> pending_;  // queued events, one entry per frame
  bool finished_ = false;
  std::string failure_;

  // Board phase.
  DropGesture drop_;
  int drops_ = 0;
  double boardSeconds_ = 600;
  std::string name_, idNumber_;
  std::string shotDir_;  // flow.shots: where the moments are drawn; empty: none
  std::string shot_;     // asked for this frame
  bool noClaim_ = false;  // the withdrawal screen had no claimable task
  bool claimed_ = false;
  double boardStart_ = 0;
  bool boardEnded_ = false;  // flow.boardSeconds ran out before game over
  int passesWanted_ = 1;
  double passSeconds_ = 3600;
  int passesAtStart_ = -1;   // the HUD's big-merge count when the pass phase began
  int gamesForPasses_ = 0;   // play-agains during the pass phase
  int lastPlayAgainFrame_ = -1000;
  std::mt19937_64 aim_;      // random x where no piece of the kind lies
  double awaitOperator_ = 0;
  bool closeVideoEarly_ = false;
  double lastHistoryOpen_ = -1e9;
  size_t listCallsAtOpen_ = 0;

  // What the report tells.
  struct Visit {
    std::string screen;
    int frame;
    double time;
  };
  std::vector<Visit> visits_;
  std::vector<std::string> showing_;  // screens up at the last check
  int sceneLoads_ = 0, loadsSeen_ = 0;  // a loaded scene shows its screens anew
  int loadListener_ = 0;
  struct Call {
    int frame;
    double time;
    std::string step;
    std::string method, path;
    long status;
    nlohmann::json code;    // the envelope code as sent (number or text), null when the body is no envelope
    nlohmann::json amount;  // records.amount when the reply has one
    nlohmann::json coins;   // records.coinTotal of an account reply
  };
  std::vector<Call> calls_;
  struct StepDone {
    std::string name;
    int frame;
    double time;
  };
  std::vector<StepDone> stepsDone_;
  nlohmann::json gameOver_;  // the board's game at game over
  std::string withdrawTip_;  // the tip the withdrawal button showed
  std::vector<std::string> historyAfter_;  // the history rows' states after the withdrawal
  std::vector<std::string> historyAfterOperator_;  // the same once the operator had acted
  std::string hudAtEnd_;     // the HUD's balance once it agreed with the server's last answer
  int claimedTask_ = 0;      // the task row id claimed
};

}  // namespace app
