/*
 * Fits uploaded batches on one background thread and keeps the results for polling. add() puts a
 * job in both the map and the queue; run() takes jobs from the queue in order and spreads each
 * one's samples over a pool, storing every result under mutex_. status(), csv() and sample() look
 * jobs up in the map under the same mutex. Jobs are shared pointers, so one dropped from the map
 * lives on while someone still uses it. stop_ ends both the waiting and the fits.
 */
#include "server/jobs.h"

#include <random>

#include "batch/summary_csv.h"
#include "estimation/parallel.h"

namespace server {
namespace {

// Each draw gives eight hex digits, highest first (shift 28 down to 0), so an id has 32.
std::string new_id() {
  std::random_device random;  // the kernel's random numbers
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    const unsigned v = random();
    for (int shift = 28; shift >= 0; shift -= 4) id += kHex[(v >> shift) & 15];
  }
  return id;
}

const char* state_name(int state) {
  // Indexed by the numeric value of Job::State, so the order must match that enum.
  static constexpr const char* kNames[] = {"queued", "running", "done",
                                           "stopped"};
  return kNames[state];
}

}  // namespace

// runner_ is the last member declared, so the mutex, the flag and the queue exist before run()
// uses them.
JobStore::JobStore(const Limits& limits, FitGate& gate)
    : limits_(limits), gate_(gate), runner_([this] { run(); }) {}

JobStore::~JobStore() {
  stop();
  if (runner_.joinable()) runner_.join();
}

void JobStore::stop() {
  {
    // The flag is set under the mutex so that run() cannot test it, miss the notification and then
    // sleep for good.
    std::lock_guard lock(mutex_);
    stop_.store(true, std::memory_order_relaxed);
  }
  queued_.notify_all();
}

void JobStore::expire(std::chrono::steady_clock::time_point now) {
  const auto keep =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(limits_.job_seconds));
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    const Job& job = *it->second;
    // Queued and running jobs have no finish time yet and do not expire.
    const bool finished =
        job.state == Job::State::kDone || job.state == Job::State::kStopped;
    it = finished && now - job.finished >= keep ? jobs_.erase(it)
                                                : std::next(it);
  }
}

std::optional<std::string> JobStore::add(FitCall call,
                                         std::vector<batch::Sample> samples) {
  auto job = std::make_shared<Job>();
  job->call = std::move(call);
  // Read already: the text is not kept for the job's hour.
  std::string().swap(job->call.data);
  // Sized once and not resized later, so each fit writes to its own index and the rows keep the
  // input order however the fits end.
  job->fits.resize(samples.size());
  job->rows.resize(samples.size());
  job->samples = std::move(samples);
  {
    std::lock_guard lock(mutex_);
    if (stop_.load(std::memory_order_relaxed)) return std::nullopt;
    // Expired jobs go first, so that they do not count against the limit.
    expire(std::chrono::steady_clock::now());
    if (jobs_.size() >= limits_.jobs) {
      // Room is made by the oldest finished job.
      auto oldest = jobs_.end();
      for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        const Job& j = *it->second;
        if (j.state != Job::State::kDone && j.state != Job::State::kStopped)
          continue;
        if (oldest == jobs_.end() || j.finished < oldest->second->finished)
          oldest = it;
      }
      if (oldest == jobs_.end()) return std::nullopt;
      jobs_.erase(oldest);
    }
    do {
      job->id = new_id();
    } while (jobs_.count(job->id) != 0);
    jobs_[job->id] = job;
    queue_.push_back(job);
  }
  queued_.notify_one();
  return job->id;
}

// The caller holds mutex_. Expiring first means an outdated job is not found even if no job was
// added since.
std::shared_ptr<JobStore::Job> JobStore::find(const std::string& id) {
  expire(std::chrono::steady_clock::now());
  auto it = jobs_.find(id);
  return it == jobs_.end() ? nullptr : it->second;
}

std::optional<std::string> JobStore::status(const std::string& id, long from) {
  std::lock_guard lock(mutex_);
  std::shared_ptr<Job> job = find(id);
  if (!job) return std::nullopt;
  std::string rows;
  // `from` is an input index, not a count of finished rows: with rows 0 and 2 finished, from 1
  // gives row 2 only. A negative value counts as 0.
  for (std::size_t i = std::size_t(std::max(0L, from)); i < job->rows.size();
       ++i) {
    if (job->rows[i].empty()) continue;
    rows += (rows.empty() ? "" : ",") + job->rows[i];
  }
  return "{\"id\":\"" + job->id + "\",\"state\":\"" +
         state_name(int(job->state)) +
         "\",\"total\":" + std::to_string(job->rows.size()) +
         ",\"done\":" + std::to_string(job->done) +
         ",\"columns\":" + columns_json() + ",\"rows\":[" + rows + "]}";
}

