// The progress bar of a long run, on standard error when that is a
// terminal: samples done of all, samples per second, time left.
#ifndef KOLA_BATCH_PROGRESS_H_
#define KOLA_BATCH_PROGRESS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace batch {

// One line of the bar, without line end, e.g.
// "[##########..........]  350/730 samples  512/s  0:01 left".
[[nodiscard]] std::string progress_text(long done, long total,
                                        double seconds);

// Redraws the bar on `err` about ten times a second while it lives (when
// enabled); messages and other output go through it, so that they never
// land inside the bar. Without `enabled` it draws nothing and only passes
// messages on.
class ProgressBar {
 public:
  ProgressBar(std::FILE* err, long total, bool enabled);
  ~ProgressBar();  // clears the bar
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void add_done(long count) { done_.fetch_add(count, std::memory_order_relaxed); }
  // A line on `err` (given without line end).
  void message(const std::string& line);
  // Writes to `out` with the bar cleared meanwhile.
  void write_out(std::FILE* out, const std::string& text);

 private:
  void draw_locked();
  void clear_locked();
  void run();

  std::FILE* err_;
  long total_;
  bool enabled_;
  std::atomic<long> done_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::thread thread_;
};

}  // namespace batch

#endif  // KOLA_BATCH_PROGRESS_H_
