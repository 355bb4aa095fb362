/*
 * Runs classic control-file folders without a console. run_folder reads and adjusts the settings,
 * reads the observations, analyses them and builds the report and plot files in memory before it
 * writes to the folder. Expected problems come back as a FolderRun with ran false and a reason.
 * run_folders spreads the folders over a thread pool, stores each result at its folder's index,
 * then prints the lines and derives the exit code.
 */
#include "batch/run_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <utility>

#include "batch/numbers.h"
#include "batch/summary_table.h"
#include "batch/whole_file.h"
#include "classic/control_file.h"
#include "classic/data_file.h"
#include "classic/problem.h"
#include "classic/report.h"
#include "estimation/parallel.h"
#include "figures/figures.h"
#include "figures/output.h"
#include "models/observations.h"
#include "textio/channels.h"
#include "textio/errors.h"
#include "textio/files.h"
#include "textio/report.h"

namespace batch {
namespace {

// The plot files as the report opens them, kept in memory: a name and its
// records, in the order opened.
class MemoryPlotFiles final : public models::PlotFiles {
 public:
  struct File {
    std::string name;
    textio::MemorySink sink;
  };

  // Each file is held by pointer because the caller keeps the returned reference: a later open may
  // move the vector's elements, but not the sinks they point to. close() leaves the records in
  // place for files().
  textio::RecordSink& open(std::string_view name) override {
    files_.push_back(std::make_unique<File>());
    files_.back()->name = std::string(classic::run_file_name(name));
    return files_.back()->sink;
  }
  void close(textio::RecordSink&) override {}
  const std::vector<std::unique_ptr<File>>& files() const { return files_; }

 private:
  std::vector<std::unique_ptr<File>> files_;
};

FolderRun failed(const std::string& folder, std::string why) {
  FolderRun run;
  run.folder = folder;
  run.failure = std::move(why);
  return run;
}

// Keeps what the run has gathered so far, such as its folder and fallback names, where the
// overload above starts from an empty one.
FolderRun failed(FolderRun run, std::string why) {
  run.ran = false;
  run.failure = std::move(why);
  return run;
}

std::string_view item_label(int item) {
  switch (item) {
    case 2:
      return "report";
    case 3:
      return "retention plot";
    default:
      return "conductivity plot";
  }
}

// The sample id of a folder's figures: its data file's name without folder
// and extension.
std::string figure_id(std::string_view data_name) {
  // Both separators count. "data/soil.v2.DAT" loses "data/", then only its last extension, which
  // leaves "soil.v2".
  const std::size_t slash = data_name.find_last_of("/\\");
  if (slash != std::string_view::npos) data_name.remove_prefix(slash + 1);
  const std::size_t dot = data_name.rfind('.');
  // A dot in first place is part of the name, so ".dat" stays whole instead of becoming empty.
  if (dot != std::string_view::npos && dot > 0) data_name = data_name.substr(0, dot);
  return data_name.empty() ? std::string("KOLA") : std::string(data_name);
}

}  // namespace

FolderRun run_folder(const std::string& folder, const FolderFigures& figures) {
  FolderRun run;
  run.folder = folder;
  const std::string control = classic::path_in(folder, classic::kControlFileName);
  struct stat info {};
  // Tested before the control file, so a wrong path is reported as such and not as a missing
  // KOLA.CTL.
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return failed(std::move(run), "not a folder");
  }
  if (::stat(control.c_str(), &info) != 0) {
    return failed(std::move(run), "no KOLA.CTL in the folder");
  }
  classic::RunSettings s;
  try {
    s = classic::READCTL(control);
  } catch (const textio::FatalInput& fatal) {
    return failed(std::move(run), fatal.what());
  }
  // What the console does on the way to option 2: the data file checked on
  // the first listing screen, the forward rule of the third, the output
  // and plot file names checked by the menu.
  const std::string data_name(classic::run_file_name(s.INFILE));
  classic::mark_missing_data_file(folder, s);
  classic::apply_forward_rule(s);
  run.fallbacks = classic::apply_fallback_names(folder, s);

