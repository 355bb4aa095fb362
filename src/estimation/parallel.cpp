/*
 * Shares the indices of a run between a fixed set of workers and the calling thread. run()
 * publishes a Run on its own stack under mutex_ and raises generation_; a worker that sees a new
 * generation counts itself in busy_ and takes indices until none is left. The caller works too,
 * then waits for busy_ to reach 0 before the Run goes away.
 */
#include "estimation/parallel.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

namespace estimation {
namespace {

constexpr std::chrono::microseconds kWatch{200};

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

int available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::max(1, CPU_COUNT(&set));
  }
  return std::max(1, int(std::thread::hardware_concurrency()));
}

ThreadPool::ThreadPool(int threads) {
  // Starts at 1 because the caller is the first thread: 4 gives three workers, 1 or less gives
  // none.
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ThreadPool::take_tasks(Run& run) {
  for (;;) {
    // The atomic increment alone makes each index unique, so relaxed order is enough; the Run
    // itself is published through mutex_.
    const int i = run.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= run.count) return;
    run.task(run.context, i);
  }
}

void ThreadPool::work() {
  long seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!stopping_ && generation_.load() == seen) {
      lock.unlock();
      const auto until = std::chrono::steady_clock::now() + kWatch;
      // A pause, not a yield: a yield is a system call that costs more
      // than the wait it saves on a busy machine.
      for (int spin = 0; generation_.load(std::memory_order_acquire) == seen;
           ++spin) {
        relax();
        if (spin % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
      }
      lock.lock();
      // Counted under mutex_: run() either sees this sleeper and notifies, or has already raised
      // generation_, which the wait predicate checks first.
      ++sleeping_;
      wake_.wait(lock, [&] { return stopping_ || generation_.load() != seen; });
      --sleeping_;
    }
    if (stopping_) return;
    seen = generation_.load();
    Run* run = current_;
    if (run == nullptr) continue;  // woke after that run had ended
    ++busy_;
    lock.unlock();
    take_tasks(*run);
    lock.lock();
    if (--busy_ == 0) done_.notify_all();
  }
}

void ThreadPool::run(int count, void (*task)(void* context, int index),
                     void* context) {
  if (count <= 0) return;
  // Held for the whole run, so a task must not call run() on its own pool.
  std::lock_guard<std::mutex> one_run(run_mutex_);
  if (workers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) task(context, i);
    return;
  }
  Run run{task, context, count};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = &run;
    generation_.fetch_add(1);
    if (sleeping_ > 0) wake_.notify_all();
  }
  take_tasks(run);
  // Every task has been taken; wait for the workers still running one.
  std::unique_lock<std::mutex> lock(mutex_);
  // A worker arriving later finds current_ null under the same mutex_ and does not touch the
  // finished Run.
  done_.wait(lock, [&] { return busy_ == 0; });
  current_ = nullptr;
}

}  // namespace estimation
