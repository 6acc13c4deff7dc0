// What both storages keep for replay proofs: tickets, the big merges a proof
// confirmed (once per ticket and frame), a proof that lost the race with
// another of the same ticket storing nothing, and pass rewards that each spend
// one confirmed merge in the same transaction as the ledger row.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "backend/pg_storage.h"
#include "backend/sqlite_storage.h"
#include "tests/backend/pg_cluster.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;
using backend::MoveResult;

class ProofStorage : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override {
    storage_.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  backend::Storage* Open() {
    std::string error;
    if (std::string(GetParam()) == "sqlite") {
      dir_ = fs::temp_directory_path() / ("drovik-proof-storage-" + std::to_string(::getpid()));
      fs::create_directories(dir_);
      storage_ = backend::SqliteStorage::Open((dir_ / "s.sqlite").string(), &error);
    } else {
      cluster_ = PgCluster::Start(&error);
      if (!cluster_ || !cluster_->CreateDatabase("proofs")) return nullptr;
      storage_ = backend::PgStorage::Open(cluster_->Address("proofs"), &error);
    }
    EXPECT_TRUE(storage_) << error;
    return storage_.get();
  }
  std::unique_ptr<PgCluster> cluster_;
  std::unique_ptr<backend::Storage> storage_;
  fs::path dir_;
};

TEST_P(ProofStorage, TicketsMergesAndRewardsPerMerge) {
  if (std::string(GetParam()) == "postgres" && !PgCluster::Installed()) GTEST_SKIP() << PgCluster::NOT_INSTALLED;
  backend::Storage* s = Open();
  ASSERT_TRUE(s);
  const std::int64_t a = s->FindOrCreatePlayer("a", 100), b = s->FindOrCreatePlayer("b", 100);
  backend::ReplayTicket t{"t1", a, (std::uint64_t(1) << 52) + 7, 100, 200, 0, ""};
  s->IssueTicket(t);
  auto found = s->FindTicket("t1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->playerId, a);
  EXPECT_EQ(found->seed, t.seed);
  EXPECT_EQ(found->expiresAt, 200);
  EXPECT_EQ(found->provenFrames, 0);
  EXPECT_FALSE(s->FindTicket("t2"));

  const backend::Credit pass{"pass", "pass 1", 500, 3, 2};
  EXPECT_EQ(s->PayForMerge(a, pass, 150, false), MoveResult::NoProvenMerge);
  EXPECT_EQ(s->RecordProof(*found, 400, "d400", {350}, 150), 1);
  // A second proof made against the ticket as it was before the first: it lost the race.
  EXPECT_EQ(s->RecordProof(*found, 500, "d500", {450}, 151), -1);
  found = s->FindTicket("t1");
  EXPECT_EQ(found->provenFrames, 400);
  EXPECT_EQ(found->provenDigest, "d400");
  // The longer log of the same game: the known merge is not counted twice.
  EXPECT_EQ(s->RecordProof(*found, 900, "d900", {350, 880, 890}, 152), 2);
  EXPECT_EQ(s->UnspentMerges(a), 3);
  EXPECT_EQ(s->UnspentMerges(b), 0);
  EXPECT_EQ(s->PayForMerge(b, pass, 153, false), MoveResult::NoProvenMerge) << "another player's merges";

  EXPECT_EQ(s->PayForMerge(a, pass, 153, false), MoveResult::Done);
  EXPECT_EQ(s->PayForMerge(a, pass, 154, false), MoveResult::Done);
  EXPECT_EQ(s->PayForMerge(a, pass, 155, false), MoveResult::CapReached) << "the day's cap of two";
  EXPECT_EQ(s->UnspentMerges(a), 1) << "a capped reward spends no merge";
  EXPECT_EQ(s->PayForMerge(a, {"pass", "pass 3", 500, 4, 2}, 156, false), MoveResult::Done);
  EXPECT_EQ(s->PayForMerge(a, {"pass", "pass 4", 500, 4, 2}, 157, false), MoveResult::NoProvenMerge);
  EXPECT_EQ(s->UnspentMerges(a), 0);
  EXPECT_EQ(s->Totals(a).balance, 1500) << "three rewards, one per merge";
}

// The reward a video doubles needs no merge of its own: it is paid once for
// each merge a plain reward spent, never before it.
TEST_P(ProofStorage, AVideoDoublesEachRewardedMergeOnce) {
  if (std::string(GetParam()) == "postgres" && !PgCluster::Installed()) GTEST_SKIP() << PgCluster::NOT_INSTALLED;
  backend::Storage* s = Open();
  ASSERT_TRUE(s);
  const std::int64_t a = s->FindOrCreatePlayer("a", 100);
  backend::ReplayTicket t{"t1", a, 7, 100, 200, 0, ""};
  s->IssueTicket(t);
  ASSERT_EQ(s->RecordProof(t, 900, "d900", {350, 880}, 150), 2);
  const backend::Credit plain{"pass", "pass 1", 500, 3, 10}, doubled{"pass", "pass 1 ad", 1000, 3, 10};
  EXPECT_EQ(s->PayForMerge(a, doubled, 151, true), MoveResult::NoProvenMerge) << "no reward paid yet";
  EXPECT_EQ(s->PayForMerge(a, plain, 152, false), MoveResult::Done);
  EXPECT_EQ(s->PayForMerge(a, doubled, 153, true), MoveResult::Done);
  EXPECT_EQ(s->PayForMerge(a, doubled, 154, true), MoveResult::NoProvenMerge) << "one video per merge";
  EXPECT_EQ(s->UnspentMerges(a), 1) << "the video spent no merge of its own";
  EXPECT_EQ(s->PayForMerge(a, plain, 155, false), MoveResult::Done);
  EXPECT_EQ(s->PayForMerge(a, doubled, 156, true), MoveResult::Done);
  EXPECT_EQ(s->PayForMerge(a, doubled, 157, true), MoveResult::NoProvenMerge);
  EXPECT_EQ(s->PayForMerge(a, plain, 158, false), MoveResult::NoProvenMerge);
  EXPECT_EQ(s->Totals(a).balance, 3000);
}

INSTANTIATE_TEST_SUITE_P(Both, ProofStorage, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace backend_test
