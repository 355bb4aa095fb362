// kolafit run: its options and help text.
#include <memory>
#include <string>
#include <vector>

#include "batch/run_command.h"
#include "figures/output.h"
#include "kolafit_cli.h"

namespace kolafit {
namespace {

// Turns the options of kolafit run into a batch::RunRequest and hands it to batch::run_folders.
// add_run_command registers the options; the callback that CLI11 calls for this subcommand stores
// a closure in command, and main calls it after the parse. The closure checks --jobs and
// --plot-format before it starts any folder, so a usage error leaves the folders untouched.
constexpr const char* kRunDescription =
    "run each folder's KOLA.CTL as kola's option 2 does, without the console";

constexpr const char* kRunFooter = R"(Runs the analysis of each folder's KOLA.CTL as kola's option 2 with the
report to the output file (F) does: the same report and plot files, byte for
byte, without a question or a pause. KOLA.CTL is never changed.

Where the console would stop with a message and a pause (no KOLA.CTL, a
missing data file, a name given to two files, an unreadable record) or ask
for a file name (a blank OUTFILE, a blank plot file name), the folder fails
with the reason and nothing is written in it; the next folder goes on. An
existing output or plot file is not written over: as in the console, the
report goes to KOLA.OUT and the plot files to RETPLT.OUT and CONPLT.OUT.

One line per folder on standard output, in the order given:
  FOLDER: converged in NIT iterations; SSQ S; R2 R
  FOLDER: stopped at MAXIT (NIT iterations) without converging; SSQ S; R2 R
  FOLDER: forward problem
  FOLDER: abandoned: THE REPORT'S LINE
  FOLDER: failed: REASON
each followed by "; report in KOLA.OUT: NAME exists" (and likewise for the
plot files) where a fallback name was used. S is the weighted sum of
squares, R the R-squared ("-" where undefined).

With --plot, each folder also gets the figures of its analysis beside the
report, named by its data file: HOLLERN.DAT gives HOLLERN-retention.png
and, with K/D data, HOLLERN-conductivity.png (or -diffusivity); a figure
that cannot be written adds "; cannot write figure FILE: REASON" to the
folder's line.

Examples:
  kolafit run                          the folder you are in
  kolafit run examples/hollern examples/forward --jobs 2
  kolafit run examples/hollern --plot --plot-format svg,pdf

Exit codes: 0 every folder ran (converged, stopped at MAXIT, forward
problem); 1 some folder failed or was abandoned, or a figure was not
written; 2 usage error.)";

// Filled by CLI11 during the parse and read when the command runs; the initial values stand for
// options that were not typed.
struct RunOptions {
  std::vector<std::string> folders;
  int jobs = 0;
  bool plot = false;
  std::string plot_format = "png";
  // Its count() tells a typed --plot-format png from the same default text. The option belongs to
  // the app, which must outlive the run.
  CLI::Option* plot_format_option = nullptr;
};

}  // namespace

void add_run_command(CLI::App& app, Command& command) {
  // Kept alive by the copies in the two lambdas, because the parse writes into these fields after
  // this function has returned.
  auto options = std::make_shared<RunOptions>();
  CLI::App* run = app.add_subcommand("run", kRunDescription);
  run->footer(kRunFooter);
  run->add_option("DIR", options->folders,
                  "folders holding a KOLA.CTL (default: the working folder)");
  run->add_option("--jobs", options->jobs,
                  "folders run at once (default: all processors)");
  run->add_flag("--plot", options->plot,
                "write each folder's figures beside its report");
  options->plot_format_option = run->add_option(
      "--plot-format", options->plot_format,
      "the formats of --plot: svg,png,pdf, any of them (default png)");
  // command is captured by reference and assigned during the parse; the inner closure owns its
  // share of the options and needs nothing else from this function.
  run->callback([options, &command] {
    command = [options](const batch::Streams& streams) {
      // Only negative counts are refused; 0 is the default and is replaced by the number of
      // processors below.
      if (options->jobs < 0) {
        std::fputs(("kolafit run: --jobs " + std::to_string(options->jobs) +
                    ": expected 1 or more\n")
                       .c_str(),
                   streams.err);
        return batch::kExitUsage;
      }
      batch::RunRequest request;
      request.figures.wanted = options->plot;
      // Skipped when the option was not typed: the request then keeps its own default formats.
      if (options->plot_format_option->count() > 0) {
        std::optional<std::string> error;
        // A missing --plot is reported before a bad format, so "--plot-format gif" alone says that
        // it needs --plot, and only with --plot does the message name the formats expected.
        if (!options->plot) {
          error = "--plot-format needs --plot";
        } else if (auto formats = figures::parse_formats(options->plot_format)) {
          request.figures.formats = std::move(*formats);
        } else {
          error = "--plot-format '" + options->plot_format +
                  "': expected svg, png or pdf, separated by commas";
        }
        // Both mistakes end here, with one message and the usage exit code, before run_folders is
        // called.
        if (error) {
          std::fputs(("kolafit run: " + *error + "\n").c_str(), streams.err);
          return batch::kExitUsage;
        }
      }
      // An empty list is passed on as it is when no DIR was typed; no folder name is put in here.
      request.folders = options->folders;
      // --jobs 2 gives 2; without --jobs the count is that of the processors this process may run
      // on.
      request.jobs = options->jobs == 0 ? available_processors() : options->jobs;
      return batch::run_folders(request, streams);
    };
  });
}

}  // namespace kolafit
