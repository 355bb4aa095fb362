/*
 * Puts the fitter and the batch job store behind httplib's HTTP server. An accepted connection
 * waits in a bounded queue for a worker thread; its request passes the Host and Origin check and
 * then reaches a handler, which parses, reads and measures the data before any fitting. A single
 * fit runs on that worker while it holds a slot of the gate; a batch goes to the job store, which
 * shares the gate, and the client polls for its rows. The stopping flag ends slot waits and
 * running fits. Call bind() before serve() and url(), as it sets the port and the allowed hosts.
 */
#include "server/server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "batch/fit.h"
#include "server/assets.h"
#include "server/gate.h"
#include "server/guard.h"
#include "server/jobs.h"
#include "server/paste.h"
#include "server/request.h"

namespace server {
namespace {

// Doubles as the type of the answers and as the prefix is_json() looks for in a request.
constexpr const char* kJson = "application/json";
// Starts from 'none' and opens what the page needs kind by kind; blob: lets it show images made in
// the browser.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; "
    "img-src 'self' blob:; connect-src 'self'; form-action 'none'; "
    "frame-ancestors 'none'; base-uri 'none'";

// Connections waiting for a thread, beyond which the accepting thread
// waits too and the kernel's backlog holds the rest.
constexpr std::size_t kQueuedConnections = 256;
constexpr int kBacklog = 256;

// httplib's own pool queues without bound.
class BoundedPool final : public httplib::TaskQueue {
 public:
  // A count of 0 or below still gives one worker; with none, enqueue() would fill the queue and
  // then block. The threads start in the body, when stopping_ and the other members are already
  // initialised.
  explicit BoundedPool(int threads) {
    for (int i = 0; i < std::max(1, threads); ++i) {
      threads_.emplace_back([this] { work(); });
    }
  }
  // Joins nothing itself: shutdown() must have run before, since destroying a joinable std::thread
  // terminates the program.
  ~BoundedPool() override = default;

  // Blocks the caller while 256 tasks wait, which is what slows down accepting. Once stopping_ is
  // set the wait lets go even with a full queue, so a blocked caller cannot hold up the shutdown.
  void enqueue(std::function<void()> fn) override {
    std::unique_lock lock(mutex_);
    room_.wait(lock,
               [&] { return queue_.size() < kQueuedConnections || stopping_; });
    queue_.push_back(std::move(fn));
    // Unlocked first, so the woken worker does not run straight into a held mutex.
    lock.unlock();
    ready_.notify_one();
  }

  // Tasks already queued still run before the joins return, because a worker leaves only when it
  // finds the queue empty.
  void shutdown() override {
    {
      // Set under the mutex: otherwise a worker that has just tested the flag but is not yet
      // asleep could miss the notify and never wake.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> fn;
      {
        // The lock ends with this scope, before the task runs; held longer, it would let one task
        // run at a time.
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || stopping_; });
        // The wait ended with nothing queued, so stopping_ must be set.
        if (queue_.empty()) return;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      room_.notify_one();
      fn();
    }
  }

  // Guards queue_ and stopping_.
  std::mutex mutex_;
  // Workers wait on ready_ for a task, enqueue() on room_ for a free place.
  std::condition_variable ready_, room_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

void reply(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, kJson);
}

void refuse(httplib::Response& res, const ApiError& error) {
  reply(res, error.status, error_json(error));
}

std::chrono::steady_clock::duration seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(s));
}

// Tests the start alone, so "application/json; charset=utf-8" passes; a missing header reads as ""
// and fails.
bool is_json(const httplib::Request& req) {
  const std::string type = req.get_header_value("Content-Type");
  return type.rfind(kJson, 0) == 0;
}

}  // namespace

struct Server::Impl {
  // The later members read options, not o, which has been moved from by then. gate is declared
  // before jobs, which is built on it, and so is also destroyed after it.
  explicit Impl(ServeOptions o)
      : options(std::move(o)),
        gate(options.limits.fits_at_once),
        jobs(options.limits, gate) {}

  void routes();
  void fit(const httplib::Request& req, httplib::Response& res);
  void batch(const httplib::Request& req, httplib::Response& res);
  // nullopt from this or samples_of() means res already holds the refusal, and the handler just
  // returns.
  std::optional<FitCall> call_of(const httplib::Request& req,
                                 httplib::Response& res);
  std::optional<TextSamples> samples_of(const FitCall& call,
                                        httplib::Response& res);

