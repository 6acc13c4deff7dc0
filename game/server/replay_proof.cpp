/*
 * Fetches a game ticket with its seed, and later posts a game's replay log under a header line
 * that claims its big merges. Nothing is kept between the two calls: the caller holds the ticket
 * and passes it back in.
 */
#include "game/server/replay_proof.h"

#include <nlohmann/json.hpp>

#include "engine/core/debug.h"
#include "game/server/web_request.h"

// The call's arguments are named locals: GCC 12 destroys temporaries of a
// co_await expression twice.
engine::Routine ReplayProof::RequestTicket(std::function<void(int code, std::optional<ProofTicket>)> done) {
  std::string url = TICKET_URL;
  WebSaveQueBack read = [done](int code, const std::string&, const nlohmann::json& records, const LooseValue&) {
    std::optional<ProofTicket> ticket;
    if (webRet::ok(code)) {
      // A reply that is no object gives end() twice, so the check below stops before reading
      // either member. A negative or fractional seed is refused too.
      const auto t = records.is_object() ? records.find("ticket") : records.end();
      const auto s = records.is_object() ? records.find("seed") : records.end();
      if (t != records.end() && t->is_string() && s != records.end() && s->is_number_unsigned())
        ticket = ProofTicket{t->get<std::string>(), s->get<uint64_t>()};
      else
        engine::Debug::LogWarning("ReplayProof: a game ticket reply without \"ticket\" and \"seed\"; none used");
    }
    // The code can be a success while the ticket is empty, so callers must test the ticket itself.
    if (done) done(code, std::move(ticket));
  };
  co_await WebRequest::inst()->GetQueue(std::nullopt, std::move(url), std::move(read));
}

std::string ReplayProof::ProofText(const std::string& ticket, const std::vector<int>& bigMerges, const std::string& log) {
  nlohmann::json claims = nlohmann::json::array();
  // A merge at frame 812 becomes {"f":812,"kind":"SoftCandy10"}.
  for (int f : bigMerges) claims.push_back({{"f", f}, {"kind", BIG_MERGE_KIND}});
  // dump() without an indent stays on one line, so the first newline ends the header and the log
  // follows unchanged.
  return nlohmann::json{{"drovik_proof", 1}, {"ticket", ticket}, {"claims", claims}}.dump() + "\n" + log;
}

engine::Routine ReplayProof::SendProof(std::string ticket, std::vector<int> bigMerges, std::string log,
                                       WebSaveQueBack done) {
  std::string body = ProofText(ticket, bigMerges, log), type = CONTENT_TYPE, url = PROOF_URL;
  co_await WebRequest::inst()->PostBodyQueue(std::move(body), std::move(type), std::move(url), std::move(done));
}
