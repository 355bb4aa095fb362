// The files of one classic run (KOLA.CTL's names) without the console: the
// checks and name changes the console run makes before it writes, for
// callers that run a folder's KOLA.CTL unattended (kolafit run). Names are
// taken relative to the run's folder, never to the process's working
// folder, so that many folders can run at once.
//
// The console run uses the same checks (frontend CHECKFILE and the driver's
// collision test): a name is looked up, opened and compared with its
// leading and trailing blanks and tabs removed, and two names are one file
// when they reach the same file.
#ifndef KOLA_CLASSIC_RUN_FILES_H_
#define KOLA_CLASSIC_RUN_FILES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classic/run_settings.h"

namespace classic {

// The marker CHECKFILE puts into INFILE for a data file that does not
// exist, and the names it gives an output or plot file that exists.
inline constexpr std::string_view kMissingMarker = "*MISSING*";
inline constexpr std::string_view kFallbackOutput = "KOLA.OUT";
inline constexpr std::string_view kFallbackRetention = "RETPLT.OUT";
inline constexpr std::string_view kFallbackConductivity = "CONPLT.OUT";

// A setting's file name as the run opens it: without leading and trailing
// blanks and tabs.
[[nodiscard]] std::string_view run_file_name(std::string_view name);

// The path of the run's file `name` in `folder`; an absolute name, or any
// name with an empty folder (the working folder), stays as it is.
[[nodiscard]] std::string path_in(const std::string& folder,
                                  std::string_view name);

// CHECKFILE's existence test in `folder`: the name as run_file_name gives
// it, and only up to a NUL; a blank name does not exist, a device name
// (PRN, CON, NUL, AUX, COM1-COM9, LPT1-LPT9, any case) does. The file a
// link leads to is tested, as a run reads through it.
[[nodiscard]] bool file_exists_in(const std::string& folder,
                                  std::string_view name);

// The same test for a file the run would write: a symbolic link counts,
// wherever it leads, since a run writes no file through a link.
[[nodiscard]] bool output_name_taken_in(const std::string& folder,
                                        std::string_view name);

// CHECKFILE for the data file (the first listing screen): INFILE becomes
// *MISSING* (blank padded to 12) when no such file exists.
void mark_missing_data_file(const std::string& folder, RunSettings& settings);

// The first listing screen's forward-problem rule, which the console
// applies before any run: with MFIT 3, MAXIT and every fit flag become 0.
void apply_forward_rule(RunSettings& settings);

// A name CHECKFILE replaced: item 2 OUTFILE, 3 RETFILE, 4 CONFILE.
struct FallbackName {
  int item = 0;
  std::string was;  // without trailing blanks
  std::string now;
};

// CHECKFILE for the output and plot files (option 2), without its screen
// and pause: each of OUTFILE, RETFILE, CONFILE whose name is taken
// becomes KOLA.OUT, RETPLT.OUT, CONPLT.OUT (blank padded to 12). The
// fallback itself is not tested: an existing KOLA.OUT is written over.
std::vector<FallbackName> apply_fallback_names(const std::string& folder,
                                               RunSettings& settings);

// The first name two of the run's files would share, in the order OUTFILE,
// RETFILE, CONFILE, each against the later ones, the data file (unless
// MFIT 3) and KOLA.CTL; blank names name no file. Names are compared by the
// file they reach in `folder` (see textio::same_file): "X", "./X",
// "dir/../X" and a link to X are one file.
[[nodiscard]] std::optional<std::string> colliding_name(
    const std::string& folder, const RunSettings& settings);

}  // namespace classic

#endif  // KOLA_CLASSIC_RUN_FILES_H_
