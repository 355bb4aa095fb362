// kolafit serve under load on loopback: REQUESTS fit requests (the Hollern
// clay, with its SVG figures, as the page asks) from CLIENTS clients at
// once against a server in this process; prints the latencies' median and
// 99th percentile and the requests per second. Any answer but 200 is an
// error: the run says so and exits 1. Usage:
//   serve_load [REQUESTS=1000] [CLIENTS=32] [FITS_AT_ONCE=processors]
//   [svg|none]
// "none" asks for no figures: the fit and kolafit's outputs alone.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "estimation/parallel.h"
#include "server/server.h"

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int clients = argc > 2 ? std::atoi(argv[2]) : 32;
  const int fits =
      argc > 3 ? std::atoi(argv[3]) : estimation::available_cores();
  const std::string figures = argc > 4 ? argv[4] : "svg";
  if (requests < 1 || clients < 1 || fits < 1 ||
      (figures != "svg" && figures != "none")) {
    std::fputs(
        "usage: serve_load [REQUESTS] [CLIENTS] [FITS_AT_ONCE] [svg|none]\n",
        stderr);
    return 2;
  }
  std::ifstream in(std::string(KOLA_SOURCE_DIR) +
                   "/examples/hollern/HOLLERN.DAT");
  std::ostringstream data;
  data << in.rdbuf();
  nlohmann::json request{{"data", data.str()}, {"file", "HOLLERN.DAT"}};
  if (figures == "none") request["figures"] = nlohmann::json::array();
  const std::string body = request.dump();

  server::ServeOptions options;
  options.port = 0;
  options.limits.fits_at_once = fits;
  options.limits.http_threads = std::max(clients, 16);
  options.limits.fit_wait_seconds = 60;
  server::Server server(options);
  if (auto error = server.bind()) {
    std::fprintf(stderr, "serve_load: %s\n", error->c_str());
    return 2;
  }
  std::thread serving([&] { server.serve(); });

  std::atomic<int> next{0};
  std::atomic<int> failures{0};
  std::mutex mutex;
  std::string first_failure;
  std::vector<double> latencies(size_t(requests), 0.0);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_read_timeout(std::chrono::seconds(120));
      for (int i; (i = next.fetch_add(1)) < requests;) {
        const auto t0 = std::chrono::steady_clock::now();
        httplib::Result r = client.Post("/api/fit", body, "application/json");
        latencies[size_t(i)] = std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now() - t0)
                                   .count();
        if (!r || r->status != 200) {
          failures.fetch_add(1);
          std::lock_guard lock(mutex);
          if (first_failure.empty()) {
            first_failure = r ? std::to_string(r->status) + " " + r->body
                              : httplib::to_string(r.error());
          }
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  server.stop();
  serving.join();

  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    return latencies[std::min(latencies.size() - 1,
                              size_t(q * double(latencies.size())))];
  };
  std::printf(
      "%d fit requests (figures: %s), %d clients, %d fits at once: median %.1f "
      "ms, p99 %.1f ms, "
      "max %.1f ms; %.1f requests/s; %d errors\n",
      requests, figures.c_str(), clients, fits, at(0.5), at(0.99),
      latencies.back(), double(requests) / seconds, failures.load());
  if (failures.load() > 0) {
    std::fprintf(stderr, "serve_load: first error: %s\n",
                 first_failure.c_str());
    return 1;
  }
  return 0;
}
