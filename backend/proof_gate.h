// What a server process lets into its verifiers at once: proofs in flight per player and in all
// (the verifiers' running and waiting proofs). A proof takes its place before its body is read
// and keeps it until its answer, so that neither one player's copies nor a crowd of players can
// hold request threads, memory or verifier time beyond these bounds: a proof that finds no place
// is refused at once instead of waiting.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace backend {

// Envelope codes of a proof that found no place (docs/proof.md).
inline constexpr int CODE_PROOF_IN_FLIGHT = 7107;  // one of the player's proofs is still being checked
inline constexpr int CODE_VERIFIERS_BUSY = 7108;   // the verifiers' queue is full; send it again later

struct ProofLimits {
  int perPlayer = 1;  // proofs of one player checked at once
  int total = 6;      // proofs checked or waiting for a verifier at once, all players together
};

class ProofGate {
 public:
  explicit ProofGate(ProofLimits limits) : limits_(limits) {}
  ProofGate(const ProofGate&) = delete;
  ProofGate& operator=(const ProofGate&) = delete;

  // A place held for one proof; it is given back when the place goes away.
  class Place {
   public:
    Place() = default;
    Place(Place&& o) noexcept : gate_(o.gate_), player_(o.player_), code_(o.code_) { o.gate_ = nullptr; }
    Place& operator=(Place&&) = delete;
    ~Place();
    bool ok() const { return gate_ != nullptr; }
    int code() const { return code_; }  // why there was no place: CODE_PROOF_IN_FLIGHT or CODE_VERIFIERS_BUSY

   private:
    friend class ProofGate;
    ProofGate* gate_ = nullptr;
    std::int64_t player_ = 0;
    int code_ = 0;
  };

  Place Enter(std::int64_t player);
  int InFlight() const;

 private:
  void Leave(std::int64_t player);
  ProofLimits limits_;
  mutable std::mutex mutex_;
  std::map<std::int64_t, int> perPlayer_;
  int total_ = 0;
};

}  // namespace backend
