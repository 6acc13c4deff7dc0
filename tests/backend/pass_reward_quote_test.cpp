// What the pass count reply says a task claim pays ("passRewards") is what the claim then pays:
// stage after stage, as the balance climbs through the balance bands, with the shipped rules and
// with bands listed out of order; and with replay proofs, where the proven passes price a claim.
#include "tests/backend/backend_fixture.h"

#include "sim/economy/economy.h"
#include "backend/proof_endpoints.h"
#include "backend/replay_proof.h"
#include "sim/economy/rules.h"

#include <set>

namespace backend_test {
namespace {

// The amount `quote` gives a claim of `stage`: the last entry whose fromPass is at most it.
long long Quoted(const nlohmann::json& quote, int stage) {
  long long amount = -1;
  int last = 0;
  for (const nlohmann::json& e : quote) {
    EXPECT_GT(e.at("fromPass").get<int>(), last) << quote.dump() << ": in rising order";
    last = e.at("fromPass").get<int>();
    if (last <= stage) amount = e.at("amount").get<long long>();
  }
  return amount;
}

struct QuoteCase {
  const char* name;                      // also the player's login code
  std::vector<backend::PassBand> bands;  // empty: the shipped rules' own; else out of order
};

TEST_F(BackendTest, TheRewardATaskRowIsQuotedIsTheRewardItsClaimPays) {
  const QuoteCase cases[] = {{"shipped", {}}, {"unordered", {{30, 100}, {1, 500}, {10, 300}, {5, 700}}}};
  for (const QuoteCase& q : cases) {
    SCOPED_TRACE(q.name);
    backend::EconomyRules rules;
    std::string why;
    ASSERT_TRUE(backend::LoadRules(std::string(DROVIK_SOURCE_DIR) + "/backend/rules.json", &rules, &why)) << why;
    ASSERT_TRUE(rules.passRewardPerStage);
    if (!q.bands.empty()) rules.passBands = q.bands;
    StartServer({}, rules);
    SignedClient c = LoggedIn(std::string("quoted-") + q.name);
    const std::int64_t player = std::stoll(c.Get("/user/info").records["id"].get<std::string>());
    for (int i = 0; i < 60; ++i) storage->AddPass(player, rules.Day(now));
    // Stages on every band's edges, claimed in turn: the balance rises through its bands.
    int claims = 0;
    std::set<long long> amounts;
    for (int stage : {1, 2, 4, 5, 9, 10, 11, 29, 30, 31, 45, 60}) {
      SCOPED_TRACE("stage " + std::to_string(stage));
      const Reply count = c.Get("/pass/get/num");
      ASSERT_EQ(count.code, 6000);
      const long long quoted = Quoted(count.records["passRewards"], stage);
      const Reply paid = c.Get("/pass/reward", {{"passNum", std::to_string(stage)}});
      ASSERT_EQ(paid.code, 6000);
      EXPECT_EQ(std::stoll(paid.records["amount"].get<std::string>()), quoted);
      amounts.insert(quoted);
      ++claims;
    }
    EXPECT_EQ(claims, 12);
    EXPECT_GE(amounts.size(), 4u) << "the quote followed bands and balance, not one number";
  }
}

// A verifier that confirms whatever is claimed, on a two-frame log.
struct Confirming final : backend::ProofChecker {
  backend::ProofVerdict Check(const backend::ProofJob& job) override {
    backend::ProofVerdict v;
    v.ok = true;
    v.frames = 2;
    for (const auto& claim : job.claims) v.bigMerges.push_back(claim.frame);
    return v;
  }
};

TEST_F(BackendTest, WithProofsAndNoStagesEveryClaimIsQuotedAtTheProvenPasses) {
  Confirming checker;
  backend::ServerConfig config;
  config.proofs = &checker;
  backend::EconomyRules rules;  // built-in: no per-stage pricing, so the proven passes price a claim
  rules.passBands = {{1, 500}, {2, 300}, {3, 100}};
  StartServer(config, rules);
  SignedClient c = LoggedIn("quoted-proofs");
  Reply t = c.Get(std::string(backend::kTicketPath));
  nlohmann::json claims = nlohmann::json::array();
  for (int f : {1, 2}) claims.push_back({{"f", f}, {"kind", std::string(backend::BIG_MERGE_KIND)}});
  const std::string body = nlohmann::json{{"drovik_proof", 1}, {"ticket", t.records.value("ticket", "")}, {"claims", claims}}.dump() +
                           "\n{\"drovik_replay\":1}\n{\"dt\":0.1,\"f\":1}\n{\"dt\":0.1,\"f\":2}\n{\"end\":2}\n";
  ASSERT_EQ(c.Post(std::string(backend::kProofPath), {}, Forge().Body(body).ContentType("application/x-ndjson")).code,
            protocol::kCodeSuccess);
  const Reply count = c.Get("/pass/get/num");
  ASSERT_EQ(count.code, 6000);
  const nlohmann::json quote = count.records["passRewards"];
  ASSERT_EQ(quote.size(), 1u) << quote.dump();
  for (int stage : {1, 7}) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    const long long quoted = Quoted(c.Get("/pass/get/num").records["passRewards"], stage);
    EXPECT_EQ(quoted, backend::PassReward(rules, 2, c.Get("/account/info").records.value("coinTotal", 0.0), false))
        << "two passes proven: the second band";
    const Reply paid = c.Get("/pass/reward", {{"passNum", std::to_string(stage)}});
    ASSERT_EQ(paid.code, 6000) << paid.msg;
    EXPECT_EQ(std::stoll(paid.records["amount"].get<std::string>()), quoted);
  }
}

}  // namespace
}  // namespace backend_test
