// The game's side of replay proofs against the reference server verifying
// replays (its verifier processes are the real server program): the game
// gets a ticket, plays the ticket's seed, and a pass reward it claims is
// refused before the proof, paid once after it and refused for the same
// merge again. A server that does not verify replays says so.
#include <optional>
#include <string>
#include <vector>

#include "tests/game/server/reference_server_fixture.h"

#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"
#include "game/server/replay_proof.h"

namespace facadetest {
namespace {

struct Outcome {
  bool done = false;
  int code = 0;
  std::string msg;
  nlohmann::json records;
};

class ReplayProofClientTest : public ReferenceServerTest {
protected:

static Outcome Send(std::string ticket, std::vector<int> merges, std::string log) {
  Outcome o;
  WebDataManager::inst()->StartCoroutine(
      ReplayProof::SendProof(std::move(ticket), std::move(merges), std::move(log),
                             [&o](int code, const std::string& msg, const nlohmann::json& records, const LooseValue&) {
                               o = {true, code, msg, records};
                             }));
  EXPECT_TRUE(StepUntil([&] { return o.done; }));
  return o;
}

static std::optional<ProofTicket> Ticket(int* code) {
  bool done = false;
  std::optional<ProofTicket> ticket;
  WebDataManager::inst()->StartCoroutine(ReplayProof::RequestTicket([&](int c, std::optional<ProofTicket> t) {
    *code = c;
    ticket = std::move(t);
    done = true;
  }));
  EXPECT_TRUE(StepUntil([&] { return done; }));
  return ticket;
}

// The pass reward the game claims after a big merge; the amount it read, if any.
static std::optional<std::string> ClaimPassReward(int pass) {
  UserData::inst()->PassRewardAmount.reset();
  WebDataManager::inst()->GetPassReward(pass, false);
  EXPECT_TRUE(StepUntil([] { return WebDataManager::inst()->RequestsInFlight() == 0; }));
  return UserData::inst()->PassRewardAmount;
}
};

TEST_F(ReplayProofClientTest, PassRewardIsPaidOnceForAProvenBigMerge) {
  backend::ProofWorkerOptions options;
  options.exe = DROVIK_SERVER_EXE;
  options.args = {"--proof-board", "large-pieces"};
  options.workers = 1;
  backend::ProofWorkerPool proofs(options);
  StartServer({}, &proofs);
  const std::string url = globalData::formalUrl;

  LogIn("dev-replay-proof");
  EXPECT_FALSE(ClaimPassReward(1)) << "no proof yet";
  EXPECT_NE(ServerLog().find("GET /pass/reward 200 code=7104"), std::string::npos) << ServerLog();

  int code = 0;
  std::optional<ProofTicket> ticket;
  std::string log;
  std::vector<int> merges;
  for (int tries = 0; tries < 5 && merges.empty(); ++tries) {
    ticket = Ticket(&code);
    ASSERT_TRUE(ticket) << code;
    log = backend::RecordBoardGame(ticket->seed, "large-pieces", 40, true, &merges);
    globalData::formalUrl = url;  // the board game started the engine afresh
  }
  ASSERT_FALSE(merges.empty());

  Outcome wrong = Send(ticket->ticket, {merges[0] + 5}, log);
  EXPECT_EQ(wrong.code, ReplayProof::CODE_PROOF_REFUSED);
  EXPECT_NE(wrong.msg.find("no largest candy was made at frame " + std::to_string(merges[0] + 5)), std::string::npos)
      << wrong.msg;

  Outcome proof = Send(ticket->ticket, merges, log);
  ASSERT_EQ(proof.code, 6000) << proof.msg;
  EXPECT_EQ(proof.records.value("added", -1), int(merges.size()));
  for (size_t i = 0; i < merges.size(); ++i) {
    std::optional<std::string> amount = ClaimPassReward(int(i) + 1);
    ASSERT_TRUE(amount) << "the proven merge is paid";
    EXPECT_GT(std::stoll(*amount), 0);
  }
  EXPECT_FALSE(ClaimPassReward(int(merges.size()) + 1)) << "the same merge is not paid twice";
  EXPECT_EQ(storage->UnspentMerges(Player()), 0);
  StopServer();  // before the verifier processes go
}

TEST_F(ReplayProofClientTest, AServerThatDoesNotVerifySaysSo) {
  LogIn("dev-replay-proof-off");
  int code = 0;
  EXPECT_FALSE(Ticket(&code));
  EXPECT_EQ(code, ReplayProof::CODE_PROOFS_OFF);
  EXPECT_TRUE(ClaimPassReward(1)) << "pass rewards are paid as before";
}

}  // namespace
}  // namespace facadetest
