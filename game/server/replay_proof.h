// ReplayProof: the game's side of proving a big merge by replay (docs/proof.md).
// Where the server verifies replays, a board game is played from the seed of
// a game ticket the server hands out, its replay log is kept, and before a
// pass reward is claimed the log and the frames of its largest-candy merges
// go to the server, which re-plays the game and confirms them.
//
//   host->StartCoroutine(ReplayProof::RequestTicket([](int code, std::optional<ProofTicket> t) {...}));
//   host->StartCoroutine(ReplayProof::SendProof(ticket, {812}, logText, [](int code, ...) {...}));
//
// A server that does not verify replays answers the ticket call with
// CODE_PROOFS_OFF: the game then plays and claims as it always has.
// Main thread only; the calls are signed like every other (WebRequest).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "game/server/web_ret.h"

struct ProofTicket {
  std::string ticket;
  uint64_t seed = 0;  // the board game is played from this seed
};

class ReplayProof {
public:
  static constexpr const char* TICKET_URL = "/replay/ticket";
  static constexpr const char* PROOF_URL = "/replay/proof";
  static constexpr const char* BIG_MERGE_KIND = "SoftCandy10";
  static constexpr const char* CONTENT_TYPE = "application/x-ndjson";
  static constexpr int CODE_PROOFS_OFF = 7106;
  static constexpr int CODE_PROOF_REFUSED = 7105;
  static constexpr int CODE_NO_PROVEN_MERGE = 7104;
  // The server checks one proof of a player at a time, and a bounded number in all: a proof
  // beyond them is refused at once with one of these and may be sent again a while later.
  static constexpr int CODE_PROOF_IN_FLIGHT = 7107;
  static constexpr int CODE_VERIFIERS_BUSY = 7108;

  // Asks for a ticket; `done(code, ticket)`: the ticket on success (6000),
  // nothing otherwise (CODE_PROOFS_OFF: the server does not verify replays).
  static engine::Routine RequestTicket(std::function<void(int code, std::optional<ProofTicket>)> done);
  // The proof's body: its first line names the ticket and claims each frame
  // of `bigMerges` as a largest-candy merge; then the replay log.
  static std::string ProofText(const std::string& ticket, const std::vector<int>& bigMerges, const std::string& log);
  // Sends the proof; `done` gets the reply as every call does (6000 with
  // "confirmed", "added", "unspent"; CODE_PROOF_REFUSED with the reason in msg).
  static engine::Routine SendProof(std::string ticket, std::vector<int> bigMerges, std::string log, WebSaveQueBack done);
};
