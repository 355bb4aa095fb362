/*
 * Passes a limited number of slots between threads, oldest waiter first. leave() gives its slot
 * straight to the front waiter and leaves `free_` unchanged, so a newcomer cannot take it in
 * between.
 */
#include "server/gate.h"

#include <algorithm>

namespace server {

bool FitGate::enter(std::chrono::steady_clock::time_point until,
                    const std::atomic<bool>& stop) {
  std::unique_lock lock(mutex_);
  if (stop.load(std::memory_order_relaxed)) return false;
  if (free_ > 0 && waiting_.empty()) {
    --free_;
    return true;
  }
  Waiter self;
  waiting_.push_back(&self);
  // The short steps notice `stop`, which no one signals.
  constexpr auto kStep = std::chrono::milliseconds(100);
  while (!self.granted) {
    const auto now = std::chrono::steady_clock::now();
    if (stop.load(std::memory_order_relaxed) || now >= until) {
      // The queue points at `self` on this stack frame, so it has to go before returning.
      waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &self));
      return false;
    }
    self.wake.wait_until(lock, std::min(until, now + kStep));
  }
  return true;
}

void FitGate::leave() {
  std::lock_guard lock(mutex_);
  if (waiting_.empty()) {
    ++free_;
    return;
  }
  Waiter* next = waiting_.front();
  waiting_.pop_front();
  next->granted = true;
  // Notified under the lock: once that is released, the waiter may return and destroy `wake`.
  next->wake.notify_one();
}

}  // namespace server