  ServeOptions options;
  // Fits hold a pointer to this flag and slot waits take it too, so it must outlive both; nothing
  // here sets it back to false.
  std::atomic<bool> stopping{false};
  FitGate gate;
  JobStore jobs;
  httplib::Server http;
  int port = 0;
  int listen_fd = -1;  // the listening socket, once bound
  // Filled by bind() before serve() starts the workers and only read after that, so it has no
  // lock.
  std::vector<std::string> hosts;
};

std::optional<FitCall> Server::Impl::call_of(const httplib::Request& req,
                                             httplib::Response& res) {
  if (!is_json(req)) {
    refuse(
        res,
        {415, "the request must be JSON (Content-Type: application/json)", ""});
    return std::nullopt;
  }
  std::variant<FitCall, ApiError> parsed = parse_fit_call(req.body);
  if (ApiError* error = std::get_if<ApiError>(&parsed)) {
    refuse(res, *error);
    return std::nullopt;
  }
  // Moves the call out of the local variant; without the move the pasted text would be copied.
  return std::move(std::get<FitCall>(parsed));
}

// The samples of a call's text; refused (422) when nothing can be read.
std::optional<TextSamples> Server::Impl::samples_of(const FitCall& call,
                                                    httplib::Response& res) {
  // The batch bound applies to /api/fit as well, so several samples within it get that route's
  // more helpful refusal.
  TextSamples read =
      samples_of_text(call.data, call.source, call.id, call.read, call.format,
                      options.limits.batch_samples);
  if (!read.error.empty()) {
    refuse(res, {422, read.error, "data"});
    return std::nullopt;
  }
  return read;
}

