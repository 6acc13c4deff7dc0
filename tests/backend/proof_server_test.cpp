// Replay proofs end to end: the real drovik-server started with
// --verify-replays and its verifier processes. A pass reward is refused
// without a proof, paid once for a proven big merge and refused for the same
// merge again; a ticket works only for its player and its own game. Without
// the option the proof calls are refused and nothing else changes.
#include "tests/backend/backend_fixture.h"
#include "tests/backend/server_process.h"

#include "backend/proof_endpoints.h"
#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

std::string ProofBody(const std::string& ticket, const std::vector<int>& frames, const std::string& log) {
  nlohmann::json claims = nlohmann::json::array();
  for (int f : frames) claims.push_back({{"f", f}, {"kind", std::string(backend::BIG_MERGE_KIND)}});
  return nlohmann::json{{"drovik_proof", 1}, {"ticket", ticket}, {"claims", claims}}.dump() + "\n" + log;
}

// A proof goes as a JSON-lines body (the transport caps form bodies at 8 KiB).
Forge ProofForge(std::string body) { return Forge().Body(std::move(body)).ContentType(std::string(backend::PROOF_CONTENT_TYPE)); }

class ProofServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("drovik-proof-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(ProofServerTest, PassRewardOnlyForAProvenMergeAndOnlyOnce) {
  ServerProcess server((dir / "proof.sqlite").string(), dir, "proof",
                       {"--verify-replays", "--verify-workers", "1", "--proof-board", "large-pieces"});
  ASSERT_GT(server.port, 0) << server.Errors();
  SignedClient a(server.port), b(server.port);
  ASSERT_EQ(a.Login("proof-player-a").code, protocol::kCodeSuccess);
  ASSERT_EQ(b.Login("proof-player-b").code, protocol::kCodeSuccess);

  Reply none = a.Get("/pass/reward", {{"passNum", "1"}});
  EXPECT_EQ(none.code, backend::CODE_NO_PROVEN_MERGE) << none.msg;

  // A ticket whose seed the bot turns into a big merge on this board (nearly every one does).
  std::string ticket, log;
  std::vector<int> merges;
  std::uint64_t seed = 0;
  for (int tries = 0; tries < 5 && merges.empty(); ++tries) {
    Reply t = a.Get(std::string(backend::kTicketPath));
    ASSERT_EQ(t.code, protocol::kCodeSuccess) << t.msg;
    ticket = t.records.at("ticket").get<std::string>();
    seed = t.records.at("seed").get<std::uint64_t>();
    log = backend::RecordBoardGame(seed, "large-pieces", 40, true, &merges);
  }
  ASSERT_FALSE(merges.empty()) << "no big merge in five games";

  // Another player cannot use the ticket, nor claim a merge that did not happen.
  Reply stolen = b.Post(std::string(backend::kProofPath), {}, ProofForge(ProofBody(ticket, merges, log)));
  EXPECT_EQ(stolen.code, backend::CODE_PROOF_REFUSED);
  EXPECT_NE(stolen.msg.find("not one of this player's"), std::string::npos) << stolen.msg;
  Reply made = a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofBody(ticket, {merges[0] - 30}, log)));
  EXPECT_EQ(made.code, backend::CODE_PROOF_REFUSED);
  EXPECT_NE(made.msg.find("no largest candy was made at frame"), std::string::npos) << made.msg;
  Reply bad = a.Post(std::string(backend::kProofPath), {}, ProofForge("not a proof"));
  EXPECT_EQ(bad.code, backend::CODE_PROOF_REFUSED);
  EXPECT_NE(bad.msg.find("no first line"), std::string::npos) << bad.msg;
  EXPECT_EQ(a.Get("/pass/reward", {{"passNum", "1"}}).code, backend::CODE_NO_PROVEN_MERGE) << "refusals prove nothing";
  EXPECT_EQ(a.Get("/pass/reward", {{"passNum", "1"}, {"type", "ad"}}).code, backend::CODE_NO_PROVEN_MERGE)
      << "a video doubles only a reward already paid";

  Reply proof = a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofBody(ticket, merges, log)));
  ASSERT_EQ(proof.code, protocol::kCodeSuccess) << proof.msg << "\n" << server.Errors();
  EXPECT_EQ(proof.records.at("added").get<int>(), int(merges.size()));
  EXPECT_EQ(proof.records.at("unspent").get<int>(), int(merges.size()));

  for (std::size_t i = 0; i < merges.size(); ++i) {
    Reply paid = a.Get("/pass/reward", {{"passNum", std::to_string(i + 1)}});
    EXPECT_EQ(paid.code, protocol::kCodeSuccess) << paid.msg;
    EXPECT_GT(std::stoll(paid.records.at("amount").get<std::string>()), 0);
  }
  Reply again = a.Get("/pass/reward", {{"passNum", "9"}});
  EXPECT_EQ(again.code, backend::CODE_NO_PROVEN_MERGE) << "the same merge a second time";
  // The reward popup's video doubles each paid reward once, without a merge of its own.
  for (std::size_t i = 0; i < merges.size(); ++i)
    EXPECT_EQ(a.Get("/pass/reward", {{"passNum", std::to_string(i + 1)}, {"type", "ad"}}).code, protocol::kCodeSuccess);
  EXPECT_EQ(a.Get("/pass/reward", {{"passNum", "9"}, {"type", "ad"}}).code, backend::CODE_NO_PROVEN_MERGE)
      << "a second video for the same merge";

  // Sending the same proof again adds nothing; a shorter log of the ticket is not its game.
  Reply resent = a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofBody(ticket, merges, log)));
  EXPECT_EQ(resent.code, protocol::kCodeSuccess) << resent.msg;
  EXPECT_EQ(resent.records.at("added").get<int>(), 0);
  EXPECT_EQ(a.Get("/pass/reward", {{"passNum", "9"}}).code, backend::CODE_NO_PROVEN_MERGE);
  std::vector<int> none2;
  std::string shorter = backend::RecordBoardGame(seed, "large-pieces", 2, false, &none2);
  Reply reused = a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofBody(ticket, {}, shorter)));
  EXPECT_EQ(reused.code, backend::CODE_PROOF_REFUSED);
  EXPECT_NE(reused.msg.find("does not continue"), std::string::npos) << reused.msg;
  // The proof call is signed like every other: a forged signature is refused before any re-play.
  Reply forged = a.Post(std::string(backend::kProofPath), {},
                        ProofForge(ProofBody(ticket, merges, log)).Signature(std::string(32, '0')));
  EXPECT_EQ(forged.code, protocol::kCodeBadSignature);
  // The transport takes proof-sized bodies now; every other call keeps its cap.
  Reply big = a.Post("/user/content/update", {}, Forge().Body(std::string(2 << 20, 'a')).ContentType("text/plain"));
  EXPECT_EQ(big.status, 413);
}