  // MFIT 3 is a forward problem and needs no data file, so a missing one is no failure then. The
  // test follows apply_forward_rule, so it sees the settings as adjusted.
  const bool reads_data = s.MFIT != 3;
  const std::string missing =
      "CANNOT FIND INPUT FILE " + data_name + ".  SPECIFY AN EXISTING INPUT FILE";
  if (reads_data && classic::run_file_name(s.INFILE) == classic::kMissingMarker) {
    return failed(std::move(run), missing);
  }
  // Checked after the fallback names are in, so it compares the names that will really be written.
  if (std::optional<std::string> name = classic::colliding_name(folder, s)) {
    return failed(std::move(run), "FILE NAME " + *name +
                                      " IS GIVEN TO TWO FILES.  CHANGE ONE OF THEM");
  }
  models::ObservationSet obs;
  // A forward run skips the reading below and hands these zero counts to the analysis.
  obs.NOBS = 0;
  obs.NRET = 0;
  classic::DataFileRead read;
  if (reads_data) {
    std::optional<textio::FileLines> lines = textio::FileLines::open(
        classic::path_in(folder, classic::run_file_name(s.INFILE)));
    // The file can still fail to open although it was found above; the user gets the same message.
    if (!lines) return failed(std::move(run), missing);
    read = classic::read_observations(*lines, obs);
    if (read.status == classic::DataFileRead::Status::kMalformed) {
      return failed(std::move(run),
                    "CANNOT READ THE OBSERVED DATA FILE " +
                        std::string(classic::run_file_name(s.INFILE)) +
                        " LINE " + std::to_string(read.line) + ": " +
                        printable(read.text) +
                        " IS NOT A RECORD OF NUMBERS; THE ANALYSIS IS NOT RUN");
    }
  }
  const std::string out_name(classic::run_file_name(s.OUTFILE));
  if (out_name.empty()) {
    return failed(std::move(run),
                  "OUTFILE is blank: the console run would ask for a file name");
  }

  const analysis::Analysis a = analysis::analyse(classic::problem_of(s, obs));
  textio::MemorySink report_sink;
  textio::Report report(report_sink);
  MemoryPlotFiles plots;
  classic::write_report(report, s, a, {obs.NOBS, read.records_beyond}, plots);
  // Looks through all plot files before the first write, so a blank name leaves the folder
  // untouched. A blank name without records does no harm and is skipped when writing.
  for (const auto& plot : plots.files()) {
    if (plot->name.empty() && !plot->sink.text().empty()) {
      return failed(std::move(run),
                    "a plot file name is blank: the console run would ask "
                    "for a file name");
    }
  }
  // The report goes first, then the plot files in the order opened. The first error ends the run,
  // and files written before it stay.
  if (auto error = write_whole_file(classic::path_in(folder, out_name),
                                    report_sink.text())) {
    return failed(std::move(run), *error);
  }
  for (const auto& plot : plots.files()) {
    if (plot->name.empty()) continue;
    if (auto error = write_whole_file(classic::path_in(folder, plot->name),
                                      plot->sink.text())) {
      return failed(std::move(run), *error);
    }
  }
  // A figure that cannot be written does not make the run failed: its message is kept in
  // figure_errors, which folder_line prints and run_folders counts against the exit code.
  if (figures.wanted) {
    const std::string id = figure_id(data_name);
    run.figure_errors =
        figures::write_figures(figures::sample_figures(a, id, ""), folder, id,
                               figures.formats)
            .errors;
  }
  // Set only here, so each earlier return leaves it false.
  run.ran = true;
  run.outcome = a.outcome;
  run.converged = a.converged;
  run.NIT = a.NIT;
  run.SSQ = a.SSQ;
  run.RSQUARED = a.RSQUARED;
  // Drops leading blanks. For an empty or all-blank line the search gives npos, which substr would
  // reject by throwing; the min turns it into the length, and the result is empty.
  run.abandon_line = a.abandon_line.substr(
      std::min(a.abandon_line.find_first_not_of(' '), a.abandon_line.size()));
  return run;
}

