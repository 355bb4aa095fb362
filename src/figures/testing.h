// Analyses of the real soils in examples/soils for the tests, the example
// figures and the benchmarks. Header only; reads files.
#ifndef KOLA_FIGURES_TESTING_H_
#define KOLA_FIGURES_TESTING_H_

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "analysis/analysis.h"
#include "classic/data_file.h"
#include "classic/problem.h"
#include "classic/run_settings.h"
#include "models/observations.h"
#include "textio/reading.h"

namespace figures::testing {

// The repository's root: KOLA_SOURCE_DIR, or the working folder.
inline std::string source_dir() {
  const char* dir = std::getenv("KOLA_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}

// The observations of a classic data file; nullopt when it cannot be read.
inline std::optional<models::ObservationSet> read_data_file(
    const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  textio::MemoryLines lines(text.str(), path);
  models::ObservationSet obs;
  if (classic::read_observations(lines, obs).status !=
      classic::DataFileRead::Status::kRead) {
    return std::nullopt;
  }
  return obs;
}

// The settings of one run of a soil: WCR, WCS, Alpha, n, m, l, Ks.
struct Run {
  int MTYPE = 3;
  int METHOD = 4;
  int MFIT = 0;
  int MAXIT = 50;
  std::array<double, 7> start{0.0, 0.5, 0.05, 1.2, 0.2, 0.5, 100.0};
  std::array<int, 7> free{0, 1, 1, 1, 0, 0, 1};
  bool table = false;
  int NPTS = 20;
};

inline analysis::Problem problem_of(const models::ObservationSet& obs,
                                    const Run& run) {
  classic::RunSettings s;
  s.MTYPE = run.MTYPE;
  s.METHOD = run.METHOD;
  s.MFIT = run.MFIT;
  s.MAXIT = run.MAXIT;
  s.PALL = run.table ? 1 : 0;
  s.NPTS = run.NPTS;
  s.W1 = 1.0;
  const char* names[] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                         "M    ", "L    ", "KS   "};
  for (int k = 1; k <= 7; ++k) {
    s.params.name(k) = names[k - 1];
    s.params.value(k) = run.start[static_cast<std::size_t>(k - 1)];
    s.params.flag(k) = run.free[static_cast<std::size_t>(k - 1)];
  }
  return classic::problem_of(s, obs);
}

// The analysis of examples/soils/<folder>/<file> under `run`; an analysis
// without observations when the file cannot be read.
inline analysis::Analysis analyse_soil(const std::string& folder,
                                       const std::string& file,
                                       const Run& run) {
  const std::optional<models::ObservationSet> obs = read_data_file(
      source_dir() + "/examples/soils/" + folder + "/" + file);
  if (!obs) return {};
  return analysis::analyse(problem_of(*obs, run));
}

}  // namespace figures::testing

#endif  // KOLA_FIGURES_TESTING_H_