// A re-play past its budget: the verifier process is stopped, the proof denied, and the server
// goes on serving (the next proof gets a fresh verifier, which is stopped again here).
TEST_F(ProofServerTest, AReplayPastItsBudgetIsDeniedAndTheServerServesOn) {
  ServerProcess server((dir / "budget.sqlite").string(), dir, "budget",
                       {"--verify-replays", "--verify-workers", "1", "--verify-budget", "0.01", "--proof-board",
                        "large-pieces"});
  ASSERT_GT(server.port, 0) << server.Errors();
  SignedClient a(server.port);
  ASSERT_EQ(a.Login("proof-budget").code, protocol::kCodeSuccess);
  for (int round = 0; round < 2; ++round) {
    Reply t = a.Get(std::string(backend::kTicketPath));
    ASSERT_EQ(t.code, protocol::kCodeSuccess) << t.msg;
    std::vector<int> merges;
    std::string log = backend::RecordBoardGame(t.records.at("seed").get<std::uint64_t>(), "large-pieces", 10, false, &merges);
    Reply proof = a.Post(std::string(backend::kProofPath), {},
                         ProofForge(ProofBody(t.records.at("ticket").get<std::string>(), {}, log)));
    EXPECT_EQ(proof.code, backend::CODE_PROOF_REFUSED);
    EXPECT_NE(proof.msg.find("longer than its budget"), std::string::npos) << proof.msg;
  }
  EXPECT_EQ(a.Get("/pass/reward", {{"passNum", "1"}}).code, backend::CODE_NO_PROVEN_MERGE);
}

// The ticket's own checks, in the server with a verifier that answers as told: a ticket past its
// lifetime is refused before any re-play, and a denied re-play stores nothing.
struct ToldChecker final : backend::ProofChecker {
  backend::ProofVerdict Check(const backend::ProofJob& job) override {
    ++calls;
    backend::ProofVerdict v;
    v.ok = ok;
    v.why = ok ? "" : "told to deny";
    v.frames = 2;
    for (const auto& c : job.claims) v.bigMerges.push_back(c.frame);
    return v;
  }
  bool ok = true;
  int calls = 0;
};

TEST_F(BackendTest, AnExpiredTicketAndADeniedReplayProveNothing) {
  ToldChecker checker;
  backend::ServerConfig config;
  config.proofs = &checker;
  StartServer(config);
  SignedClient c = LoggedIn("proof-told");
  const std::string log = "{\"drovik_replay\":1}\n{\"dt\":0.1,\"f\":1}\n{\"dt\":0.1,\"f\":2}\n{\"end\":2}\n";
  Reply t = c.Get(std::string(backend::kTicketPath));
  ASSERT_EQ(t.code, protocol::kCodeSuccess);
  const std::string ticket = t.records.at("ticket").get<std::string>();

  checker.ok = false;
  Reply denied = c.Post(std::string(backend::kProofPath), {}, ProofForge(ProofBody(ticket, {2}, log)));
  EXPECT_EQ(denied.code, backend::CODE_PROOF_REFUSED);
  EXPECT_EQ(denied.msg, "told to deny");
  EXPECT_EQ(storage->UnspentMerges(storage->FindTicket(ticket)->playerId), 0);
  EXPECT_EQ(storage->FindTicket(ticket)->provenFrames, 0) << "a denied proof leaves the ticket as it was";

  checker.ok = true;
  now += backend::TICKET_LIFETIME_SECONDS;
  Reply expired = c.Post(std::string(backend::kProofPath), {}, ProofForge(ProofBody(ticket, {2}, log)));
  EXPECT_EQ(expired.code, backend::CODE_PROOF_REFUSED);
  EXPECT_EQ(expired.msg, "the ticket has expired");
  EXPECT_EQ(checker.calls, 1) << "no re-play for an expired ticket";
}

// Without --verify-replays the proof calls are refused and pass rewards are paid as before.
TEST_F(BackendTest, ProofCallsAreRefusedWhileProofsAreOff) {
  SignedClient c = LoggedIn("proof-off");
  EXPECT_EQ(c.Get(std::string(backend::kTicketPath)).code, backend::CODE_PROOFS_OFF);
  Reply proof = c.Post(std::string(backend::kProofPath), {}, ProofForge("{}\n{}\n"));
  EXPECT_EQ(proof.code, backend::CODE_PROOFS_OFF);
  EXPECT_EQ(c.Get("/pass/reward", {{"passNum", "1"}}).code, protocol::kCodeSuccess);
}

}  // namespace
}  // namespace backend_test
