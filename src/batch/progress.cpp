/*
 * Builds a one-line status text and keeps it fresh on a stream from a background thread. Workers
 * only raise an atomic count, which the thread reads at each redraw; writes to the streams take
 * turns under one mutex, and the functions ending in _locked expect their caller to hold it. Other
 * output erases the bar first and redraws it afterwards.
 */
#include "batch/progress.h"

#include <chrono>
#include <cmath>

namespace batch {
namespace {

constexpr int kBarWidth = 20;

std::string clock_text(double seconds) {
  // Rounded before splitting, so 59.6 becomes 60 and reads "1:00", not "0:60".
  const long s = long(std::llround(seconds));
  std::string minutes = std::to_string(s / 60);
  std::string rest = std::to_string(s % 60);
  if (rest.size() < 2) rest = "0" + rest;
  return minutes + ":" + rest;
}

}  // namespace

std::string progress_text(long done, long total, double seconds) {
  // Integer division rounds down: 199 of 200 gives 3980 / 200 = 19 cells, and the last one fills
  // only at done = total.
  const long filled = total > 0 ? done * kBarWidth / total : 0;
  std::string bar = "[" + std::string(size_t(filled), '#') +
                    std::string(size_t(kBarWidth - filled), '.') + "]";
  bar += "  " + std::to_string(done) + "/" + std::to_string(total) + " samples";
  if (done > 0 && seconds > 0.0) {
    const double rate = done / seconds;
    bar += "  " + std::to_string(long(std::llround(rate))) + "/s";
    bar += "  " + clock_text((total - done) / rate) + " left";
  }
  return bar;
}

ProgressBar::ProgressBar(std::FILE* err, long total, bool enabled)
    : err_(err),
      total_(total),
      enabled_(enabled),
      start_(std::chrono::steady_clock::now()) {
  if (enabled_) thread_ = std::thread([this] { run(); });
}

ProgressBar::~ProgressBar() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined before the mutex is taken again: run() needs it to leave its wait, so holding it here
  // would deadlock.
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  clear_locked();
}

void ProgressBar::clear_locked() {
  if (!drawn_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  drawn_ = false;
}

void ProgressBar::draw_locked() {
  if (!enabled_) return;
  const double seconds = std::chrono::duration<double>(
                             std::chrono::steady_clock::now() - start_)
                             .count();
  const std::string text =
      progress_text(done_.load(std::memory_order_relaxed), total_, seconds);
  std::fputs(("\r" + text + "\033[K").c_str(), err_);
  std::fflush(err_);
  drawn_ = true;
}

void ProgressBar::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    draw_locked();
    // The wait releases the mutex, which lets message() and write_out() in between redraws.
    wake_.wait_for(lock, std::chrono::milliseconds(100),
                   [&] { return stopping_; });
  }
}

void ProgressBar::message(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool was = drawn_;
  clear_locked();
  std::fputs((line + "\n").c_str(), err_);
  std::fflush(err_);
  if (was) draw_locked();
}

void ProgressBar::write_out(std::FILE* out, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool was = drawn_;
  clear_locked();
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
  if (was) draw_locked();
}

}  // namespace batch
