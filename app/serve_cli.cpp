// kolafit serve: its options and help text.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "kolafit_cli.h"
#include "server/guard.h"
#include "server/server.h"

// Starts the local web server with the options of kolafit serve and keeps it up until it is told
// to stop. The command checks port and jobs, binds the address, prints it, opens the browser if
// asked, and then blocks in server.serve(). A second thread polls the cancel flag that the signal
// handler sets and calls server.stop(). The environment declared here is handed to the browser
// process; it is a C library variable, so its declaration stays outside the namespaces.
extern char** environ;

namespace kolafit {
namespace {

constexpr const char* kServeDescription =
    "a local web page: paste data, see the fit";

constexpr const char* kServeFooter =
    R"(Serves a page at http://HOST:PORT/ where one pastes or uploads measured
data, chooses the model, fixed coefficients, start values and W1, and sees
the fit: the coefficients with their standard errors and 95 % limits, R2,
the sums of squares, the diagnostics, the figures, and downloads of the CSV,
JSON, classic report and figures, as kolafit fit writes them. A long-format
CSV with a sample id fits as a batch, a table row per sample.

The page uses a JSON API that scripts may use too (see the README):
  GET /api/version, POST /api/fit, POST /api/batch, GET /api/batch/ID

Only requests whose Host is HOST:PORT (and localhost:PORT on the loopback
address), and whose Origin where sent is that page, are answered. The
server binds 127.0.0.1 unless --host says otherwise; any other address
lets other machines reach it, and kolafit says so. Ctrl-C stops it: the
batches running end and the port is freed.

Limits: a request body of 20 MB (413 above it); 20000 points a sample;
1000 samples and 200000 points per batch;
30 s per fit; --jobs fits at once, a fit waiting up to 10 s for a slot
(503 after it); 16 batch jobs kept, each for an hour after it finished.

Examples:
  kolafit serve
  kolafit serve --port 8123 --open

Exit codes: 0 stopped by Ctrl-C; 2 usage error or the address cannot be
bound.)";

// The values as typed; the command checks their ranges and copies them into the
// server::ServeOptions that the server takes.
struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  bool open = false;
  int jobs = 0;
};

// The browser, given the page's address (which holds nothing from a
// request): no shell between.
void open_browser(const std::string& url) {
  // The null pointer ends the argument list. The address is one argument of its own, so characters
  // special to a shell have no effect in it.
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  // Looks xdg-open up in PATH. A failure to start it is only reported, and the server goes on
  // without a browser; the const_cast fits the C signature, which does not modify the strings.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr,
                   const_cast<char* const*>(argv), environ) != 0) {
    std::fputs(
        "kolafit serve: cannot start xdg-open; open the address by hand\n",
        stderr);
    return;
  }
  // Waits for the child so that it does not stay a zombie, on a detached thread so that serving is
  // not held up. pid is copied because this function returns before the wait ends. The exit status
  // is dropped, so a failure of xdg-open after its start goes unnoticed here.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

void add_serve_command(CLI::App& app, Command& command) {
  // Shared with the callback and the command, since CLI11 fills the fields after this function has
  // returned.
  auto options = std::make_shared<ServeOptions>();
  CLI::App* serve = app.add_subcommand("serve", kServeDescription);
  serve->footer(kServeFooter);
  serve->add_option("--host", options->host,
                    "the address to listen on (default 127.0.0.1)");
  serve->add_option("--port", options->port,
                    "the port (default 8080; 0: a free one)");
  serve->add_flag("--open", options->open, "open the page in the browser");
  serve->add_option("--jobs", options->jobs,
                    "fits at once (default: all processors)");
  serve->callback([options, &command] {
    command = [options](const batch::Streams& streams) {
      // 0 passes: it asks for a free port. 65535 is the highest TCP port.
      if (options->port < 0 || options->port > 65535) {
        std::fprintf(streams.err,
                     "kolafit serve: --port %d: expected 0 to 65535\n",
                     options->port);
        return batch::kExitUsage;
      }
      if (options->jobs < 0) {
        std::fprintf(streams.err,
                     "kolafit serve: --jobs %d: expected 1 or more\n",
                     options->jobs);
        return batch::kExitUsage;
      }
      server::ServeOptions serve_options;
      serve_options.host = options->host;
      serve_options.port = options->port;
      serve_options.limits.fits_at_once =
          options->jobs > 0 ? options->jobs : available_processors();
      // Only a warning: an address open to other machines is allowed, and the command goes on to
      // bind it.
      if (!server::is_loopback(options->host)) {
        std::fprintf(streams.err,
                     "kolafit serve: warning: --host %s: machines that reach "
                     "this address can use the server\n",
                     options->host.c_str());
      }
      server::Server server(serve_options);
      // Binding comes before the address is printed or opened, so an address that cannot be bound
      // gives a message and the usage exit code instead of a page that does not answer.
      if (std::optional<std::string> error = server.bind()) {
        std::fprintf(streams.err, "kolafit serve: %s\n", error->c_str());
        return batch::kExitUsage;
      }
      std::fprintf(streams.out, "kolafit serve: %s (Ctrl-C stops)\n",
                   server.url().c_str());
      // Needed because serve() blocks: with standard output going to a pipe, the line would stay
      // in the buffer and a script waiting for the address would not see it.
      std::fflush(streams.out);
      if (options->open) open_browser(server.url());
      // Written by this thread and read by the watcher, hence atomic. The watcher borrows it, the
      // server and the streams by reference, so it has to be joined before they go out of scope.
      std::atomic<bool> served{false};
      // The signal only sets a flag; this thread turns it into a stop, and
      // asks again until the server has seen it.
      std::thread watcher([&] {
        while (!served.load()) {
          // cancel may be null, in which case the watcher just sleeps until serving ends.
          if (streams.cancel != nullptr && streams.cancel->load())
            server.stop();
          // A Ctrl-C is noticed within about 100 ms, and the join below waits about that long at
          // most.
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      });
      server.serve();
      // Has to come before the join: the watcher leaves its loop only when it sees this flag, and
      // the join would otherwise wait forever.
      served.store(true);
      watcher.join();
      std::fputs("kolafit serve: stopped\n", streams.out);
      return batch::kExitFitted;
    };
  });
}

}  // namespace kolafit
