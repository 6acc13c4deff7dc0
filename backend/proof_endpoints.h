// The two calls of replay proofs, beside the game's own (docs/proof.md):
//   GET  /replay/ticket  a ticket and seed for the next board game
//   POST /replay/proof   the board game's replay log and the big merges it claims
// Both answer CODE_PROOFS_OFF unless the server verifies replays (--verify-replays).
#pragma once

#include <string_view>

#include "backend/endpoints.h"

namespace backend {

inline constexpr std::string_view kTicketPath = "/replay/ticket";
inline constexpr std::string_view kProofPath = "/replay/proof";

Reply IssueReplayTicket(const Call& c);
// `body`: the proof (ParseProofBody); runs after the request's signature check.
Reply ProveReplay(const Call& c, std::string_view body);

}  // namespace backend
