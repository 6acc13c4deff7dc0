/*
 * Lets whichever caller finds no write running lead the next group: it takes the oldest entries,
 * writes them with the mutex released so that others can queue meanwhile, then hands out the
 * results under the mutex.
 */
#include "backend/nonce_batch.h"

#include <algorithm>
#include <stdexcept>

namespace backend {

bool NonceBatcher::Remember(NonceEntry entry) {
  Waiter me;
  me.entry = std::move(entry);
  std::unique_lock lock(mutex_);
  // The queue points into the callers' stacks. That holds because a caller stays in the loop until
  // done is set.
  pending_.push_back(&me);
  while (!me.done) {
    if (writing_) {
      written_.wait(lock);
      continue;
    }
    // Nobody is writing: this thread writes everything waiting, itself included (or the oldest
    // maxGroup_ of it, and goes round again).
    writing_ = true;
    // With 1500 waiting and a limit of 1024, the first group takes 1024 and leaves 476.
    std::size_t n = std::min(pending_.size(), maxGroup_);
    std::vector<Waiter*> group(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    lock.unlock();
    std::vector<NonceEntry> entries;
    entries.reserve(group.size());
    for (Waiter* w : group) entries.push_back(w->entry);
    std::vector<bool> fresh;
    std::exception_ptr error;
    try {
      fresh = write_(entries);
      // Checked before fresh[i] is indexed for each waiter.
      if (fresh.size() != entries.size()) throw std::runtime_error("nonce group written short");
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    for (std::size_t i = 0; i < group.size(); ++i) {
      group[i]->error = error;
      group[i]->fresh = !error && fresh[i];
      group[i]->done = true;
    }
    ++groups_;
    writing_ = false;
    written_.notify_all();
  }
  if (me.error) std::rethrow_exception(me.error);
  return me.fresh;
}

std::uint64_t NonceBatcher::Groups() const {
  std::lock_guard lock(mutex_);
  return groups_;
}

std::size_t NonceBatcher::Waiting() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace backend
