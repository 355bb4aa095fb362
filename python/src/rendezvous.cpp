/*
 * Counts the callers between arrive and leave under one mutex and releases the waiting ones once
 * enough are inside. met_ is not reset, so after one meeting later arrivals pass at once.
 */
#include "rendezvous.h"

#include <algorithm>

namespace kola_python {

Rendezvous::Rendezvous(int parties, double timeout_seconds)
    : parties_(std::max(1, parties)),
      // At most an hour: a wait that never ends would hang the test run.
      timeout_(timeout_seconds > 0.0 ? std::min(timeout_seconds, 3600.0)
                                     : 0.0) {}

void Rendezvous::arrive() {
  std::unique_lock<std::mutex> lock(mu_);
  ++inside_;
  max_inside_ = std::max(max_inside_, inside_);
  if (inside_ >= parties_) met_ = true;
  if (met_) {
    cv_.notify_all();
    return;
  }
  // The predicate absorbs spurious wake-ups. After a timeout the caller still counts as inside
  // until it calls leave.
  if (!cv_.wait_for(lock, timeout_, [this] { return met_; })) {
    timed_out_ = true;
  }
}

void Rendezvous::leave() {
  std::lock_guard<std::mutex> lock(mu_);
  --inside_;
}

int Rendezvous::max_inside() const {
  std::lock_guard<std::mutex> lock(mu_);
  return max_inside_;
}

bool Rendezvous::timed_out() const {
  std::lock_guard<std::mutex> lock(mu_);
  return timed_out_;
}

}  // namespace kola_python
