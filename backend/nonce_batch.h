// The nonce window's writes in groups: every request thread that wants a nonce recorded joins
// the next group, one thread writes the whole group in one statement, and each learns whether
// its nonce was new. The check stays exact across processes (every nonce is in the shared
// table before its call is served), while the database sees one write per group instead of one
// per call; under load a group holds the calls that arrived during the previous group's write.
// See docs/operations.md ("The nonce window").
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "backend/storage.h"

namespace backend {

struct NonceEntry {
  std::int64_t playerId = 0;
  std::string nonce;
  UnixSeconds timestamp = 0;
  UnixSeconds now = 0;
};

class NonceBatcher {
 public:
  // Writes a group, answering for each entry whether it was new (the same pair twice in one
  // group: only the first). May throw; every call of the group then gets the exception.
  using Write = std::function<std::vector<bool>(const std::vector<NonceEntry>&)>;
  explicit NonceBatcher(Write write, std::size_t maxGroup = 1024) : write_(std::move(write)), maxGroup_(maxGroup) {}

  // Blocks until the entry's group is written; true when the nonce was not seen before.
  bool Remember(NonceEntry entry);

  std::uint64_t Groups() const;   // groups written so far (tests, metrics)
  std::size_t Waiting() const;    // entries waiting for the next group

 private:
  struct Waiter {
    NonceEntry entry;
    bool done = false;
    bool fresh = false;
    std::exception_ptr error;
  };
  Write write_;
  std::size_t maxGroup_;
  mutable std::mutex mutex_;
  std::condition_variable written_;
  std::vector<Waiter*> pending_;
  bool writing_ = false;
  std::uint64_t groups_ = 0;
};

}  // namespace backend
