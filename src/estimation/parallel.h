// Work handed out by index: an executor runs task(i) for every i of a range,
// perhaps on several threads, and returns when all are done. The fit uses it
// to evaluate a large problem in parts; the batch runs whole fits on it.
#ifndef KOLA_ESTIMATION_PARALLEL_H_
#define KOLA_ESTIMATION_PARALLEL_H_

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace estimation {

// The cores this process may run on (its affinity mask), at least 1.
[[nodiscard]] int available_cores();

class Executor {
 public:
  virtual ~Executor() = default;
  // Threads that may run tasks at once, the caller's included.
  virtual int threads() const = 0;
  // Runs task(context, i) for i in [0, count); the tasks must not throw.
  // Calls from several threads are taken one at a time.
  virtual void run(int count, void (*task)(void* context, int index),
                   void* context) = 0;

  // run() for a callable f(int); allocates nothing.
  template <class F>
  void for_each(int count, F& f) {
    run(
        count, [](void* c, int i) { (*static_cast<F*>(c))(i); }, &f);
  }
};

// A fixed pool of threads - 1 workers; the calling thread takes part.
// threads <= 1 runs everything on the caller.
class ThreadPool final : public Executor {
 public:
  explicit ThreadPool(int threads);
  ~ThreadPool() override;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  int threads() const override { return int(workers_.size()) + 1; }
  void run(int count, void (*task)(void* context, int index),
           void* context) override;

 private:
  struct Run {
    void (*task)(void*, int);
    void* context;
    int count;
    std::atomic<int> next{0};
  };
  static void take_tasks(Run& run);
  void work();

  std::mutex run_mutex_;  // one run at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  // Under mutex_: the run in progress (null between runs), and the workers
  // inside it; the caller clears it only when none is. A new run raises
  // generation_, which idle workers watch for a moment before they sleep:
  // a fit hands out work dozens of times, and a wake-up costs more than
  // its parts.
  Run* current_ = nullptr;
  std::atomic<long> generation_{0};
  int busy_ = 0;
  int sleeping_ = 0;
  bool stopping_ = false;
};

}  // namespace estimation

#endif  // KOLA_ESTIMATION_PARALLEL_H_
