// The passes and credits the server believes. With replays verified a pass is a proven big merge:
// a reported one counts nothing, the day's count, the eightieth day and the credits play earns
// follow the proofs. Without verification the shipped rules tie the same credits to the reported
// passes and cap those; a clear reward's amount is the server's.
#include "tests/backend/backend_fixture.h"

#include "backend/proof_endpoints.h"
#include "backend/replay_proof.h"
#include "backend/request_check.h"

namespace backend_test {
namespace {

// A verifier that confirms whatever is claimed, on a two-frame log.
struct Confirming final : backend::ProofChecker {
  backend::ProofVerdict Check(const backend::ProofJob& job) override {
    backend::ProofVerdict v;
    v.ok = true;
    v.frames = 2;
    for (const auto& c : job.claims) v.bigMerges.push_back(c.frame);
    return v;
  }
};

const std::string LOG = "{\"drovik_replay\":1}\n{\"dt\":0.1,\"f\":1}\n{\"dt\":0.1,\"f\":2}\n{\"end\":2}\n";

std::string Proof(const std::string& ticket, const std::vector<int>& frames) {
  nlohmann::json claims = nlohmann::json::array();
  for (int f : frames) claims.push_back({{"f", f}, {"kind", std::string(backend::BIG_MERGE_KIND)}});
  return nlohmann::json{{"drovik_proof", 1}, {"ticket", ticket}, {"claims", claims}}.dump() + "\n" + LOG;
}

struct Earned {
  const char* what;
  std::function<Reply(SignedClient&)> call;
};

// Each credit play earns, called as the game calls it.
std::vector<Earned> Credits() {
  return {
      {"red envelope", [](SignedClient& c) { return c.Get("/redPacket/reward", {{"bizCode", "Turntable"}}); }},
      {"turntable", [](SignedClient& c) { return c.Post("/turntable/cash/open", {{"times", "7"}, {"code", "Turntable"}, {"type", "cash"}}); }},
      {"lucky draw", [](SignedClient& c) { return c.Get("/luckDraw/draw", {{"drawType", "luckyDraw"}, {"frequencySignal", "false"}}); }},
  };
}

TEST_F(BackendTest, WithReplaysVerifiedOnlyProvenMergesArePassesAndEarnCredits) {
  Confirming checker;
  backend::ServerConfig config;
  config.proofs = &checker;
  backend::EconomyRules rules;  // the built-in values: not tied to passes, yet tied with proofs
  rules.eightiethMinPasses = 2;
  StartServer(config, rules);
  SignedClient c = LoggedIn("evidence-proven");

  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.Get("/pass/add/num").code, protocol::kCodeSuccess);
  EXPECT_EQ(c.Get("/pass/get/num").records.value("passNumToday", -1), backend::UNPROVEN_PASSES_SHOWN)
      << "reported passes are shown a little ahead of the proven ones, no further";
  EXPECT_EQ(c.Get("/times/add/eightieth", {{"type", "pass_80"}}).code, backend::CODE_NOT_ENOUGH_PASSES);
  for (const Earned& e : Credits()) EXPECT_EQ(e.call(c).code, backend::CODE_LIMIT_REACHED) << e.what << " without play";
  EXPECT_EQ(c.Get("/pass/clear/reward", {{"amount", "5"}}).code, protocol::kCodeBadParameter)
      << "the clear reward's amount is the server's";
  EXPECT_EQ(c.Get("/account/info").records.value("coinTotal", -1.0), 0.0);

  Reply t = c.Get(std::string(backend::kTicketPath));
  Reply proof = c.Post(std::string(backend::kProofPath), {},
                       Forge().Body(Proof(t.records.value("ticket", ""), {1, 2})).ContentType("application/x-ndjson"));
  ASSERT_EQ(proof.code, protocol::kCodeSuccess) << proof.msg;
  EXPECT_EQ(c.Get("/pass/get/num").records.value("passNumToday", -1), 2);
  EXPECT_EQ(c.Get("/pass/get/num").records.value("passNumTotal", -1), 2);
  EXPECT_EQ(c.Get("/times/add/eightieth", {{"type", "pass_80"}}).code, protocol::kCodeSuccess);
  EXPECT_EQ(c.Get("/times/get/eightieth", {{"type", "pass_80"}}).records.value("times", -1), 1);
  for (const Earned& e : Credits()) {
    EXPECT_EQ(e.call(c).code, protocol::kCodeSuccess) << e.what << ", first proven pass";
    EXPECT_EQ(e.call(c).code, protocol::kCodeSuccess) << e.what << ", second proven pass";
    EXPECT_EQ(e.call(c).code, backend::CODE_LIMIT_REACHED) << e.what << ": two passes earn two";
  }
  EXPECT_EQ(c.Get("/pass/clear/reward", {{"amount", std::to_string(rules.clearRewardMax)}}).code, protocol::kCodeSuccess);
  // A new day: yesterday's passes earn nothing today.
  now += 86400;
  EXPECT_EQ(c.Get("/pass/get/num").records.value("passNumToday", -1), 0);
  for (const Earned& e : Credits()) EXPECT_EQ(e.call(c).code, backend::CODE_LIMIT_REACHED) << e.what << " the next day";
}

TEST_F(BackendTest, ShippedRulesTieCreditsToReportedPassesAndPriceTheClearReward) {
  backend::EconomyRules rules;
  std::string why;
  ASSERT_TRUE(backend::LoadRules(std::string(DROVIK_SOURCE_DIR) + "/backend/rules.json", &rules, &why)) << why;
  rules.passCountDailyCap = 3;
  StartServer({}, rules);
  SignedClient c = LoggedIn("evidence-reported");
  for (const Earned& e : Credits()) EXPECT_EQ(e.call(c).code, backend::CODE_LIMIT_REACHED) << e.what << " without a pass";
  ASSERT_EQ(c.Get("/pass/add/num").code, protocol::kCodeSuccess);
  for (const Earned& e : Credits()) {
    EXPECT_EQ(e.call(c).code, protocol::kCodeSuccess) << e.what;
    EXPECT_EQ(e.call(c).code, backend::CODE_LIMIT_REACHED) << e.what << ": one pass earns one";
  }
  const std::string amount = std::to_string(rules.clearRewardAmount);
  EXPECT_EQ(c.Get("/pass/clear/reward", {{"amount", std::to_string(rules.clearRewardMax)}}).code, protocol::kCodeBadParameter);
  EXPECT_EQ(c.Get("/pass/clear/reward", {{"amount", amount}}).code, protocol::kCodeSuccess);
  EXPECT_EQ(c.Get("/pass/clear/reward", {{"amount", amount}}).code, backend::CODE_LIMIT_REACHED);
  // Reported passes stop counting at the day's cap.
  EXPECT_EQ(c.Get("/pass/add/num").code, protocol::kCodeSuccess);
  EXPECT_EQ(c.Get("/pass/add/num").code, protocol::kCodeSuccess);
  EXPECT_EQ(c.Get("/pass/add/num").code, backend::CODE_LIMIT_REACHED);
  EXPECT_EQ(c.Get("/pass/get/num").records.value("passNumToday", -1), 3);
}

}  // namespace
}  // namespace backend_test
