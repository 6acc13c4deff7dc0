// PassProof: a proof of the board's passes, plugged into the server facade
// (WebDataManager::PlugPassProof) by the application's proof session where the
// server verifies replays. The facade tells it of every pass it counts and
// hands it every pass reward claim, which the proof sends at once or holds
// until the server has answered the proof of that pass. With nothing plugged
// in, the facade counts passes and claims rewards on its own.
#pragma once
#include <functional>

class PassProof {
public:
  virtual ~PassProof() = default;
  // GetPassAddNum has just sent its request: the board counted a pass on this frame.
  virtual void PassCounted() = 0;
  // `claim` sends one pass reward request: called now, or later in the order the claims came.
  virtual void GatePassReward(std::function<void()> claim) = 0;
};
