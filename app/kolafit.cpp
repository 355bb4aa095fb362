// kolafit: kola's analysis for scripts and for many samples.
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "batch/version.h"
#include "kolafit_cli.h"

namespace {

// Set by Ctrl-C (or SIGTERM): the run finishes its files with the samples
// done and stops. A second signal ends the process at once.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int) {
  interrupted.store(true, std::memory_order_relaxed);
}

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A reader that went away is a write error, not the end of the run: the
  // files it writes are still finished whole.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

constexpr const char* kDescription =
    "kolafit: kola's analysis of soil hydraulic properties for scripts and "
    "many samples";

constexpr const char* kFooter = R"(Fits soil-water retention and unsaturated conductivity or diffusivity
models to measured data, many samples at a time, with the analysis of kola.

Commands:
  kolafit fit FILE ...   fit CSV tables and classic data files (kolafit fit --help)
  kolafit run [DIR ...]  run KOLA.CTL in each folder as kola's option 2 does
  kolafit serve          a local web page: paste data, see the fit

Examples:
  kolafit fit lab_drying_h_t.csv lab_drying_h_k.csv --csv fits.csv
  kolafit run examples/hollern examples/forward

Exit codes: 0 every sample fitted (every folder ran); 1 some sample skipped
or abandoned (some folder failed or abandoned); 2 usage error, an input file
that cannot be read, an output that cannot be written; 130 interrupted.)";

}  // namespace

int main(int argc, char** argv) {
  catch_interrupts();
  CLI::App app{kDescription, "kolafit"};
  bool version = false;
  app.add_flag("--version", version, "print the version and exit");
  app.footer(kFooter);
  kolafit::Command command;
  kolafit::add_fit_command(app, command);
  kolafit::add_run_command(app, command);
  kolafit::add_serve_command(app, command);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::fprintf(stderr, "kolafit: %s\nRun 'kolafit --help' for more information.\n",
                 e.what());
    return batch::kExitUsage;
  }
  if (version) {
    std::fputs(("kolafit " + std::string(batch::kVersion) + "\n").c_str(), stdout);
    return 0;
  }
  if (!command) {
    std::fputs("kolafit: a command is required: fit, run or serve\nRun 'kolafit --help' for more information.\n", stderr);
    return batch::kExitUsage;
  }
  batch::Streams streams;
  streams.cancel = &interrupted;
  try {
    return command(streams);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kolafit: stopped: %s\n", failure.what());
    return 3;
  }
}
