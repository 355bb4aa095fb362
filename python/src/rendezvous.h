// A meeting point for the test of the released GIL: each analysis given one
// arrives inside the section that runs without the GIL and waits until
// `parties` analyses are inside at once (or the timeout passes). Were the GIL
// held there, the first would wait alone and time out; nothing depends on
// how fast the machine is. Owned by the caller; no global state.
#ifndef KOLA_PYTHON_RENDEZVOUS_H_
#define KOLA_PYTHON_RENDEZVOUS_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kola_python {

class Rendezvous {
 public:
  Rendezvous(int parties, double timeout_seconds);

  // Called without the GIL. Returns when `parties` callers have been inside
  // together once, or after the timeout.
  void arrive();
  void leave();

  int max_inside() const;
  bool timed_out() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  const int parties_;
  const std::chrono::duration<double> timeout_;
  int inside_ = 0;
  int max_inside_ = 0;
  bool met_ = false;
  bool timed_out_ = false;
};

}  // namespace kola_python

#endif  // KOLA_PYTHON_RENDEZVOUS_H_
