#include "server/gate.h"

namespace server {

bool FitGate::enter(std::chrono::steady_clock::time_point until,
                    const std::atomic<bool>& stop) {
  std::unique_lock lock(mutex_);
  // Woken by leave(); the short steps notice `stop`, which no one signals.
  constexpr auto kStep = std::chrono::milliseconds(100);
  while (free_ == 0) {
    if (stop.load(std::memory_order_relaxed)) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    freed_.wait_until(lock, std::min(until, now + kStep));
  }
  if (stop.load(std::memory_order_relaxed)) return false;
  --free_;
  return true;
}

void FitGate::leave() {
  {
    std::lock_guard lock(mutex_);
    ++free_;
  }
  freed_.notify_one();
}

}  // namespace server