void Server::Impl::fit(const httplib::Request& req, httplib::Response& res) {
  std::optional<FitCall> call = call_of(req, res);
  if (!call) return;
  std::optional<TextSamples> samples = samples_of(*call, res);
  if (!samples) return;
  TextSamples& read = *samples;
  if (read.samples.size() > 1) {
    // The page sends these to /api/batch.
    refuse(res, {422,
                 "the data hold " + std::to_string(read.samples.size()) +
                     " samples; POST them to /api/batch",
                 "samples"});
    return;
  }
  batch::Sample& sample = read.samples.front();
  // batch() has no such check: there a sample with an error goes into the job with the others.
  if (sample.error) {
    refuse(res, {422, *sample.error, "data"});
    return;
  }
  // With one sample the total equals the sample's own count, so the same bound is passed twice.
  if (std::optional<std::string> why =
          points_refusal(read.samples, options.limits.sample_points,
                         options.limits.sample_points)) {
    refuse(res, {422, *why, "data"});
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  batch::SampleFit fit;
  {
    // Waits for a free slot until the deadline or until stopping is set, and keeps the slot to the
    // end of this block.
    GateSlot slot(gate, now + seconds(options.limits.fit_wait_seconds),
                  stopping);
    if (!slot.held()) {
      res.set_header("Retry-After", "5");
      refuse(res, {503,
                   stopping ? "the server is stopping"
                            : "every fit slot stayed busy; try again",
                   ""});
      return;
    }
    analysis::Options fit_options;
    fit_options.cancel = &stopping;
    // Counted afresh rather than from now above, so time spent waiting for the slot is not taken
    // from the fit.
    fit_options.deadline =
        std::chrono::steady_clock::now() + seconds(options.limits.fit_seconds);
    // sample is moved from here on; the messages below take the id from fit.
    fit = batch::fit_sample(std::move(sample), call->settings, fit_options);
    switch (fit.outcome) {
      // Both stop() and the deadline end up here, and the flag tells which message applies.
      case batch::SampleOutcome::kCancelled:
        refuse(res, {503,
                     stopping ? "the server is stopping"
                              : timed_out_reason(options.limits),
                     ""});
        return;
      case batch::SampleOutcome::kSkipped:
        refuse(res, {422, fit.id + ": not fitted: " + fit.reason, "data"});
        return;
      case batch::SampleOutcome::kFitted:
      case batch::SampleOutcome::kAbandoned:
        // The figures take as long as the fit: drawn in its slot.
        reply(res, 200, fit_json(fit, *call));
        return;
    }
  }
}

// Takes no slot and fits nothing itself: it stores the samples as a job and answers 202 with the
// id to poll.
void Server::Impl::batch(const httplib::Request& req, httplib::Response& res) {
  std::optional<FitCall> call = call_of(req, res);
  if (!call) return;
  std::optional<TextSamples> samples = samples_of(*call, res);
  if (!samples) return;
  TextSamples& read = *samples;
  // Bounds each sample and the sum: with limits of 5 and 8, two samples of 5 points pass the first
  // and fail the second with 10.
  if (std::optional<std::string> why =
          points_refusal(read.samples, options.limits.sample_points,
                         options.limits.batch_points)) {
    refuse(res, {422, *why, "data"});
    return;
  }
  // Counted now, because the samples are moved into the job next.
  const std::size_t total = read.samples.size();
  std::optional<std::string> id =
      jobs.add(std::move(*call), std::move(read.samples));
  if (!id) {
    res.set_header("Retry-After", "30");
    refuse(res, {503,
                 stopping ? "the server is stopping"
                          : "every batch place is taken by a job not "
                            "finished; try again later",
                 ""});
    return;
  }
  // Put together by hand, as a hex id and a number need no JSON escaping.
  reply(res, 202,
        "{\"id\":\"" + *id + "\",\"total\":" + std::to_string(total) + "}");
}

void Server::Impl::routes() {
  for (const Asset& asset : assets()) {
    // The handler keeps a reference to asset, so assets() has to return a list that outlives the
    // server.
    http.Get(std::string(asset.path),
             [&asset](const httplib::Request&, httplib::Response& res) {
               // The type is passed as a C string, so its bytes have to end in a null.
               res.set_content(asset.bytes.data(), asset.bytes.size(),
                               asset.type.data());
             });
  }
  // Browsers ask for it; the page has none.
  http.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) {
    res.status = 204;
  });
  http.Get("/api/version",
           [this](const httplib::Request&, httplib::Response& res) {
             reply(res, 200, version_json(options.limits));
           });
  http.Post("/api/fit", [this](const httplib::Request& req,
                               httplib::Response& res) { fit(req, res); });
  http.Post("/api/batch", [this](const httplib::Request& req,
                                 httplib::Response& res) { batch(req, res); });
  // Gives a mistyped id and an expired job the same answer.
  auto unknown_job = [](httplib::Response& res) {
    refuse(res, {404, "no such batch job (finished jobs expire)", "id"});
  };
  // The pattern has to match the whole path, so this route does not swallow /csv or /samples/N.
  http.Get(R"(/api/batch/([0-9a-f]{32}))", [this, unknown_job](
                                               const httplib::Request& req,
                                               httplib::Response& res) {
    long from = 0;
    if (req.has_param("from")) {
      const std::string text = req.get_param_value("from");
      char* end = nullptr;
      from = std::strtol(text.c_str(), &end, 10);
      // strtol stops at the first odd character, so "12x" leaves end on the x. "" needs its own
      // test: it gives 0 with end on the terminator.
      if (text.empty() || *end != '\0' || from < 0) {
        refuse(res, {400, "from must be a whole number 0 or above", "from"});
        return;
      }
    }
    std::optional<std::string> status = jobs.status(req.matches[1], from);
    if (!status) return unknown_job(res);
    reply(res, 200, *status);
  });
  http.Get(
      R"(/api/batch/([0-9a-f]{32})/csv)",
      [this, unknown_job](const httplib::Request& req, httplib::Response& res) {
        std::optional<std::string> csv = jobs.csv(req.matches[1]);
        if (!csv) return unknown_job(res);
        res.set_content(*csv, "text/csv; charset=utf-8");
      });
  // Nine digits at most: 999999999 still fits a 32-bit long, so std::stol cannot throw on it.
  http.Get(
      R"(/api/batch/([0-9a-f]{32})/samples/([0-9]{1,9}))",
      [this](const httplib::Request& req, httplib::Response& res) {
        std::vector<plot::Format> formats{plot::Format::kSvg};
        if (req.get_param_value("png") == "1")
          formats.push_back(plot::Format::kPng);
        // The figures of a finished row are drawn on request, so this takes a slot of the same
        // gate as a fit.
        GateSlot slot(gate,
                      std::chrono::steady_clock::now() +
                          seconds(options.limits.fit_wait_seconds),
                      stopping);
        if (!slot.held()) {
          res.set_header("Retry-After", "5");
          refuse(res, {503, "every fit slot stayed busy; try again", ""});
          return;
        }
        std::optional<std::string> fit =
            jobs.sample(req.matches[1], std::stol(req.matches[2]), formats);
        if (!fit) {
          refuse(res,
                 {404, "no such batch job, or that sample is not done", "id"});
          return;
        }
        reply(res, 200, *fit);
      });

  // Runs before route matching, so the page's files are covered as well as the API; Handled ends
  // the request there.
  http.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) {
        const std::string origin = req.get_header_value("Origin");
        // A missing Origin and an empty one both read as "", so presence is asked separately and
        // passed on as a null pointer.
        const bool has_origin = req.has_header("Origin");
        if (std::optional<std::string> why =
                refusal(hosts, req.get_header_value("Host"),
                        has_origin ? &origin : nullptr)) {
          // The reason's first word decides the field named, so refusal() has to begin its Origin
          // messages with "Origin".
          refuse(res,
                 {403, *why, why->rfind("Origin", 0) == 0 ? "Origin" : "Host"});
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  http.set_post_routing_handler(
      [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Security-Policy", kPolicy);
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Cache-Control", "no-store");
      });
  http.set_error_handler(
      [this](const httplib::Request& req, httplib::Response& res) {
        // httplib calls this for any status of 400 or above, including those refuse() has
        // answered; their own JSON is kept.
        if (!res.body.empty()) return;
        // Set by httplib when a body passes set_payload_max_length(), so no route handler has
        // answered it.
        if (res.status == 413) {
          refuse(res, {413,
                       "the request is larger than " +
                           std::to_string(options.limits.body_bytes) + " bytes",
                       ""});
        } else if (res.status == 404) {
          refuse(res, {404, "no route " + req.method + " " + req.path, ""});
        } else {
          refuse(res, {res.status, "the request cannot be answered", ""});
        }
        res.set_header("Content-Security-Policy", kPolicy);
        res.set_header("X-Content-Type-Options", "nosniff");
      });
}

Server::Server(ServeOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& s = *impl_;
  const Limits& limits = s.options.limits;
  // httplib takes ownership of the pool and deletes it when listening ends.
  s.http.new_task_queue = [threads = limits.http_threads] {
    return new BoundedPool(threads);
  };
  s.http.set_payload_max_length(limits.body_bytes);
  s.http.set_read_timeout(std::chrono::seconds(10));
  s.http.set_write_timeout(std::chrono::seconds(10));
  // A kept connection occupies its worker while idle, here for at most 5 seconds.
  s.http.set_keep_alive_timeout(5);
  // A browser or client keeps its connection: fewer connects under load.
  s.http.set_keep_alive_max_count(100);
  // The callback holds a reference to the Impl, which stays at its heap address for the server's
  // life.
  s.http.set_socket_options([&s](int fd) {
    // A second server on the port fails to bind, rather than sharing it
    // (httplib asks for SO_REUSEPORT).
    const int yes = 1, no = 0;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &no, sizeof no);
    s.listen_fd = fd;
  });
  s.routes();
}

