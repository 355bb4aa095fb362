// Batch jobs: the samples of one uploaded table fitted in the background,
// one job after another, their rows kept for the page to poll. The store
// holds at most Limits::jobs jobs; a finished job is dropped after
// Limits::job_seconds, or earlier (oldest first) to make room for a new one.
// Ids are 128 random bits, so one client cannot guess another's job.
#ifndef KOLA_SERVER_JOBS_H_
#define KOLA_SERVER_JOBS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/fit.h"
#include "batch/sample.h"
#include "server/gate.h"
#include "server/limits.h"
#include "server/request.h"

namespace server {

class JobStore {
 public:
  // Starts the thread that runs the jobs; fits take slots of `gate`.
  JobStore(const Limits& limits, FitGate& gate);
  ~JobStore();  // stop(), then joins
  JobStore(const JobStore&) = delete;
  JobStore& operator=(const JobStore&) = delete;

  // A new job of `samples`; its id, or nullopt when every place is taken
  // by a job not finished.
  [[nodiscard]] std::optional<std::string> add(
      FitCall call, std::vector<batch::Sample> samples);

  // {"id", "state" (queued, running, done, stopped), "total", "done",
  //  "columns": [...], "rows": [row_json, ...]} with the rows finished so
  // far, in input order, from row `from` on; nullopt for an unknown or
  // expired id.
  [[nodiscard]] std::optional<std::string> status(const std::string& id,
                                                  long from = 0);
  // The summary CSV of the rows finished so far, in input order.
  [[nodiscard]] std::optional<std::string> csv(const std::string& id);
  // fit_json of row `index` (once fitted), its figures in `formats`.
  [[nodiscard]] std::optional<std::string> sample(
      const std::string& id, long index,
      const std::vector<plot::Format>& formats);

  // Ends the running job (its fits are cancelled) and the queue; the jobs
  // left say "stopped".
  void stop();

 private:
  struct Job {
    std::string id;
    FitCall call;
    std::vector<batch::Sample> samples;  // emptied as they are fitted
    std::vector<std::optional<batch::SampleFit>> fits;
    std::vector<std::string> rows;  // row_json, "" until fitted
    long done = 0;
    enum class State {
      kQueued,
      kRunning,
      kDone,
      kStopped
    } state = State::kQueued;
    std::chrono::steady_clock::time_point finished;
  };

  void run();
  void expire(std::chrono::steady_clock::time_point now);  // under mutex_
  std::shared_ptr<Job> find(const std::string& id);

  Limits limits_;
  FitGate& gate_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable queued_;
  std::map<std::string, std::shared_ptr<Job>> jobs_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::thread runner_;
};

}  // namespace server

#endif  // KOLA_SERVER_JOBS_H_
