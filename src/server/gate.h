// The fit slots: at most `slots` fits run at once, whoever asks (a fit
// request on a connection's thread, a batch's pool). A fit waits for a slot
// a bounded time or gives up; no thread is started for it. Slots go to the
// waiters in the order they came, so that no request starves under load.
#ifndef KOLA_SERVER_GATE_H_
#define KOLA_SERVER_GATE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace server {

class FitGate {
 public:
  explicit FitGate(int slots) : free_(slots < 1 ? 1 : slots) {}

  // Takes a slot, waiting until `until`; false when none came free by then
  // or `stop` is set (the wait ends within a tenth of a second of it).
  [[nodiscard]] bool enter(std::chrono::steady_clock::time_point until,
                           const std::atomic<bool>& stop);
  void leave();

 private:
  struct Waiter {
    std::condition_variable wake;
    bool granted = false;  // leave() handed it its slot
  };
  std::mutex mutex_;
  std::deque<Waiter*> waiting_;  // in the order they came
  int free_;
};

// A slot held for a scope.
class GateSlot {
 public:
  GateSlot(FitGate& gate, std::chrono::steady_clock::time_point until,
           const std::atomic<bool>& stop)
      : gate_(gate), held_(gate.enter(until, stop)) {}
  ~GateSlot() {
    if (held_) gate_.leave();
  }
  GateSlot(const GateSlot&) = delete;
  GateSlot& operator=(const GateSlot&) = delete;
  bool held() const { return held_; }

 private:
  FitGate& gate_;
  bool held_;
};

}  // namespace server

#endif  // KOLA_SERVER_GATE_H_