std::string folder_line(const FolderRun& run) {
  std::string line = printable(run.folder) + ": ";
  // A failed run ends its line here, without the notes on fallback names or figures.
  if (!run.ran) return line + "failed: " + printable(run.failure);
  // Used for fitted runs only; the other outcomes print no SSQ or R2.
  auto figures = [&] {
    return "; SSQ " + shortest(run.SSQ) + "; R2 " +
           (run.RSQUARED ? shortest(*run.RSQUARED) : std::string("-"));
  };
  switch (run.outcome) {
    case analysis::Outcome::kFitted:
      if (run.converged) {
        line += "converged in " + std::to_string(run.NIT) + " iterations";
      } else {
        line += "stopped at MAXIT (" + std::to_string(run.NIT) +
                " iterations) without converging";
      }
      line += figures();
      break;
    case analysis::Outcome::kNotFitted:
    case analysis::Outcome::kNoObservations:
      // The console runs a data file without observations as a forward
      // problem too.
      line += "forward problem";
      break;
    case analysis::Outcome::kAbandoned:
      line += "abandoned: " + run.abandon_line;
      break;
    case analysis::Outcome::kCancelled:
      line += "cancelled";
      break;
  }
  for (const classic::FallbackName& f : run.fallbacks) {
    line += "; " + std::string(item_label(f.item)) + " in " + f.now + ": " +
            printable(f.was) + " exists";
  }
  for (const std::string& error : run.figure_errors) {
    line += "; " + printable(error);
  }
  return line;
}

int run_folders(const RunRequest& request, const Streams& streams) {
  std::vector<std::string> folders = request.folders;
  if (folders.empty()) folders.push_back(".");
  std::vector<FolderRun> runs(folders.size());
  // One folder named twice would be written by two runs at once.
  std::map<std::pair<dev_t, ino_t>, std::size_t> seen;
  std::vector<std::optional<std::string>> same(folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    struct stat info {};
    // A path that cannot be examined is not compared; run_folder reports it later.
    if (::stat(folders[i].c_str(), &info) != 0) continue;
    // Device and inode identify the folder however it is spelled. With "a", "b", "./a" the third
    // finds index 0 and gets "the same folder as a", while the first runs normally.
    auto [it, fresh] = seen.try_emplace({info.st_dev, info.st_ino}, i);
    if (!fresh) same[i] = "the same folder as " + folders[it->second];
  }
  // A job count of zero or less still gives one worker.
  estimation::ThreadPool pool(std::max(1, request.jobs));
  // Tasks share no lock: each writes only runs[i], and the vector has its full size before the
  // pool starts.
  auto task = [&](int i) {
    const std::string& folder = folders[size_t(i)];
    // Looked at once, before a folder starts. A folder already running is finished, and those
    // still waiting are marked as interrupted.
    if (streams.cancel != nullptr && streams.cancel->load()) {
      runs[size_t(i)] = failed(folder, "interrupted");
      return;
    }
    if (same[size_t(i)]) {
      runs[size_t(i)] = failed(folder, *same[size_t(i)]);
      return;
    }
    // Turns an exception into this folder's failure, so the other folders still get their runs and
    // lines.
    try {
      runs[size_t(i)] = run_folder(folder, request.figures);
    } catch (const std::exception& failure) {
      runs[size_t(i)] = failed(folder, failure.what());
    }
  };
  pool.for_each(int(folders.size()), task);
  bool all_ran = true;
  // Printing waits until the pool's loop is over, which keeps the lines in the order given
  // whichever folder finished first.
  for (const FolderRun& run : runs) {
    std::fputs((folder_line(run) + "\n").c_str(), streams.out);
    // Stopping at MAXIT still counts as success; an abandoned fit or a missing figure does not.
    all_ran = all_ran && run.ran &&
              run.outcome != analysis::Outcome::kAbandoned &&
              run.figure_errors.empty();
  }
  std::fflush(streams.out);
  // An interruption decides the exit code even if every folder had finished by then.
  if (streams.cancel != nullptr && streams.cancel->load()) return kExitInterrupted;
  return all_ran ? kExitFitted : kExitNotAll;
}

}  // namespace batch
