// What kolafit serve takes at most: request bodies, samples, fits at once,
// waits, jobs.
#ifndef KOLA_SERVER_LIMITS_H_
#define KOLA_SERVER_LIMITS_H_

#include <cstddef>

namespace server {

struct Limits {
  std::size_t body_bytes = 20u << 20;  // larger: 413
  std::size_t batch_samples = 1000;    // samples of one batch
  // Points (retention and K/D) of one sample, and of one batch: an answer
  // holds every point several times over (observed rows, report, JSON).
  std::size_t sample_points = 20000;
  std::size_t batch_points = 200000;
  int fits_at_once = 4;            // fits running at once
  double fit_wait_seconds = 10.0;  // for a free fit slot, then 503
  double fit_seconds = 30.0;       // one fit's time bound
  std::size_t jobs = 16;           // batch jobs kept; more: 503
  double job_seconds = 3600.0;     // a finished job is dropped after
  int http_threads = 16;           // connections served at once
};

}  // namespace server

#endif  // KOLA_SERVER_LIMITS_H_
