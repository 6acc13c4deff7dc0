// The nonce window written in groups: each nonce is taken exactly once however many calls
// arrive together, replays among them included, in one process or two on one database, and
// calls waiting together share one write.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "backend/nonce_batch.h"
#include "backend/pg_storage.h"
#include "tests/backend/pg_cluster.h"

namespace backend_test {
namespace {

using backend::NonceBatcher;
using backend::NonceEntry;

TEST(NonceGroups, CallsArrivingTogetherShareOneWriteAndEachNonceIsNewOnce) {
  std::mutex m;
  std::set<std::tuple<std::int64_t, std::string, std::int64_t>> table;
  std::atomic<int> writes{0};
  constexpr int CALLS = 64, DISTINCT = 48;
  NonceBatcher* self = nullptr;
  NonceBatcher batcher([&](const std::vector<NonceEntry>& group) {
    // The first group waits until every other call is queued behind it.
    if (writes++ == 0)
      while (self->Waiting() < CALLS - 1) std::this_thread::yield();
    std::vector<bool> fresh;
    std::lock_guard lock(m);
    for (const NonceEntry& e : group) fresh.push_back(table.emplace(e.playerId, e.nonce, e.timestamp).second);
    return fresh;
  });
  self = &batcher;
  std::atomic<int> accepted{0};
  std::vector<int> acceptedOf(DISTINCT, 0);
  std::mutex am;
  std::vector<std::thread> threads;
  for (int i = 0; i < CALLS; ++i) {
    threads.emplace_back([&, i] {
      int key = i % DISTINCT;  // 16 calls replay another call's nonce
      if (batcher.Remember({key % 4 + 1, "nonce" + std::to_string(key), 1000, 1000})) {
        ++accepted;
        std::lock_guard lock(am);
        ++acceptedOf[key];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted.load(), DISTINCT);
  for (int k = 0; k < DISTINCT; ++k) EXPECT_EQ(acceptedOf[k], 1) << k;
  EXPECT_EQ(writes.load(), 2);  // the first call alone, then all 63 that queued meanwhile
  EXPECT_EQ(batcher.Groups(), 2u);
  // The same nonce later, alone, is still refused; another timestamp is another pair.
  EXPECT_FALSE(batcher.Remember({1, "nonce0", 1000, 1001}));
  EXPECT_TRUE(batcher.Remember({1, "nonce0", 1001, 1001}));
}

TEST(NonceGroups, AFailedWriteFailsEveryCallOfItsGroupAndTheNextGroupWorks) {
  std::atomic<int> writes{0};
  NonceBatcher batcher([&](const std::vector<NonceEntry>& group) -> std::vector<bool> {
    if (writes++ == 0) throw std::runtime_error("database away");
    return std::vector<bool>(group.size(), true);
  });
  EXPECT_THROW(batcher.Remember({1, "a", 1, 1}), std::runtime_error);
  EXPECT_TRUE(batcher.Remember({1, "a", 1, 1}));
}

// Two processes' storages on one database, 32 threads each sending the same 200 nonces in
// different orders: each nonce is new exactly once overall.
TEST(NonceGroups, TwoProcessesOnOneDatabaseTakeEachNonceOnce) {
  if (!PgCluster::Installed()) GTEST_SKIP() << PgCluster::NOT_INSTALLED;
  std::string why;
  auto cluster = PgCluster::Start(&why);
  ASSERT_TRUE(cluster) << why;
  ASSERT_TRUE(cluster->CreateDatabase("nonces"));
  std::string error;
  auto a = backend::PgStorage::Open(cluster->Address("nonces"), &error, 8);
  ASSERT_TRUE(a) << error;
  auto b = backend::PgStorage::Open(cluster->Address("nonces"), &error, 8);
  ASSERT_TRUE(b) << error;
  std::int64_t player = a->FindOrCreatePlayer("nonce-hash", 1000);
  constexpr int THREADS = 32, NONCES = 200;
  std::vector<std::atomic<int>> taken(NONCES);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      backend::PgStorage& s = t % 2 ? *b : *a;
      for (int k = 0; k < NONCES; ++k) {
        int n = (k * 7 + t * 13) % NONCES;
        if (s.RememberNonce(player, "n\"\\" + std::to_string(n), 1000, 1000, 400)) ++taken[n];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int n = 0; n < NONCES; ++n) EXPECT_EQ(taken[n].load(), 1) << n;
  // Each storage wrote at most one statement per call, fewer where calls waited together.
  EXPECT_LE(a->NonceWrites() + b->NonceWrites(), static_cast<std::uint64_t>(THREADS * NONCES));
  EXPECT_GT(a->NonceWrites(), 0u);
  EXPECT_GT(b->NonceWrites(), 0u);
  EXPECT_EQ(cluster->Scalar("nonces", "SELECT COUNT(*) FROM nonces"), std::to_string(NONCES));
}

}  // namespace
}  // namespace backend_test