std::optional<std::string> JobStore::csv(const std::string& id) {
  std::lock_guard lock(mutex_);
  std::shared_ptr<Job> job = find(id);
  if (!job) return std::nullopt;
  std::string out = batch::summary_header();
  for (const std::optional<batch::SampleFit>& fit : job->fits) {
    // Samples not yet fitted and cancelled ones are left out; skipped ones keep their row.
    if (fit && fit->outcome != batch::SampleOutcome::kCancelled) {
      out += batch::summary_row(*fit, job->call.settings);
    }
  }
  return out;
}

std::optional<std::string> JobStore::sample(
    const std::string& id, long index,
    const std::vector<plot::Format>& formats) {
  std::shared_ptr<Job> job;
  {
    std::lock_guard lock(mutex_);
    job = find(id);
    if (!job || index < 0 || std::size_t(index) >= job->fits.size() ||
        !job->fits[size_t(index)]) {
      return std::nullopt;
    }
  }
  // A fit once stored is not changed: drawn outside the lock.
  FitCall call = job->call;
  // Set on a copy, so the formats asked for here do not change the job that other requests share.
  call.figures = formats;
  return fit_json(*job->fits[size_t(index)], call);
}

void JobStore::run() {
  estimation::ThreadPool pool(limits_.fits_at_once);
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] {
        return stop_.load(std::memory_order_relaxed) || !queue_.empty();
      });
      if (stop_.load(std::memory_order_relaxed)) {
        // These jobs never started; marking them lets a poll see that they ended.
        for (const std::shared_ptr<Job>& left : queue_) {
          left->state = Job::State::kStopped;
          left->finished = std::chrono::steady_clock::now();
        }
        queue_.clear();
        return;
      }
      job = queue_.front();
      queue_.pop_front();
      job->state = Job::State::kRunning;
    }
    auto task = [&](int i) {
      batch::SampleFit fit;
      // Taken first, so that a sample which gets no slot still has its id in its row.
      fit.id = job->samples[size_t(i)].id;
      {
        // Waits for a slot without a time limit; only stop_ ends the wait. The block closes before
        // the row is built, so the slot is not held for that.
        GateSlot slot(gate_, std::chrono::steady_clock::time_point::max(),
                      stop_);
        if (slot.held()) {
          analysis::Options options;
          options.cancel = &stop_;
          // Counted from when the slot is held, so time spent waiting does not use up the fit's
          // own time.
          options.deadline =
              std::chrono::steady_clock::now() +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double>(limits_.fit_seconds));
          try {
            fit = batch::fit_sample(std::move(job->samples[size_t(i)]),
                                    job->call.settings, options);
          } catch (const std::exception& failure) {
            // A fit that throws becomes a skipped row with its reason, and the other samples go
            // on.
            fit = batch::SampleFit{};
            fit.outcome = batch::SampleOutcome::kSkipped;
            fit.reason = failure.what();
          }
        } else {
          fit.outcome = batch::SampleOutcome::kCancelled;
        }
      }
      // Cancelled while the store is not stopping means that the fit ran out of time.
      if (fit.outcome == batch::SampleOutcome::kCancelled &&
          !stop_.load(std::memory_order_relaxed)) {
        fit.reason = timed_out_reason(limits_);
      }
      std::string row = row_json(fit, job->call, i);
      // Fit, row and count change under one lock, so a reader sees all three or none.
      std::lock_guard lock(mutex_);
      job->fits[size_t(i)] = std::move(fit);
      job->rows[size_t(i)] = std::move(row);
      ++job->done;
    };
    pool.for_each(int(job->fits.size()), task);
    std::lock_guard lock(mutex_);
    // The fits and rows hold what readers need from here on.
    job->samples.clear();
    // State and finish time are set under one lock because expire() reads them together.
    job->state = stop_.load(std::memory_order_relaxed) ? Job::State::kStopped
                                                       : Job::State::kDone;
    job->finished = std::chrono::steady_clock::now();
  }
}

}  // namespace server
