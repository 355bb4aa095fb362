/*
 * Checks that ThreadPool runs each index exactly once and returns only when the work is done. One
 * test varies the thread and task counts, the other lets several callers compete for one pool. The
 * counters are atomic because tasks may run on several threads.
 */
#include "estimation/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace estimation {
namespace {

TEST(ThreadPool, RunsEveryTaskOnce) {
  struct Case {
    int line;
    int threads;
    int count;
  };
  // The rows cover no workers, no tasks, one task, fewer tasks than threads and far more.
  const Case kCases[] = {
      {__LINE__, 1, 10},  {__LINE__, 4, 0},   {__LINE__, 4, 1},
      {__LINE__, 4, 3},   {__LINE__, 4, 1000}, {__LINE__, 16, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ThreadPool pool(c.threads);
    EXPECT_EQ(pool.threads(), std::max(1, c.threads));
    // Repeated runs on one pool let workers meet a new run in whatever state the last one left
    // them, spinning or asleep.
    for (int round = 0; round < 50; ++round) {
      std::vector<std::atomic<int>> runs(size_t(c.count));
      auto task = [&](int i) { runs[size_t(i)].fetch_add(1); };
      pool.for_each(c.count, task);
      for (int i = 0; i < c.count; ++i) ASSERT_EQ(runs[size_t(i)].load(), 1);
    }
  }
}

// Callers on several threads share one pool: their runs are taken one at a
// time and each gets all of its own tasks.
TEST(ThreadPool, CallersOnSeveralThreads) {
  ThreadPool pool(3);
  std::vector<std::thread> callers;
  std::atomic<long> total{0};
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int round = 0; round < 100; ++round) {
        std::atomic<int> done{0};
        auto task = [&](int) { done.fetch_add(1); };
        pool.for_each(17, task);
        EXPECT_EQ(done.load(), 17);
        total += done.load();
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(total.load(), 4L * 100 * 17);
}

}  // namespace
}  // namespace estimation
