// kolafit run: each folder's KOLA.CTL run as the console's option 2 with
// destination F runs it, with the same report and plot files, byte for
// byte, and never a question or a pause.
//
// For each folder one line on standard output:
//   FOLDER: converged in NIT iterations; SSQ S; R2 R[; NOTE]...
//   FOLDER: stopped at MAXIT (NIT iterations) without converging; SSQ S; R2 R
//   FOLDER: forward problem[; NOTE]...      (MFIT 3, MAXIT 0, no data)
//   FOLDER: abandoned: LINE[; NOTE]...      (the report's own line)
//   FOLDER: failed: REASON
// S is the weighted sum of squares of the fit and R its R-squared, in their
// shortest round-trip form ("-" where undefined). A NOTE says where a
// report or plot file went instead of an existing file, as the console's
// fallback names do ("report in KOLA.OUT: RESULT.OUT exists"). A folder
// fails, with nothing written, where the console would stop with a message
// and a pause (no KOLA.CTL or one that does not read, a missing data file,
// a name given to two files, an unreadable record) or ask for a file name
// (a blank OUTFILE; a blank plot file name when the plot file is written).
#ifndef KOLA_BATCH_RUN_COMMAND_H_
#define KOLA_BATCH_RUN_COMMAND_H_

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "batch/fit_command.h"
#include "classic/run_files.h"
#include "plot/render.h"

namespace batch {

struct FolderRun {
  std::string folder;
  bool ran = false;     // false: failed, see failure
  std::string failure;
  analysis::Outcome outcome = analysis::Outcome::kNoObservations;
  bool converged = false;
  int NIT = 0;
  double SSQ = 0.0;
  std::optional<double> RSQUARED;
  std::string abandon_line;
  std::vector<classic::FallbackName> fallbacks;
  std::vector<std::string> figure_errors;  // --plot: figures not written
};

// --plot: the figures of the folder's analysis beside its report, named
// by its data file (HOLLERN.DAT: HOLLERN-retention.png, ...), curves
// without data where the property table (PALL 1) asks for them.
struct FolderFigures {
  bool wanted = false;
  std::vector<plot::Format> formats{plot::Format::kPng};
};

// Runs one folder (reads KOLA.CTL, never writes it). Thread-safe for
// distinct folders; files are opened relative to `folder`.
[[nodiscard]] FolderRun run_folder(const std::string& folder,
                                   const FolderFigures& figures = {});

// The folder's line (without line end); each figure not written adds its
// message ("; cannot write figure PATH: REASON").
[[nodiscard]] std::string folder_line(const FolderRun& run);

struct RunRequest {
  std::vector<std::string> folders;  // "." when empty
  int jobs = 1;
  FolderFigures figures;
};

// Runs the folders (in parallel with jobs > 1), the lines in the order
// given. Exit code 0 when every folder ran (converged, stopped at MAXIT,
// forward problem) and wrote its figures, 1 otherwise.
[[nodiscard]] int run_folders(const RunRequest& request,
                              const Streams& streams);

}  // namespace batch

#endif  // KOLA_BATCH_RUN_COMMAND_H_
