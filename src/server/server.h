// kolafit serve: the page and its JSON API on one address, by default the
// loopback one.
//
//   GET  /, /style.css, /app.js  the page (embedded; see assets.h)
//   GET  /api/version            kolafit's version, models, limits
//   POST /api/fit                a fit request (request.h) -> fit_json
//   POST /api/batch              a fit request over many samples -> 202
//                                {"id", "total"}
//   GET  /api/batch/ID           progress and the rows done (jobs.h);
//                                ?from=N: rows N on
//   GET  /api/batch/ID/csv       the summary CSV of the rows done
//   GET  /api/batch/ID/samples/N fit_json of row N; ?png=1: with PNGs
//
// Every answer but the page's files is JSON; an error is {"error",
// "where"} with 400 (a bad request), 403 (Host or Origin not this
// server's), 404, 413 (a body above Limits::body_bytes), 415 (a POST not
// JSON), 422 (data that cannot be read or fitted, with the line), 503 (no
// fit slot in time, every job place taken, stopping). No route opens a
// file; every answer carries a Content-Security-Policy that allows the
// page's own script and style only, and X-Content-Type-Options: nosniff.
#ifndef KOLA_SERVER_SERVER_H_
#define KOLA_SERVER_SERVER_H_

#include <memory>
#include <optional>
#include <string>

#include "server/limits.h"

namespace server {

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: a free port, see Server::port()
  Limits limits;
};

class Server {
 public:
  explicit Server(ServeOptions options);
  ~Server();  // stop(), and waits for the fits and jobs
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the address; nullopt, or why it cannot ("cannot listen on
  // 127.0.0.1:8080: the address is in use or not this machine's").
  [[nodiscard]] std::optional<std::string> bind();
  int port() const;
  std::string url() const;  // "http://127.0.0.1:8080/"

  // Answers requests until stop(); returns once the port is closed.
  void serve();
  // From any thread: ends the batches running, refuses new work, closes
  // the port.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server

#endif  // KOLA_SERVER_SERVER_H_