// serve() must have returned on its own thread before this ends, since it runs on the Impl
// destroyed next.
Server::~Server() { stop(); }

std::optional<std::string> Server::bind() {
  Impl& s = *impl_;
  const std::string& host = s.options.host;
  if (s.options.port == 0) {
    s.port = s.http.bind_to_any_port(host);
  } else {
    // Failure becomes -1, as bind_to_any_port() reports it, so one test covers both ways.
    s.port = s.http.bind_to_port(host, s.options.port) ? s.options.port : -1;
  }
  if (s.port <= 0) {
    return "cannot listen on " + host + ":" + std::to_string(s.options.port) +
           ": the port is in use, or the address is not this machine's";
  }
  // httplib listens with a backlog of 5: connects beyond it under load wait
  // a second for the SYN's retry. Listening again only sets a longer one.
  if (s.listen_fd >= 0) ::listen(s.listen_fd, kBacklog);
  // Needs the real port, which for port 0 is known only after binding.
  s.hosts = allowed_hosts(host, s.port);
  return std::nullopt;
}

// 0 before bind(), and -1 after a bind() that failed.
int Server::port() const { return impl_->port; }

// Needs a successful bind(): until then hosts is empty and has no front().
std::string Server::url() const {
  return "http://" + impl_->hosts.front() + "/";
}

// Blocks until stop(); if stop() has already been called, returns at once.
void Server::serve() {
  if (!impl_->stopping.load()) impl_->http.listen_after_bind();
}

// The flag goes first, so that fits and slot waits give up and can answer 503 while the jobs and
// the port are closed. The destructor calls this again after an explicit stop(), so repeating it
// has to be harmless.
void Server::stop() {
  impl_->stopping.store(true);
  impl_->jobs.stop();
  impl_->http.stop();
}

}  // namespace server
