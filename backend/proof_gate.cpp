/*
 * Counts proofs in flight per player and in total under one mutex: Enter reserves a place in both
 * counts, and the Place's destructor gives it back through Leave.
 */
#include "backend/proof_gate.h"

namespace backend {

ProofGate::Place::~Place() {
  if (gate_) gate_->Leave(player_);
}

ProofGate::Place ProofGate::Enter(std::int64_t player) {
  std::lock_guard lock(mutex_);
  Place p;
  p.player_ = player;
  int& mine = perPlayer_[player];
  if (mine >= limits_.perPlayer) {
    p.code_ = CODE_PROOF_IN_FLIGHT;
  } else if (total_ >= limits_.total) {
    p.code_ = CODE_VERIFIERS_BUSY;
  } else {
    ++mine;
    ++total_;
    p.gate_ = this;
  }
  // Drops the zero entry that operator[] made for a refused newcomer.
  if (mine == 0) perPlayer_.erase(player);
  return p;
}

void ProofGate::Leave(std::int64_t player) {
  std::lock_guard lock(mutex_);
  --total_;
  auto it = perPlayer_.find(player);
  if (it != perPlayer_.end() && --it->second <= 0) perPlayer_.erase(it);
}

int ProofGate::InFlight() const {
  std::lock_guard lock(mutex_);
  return total_;
}

}  // namespace backend
