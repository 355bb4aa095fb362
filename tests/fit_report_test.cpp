// Whole runs of three small fits, each compared byte for byte with the report
// and plot files its working folder under tests/goldens/ expects. The
// expected files were worked out apart from the program, by the independent
// re-computation in tests/reference/kola_reference.py, and read against the
// record layouts column by column; see tests/goldens/README.md.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kola_process.h"

namespace {

using kola_test::ProcessOptions;
using kola_test::ProcessResult;
using kola_test::ScratchFolder;
using kola_test::visible;

std::filesystem::path golden_folder(const std::string& name) {
  return std::filesystem::path(KOLA_SOURCE_DIR) / "tests" / "goldens" / name;
}

std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the case's KOLA.CTL and data file into a scratch folder, runs one
// analysis to the output file (Enter past the three listing screens, option
// 2, F, then option 4) and compares every file the case expects; `absent`
// are files the run must not create.
void expect_goldens(const std::string& name, const std::string& data_file,
                    const std::vector<std::string>& outputs,
                    const std::vector<std::string>& absent = {}) {
  SCOPED_TRACE(name);
  const std::filesystem::path source = golden_folder(name);
  ScratchFolder folder;
  for (const std::string& input : {std::string("KOLA.CTL"), data_file}) {
    const std::string bytes = bytes_of(source / input);
    ASSERT_FALSE(bytes.empty()) << (source / input);
    folder.write(input, bytes);
  }
  ProcessOptions options;
  options.folder = folder.path();
  options.input = "\n\n\n2\nF\n4\n";
  options.time_limit = std::chrono::milliseconds(20000);
  const ProcessResult done = kola_test::run_kola(options);
  ASSERT_TRUE(done.exited_with(0)) << visible(done.err);
  for (const std::string& output : outputs) {
    SCOPED_TRACE(output);
    const std::string want = bytes_of(source / "expected" / output);
    ASSERT_FALSE(want.empty());
    const std::string got = folder.read(output);
    EXPECT_EQ(got, want) << "got:\n"
                         << visible(got) << "\nwant:\n"
                         << visible(want);
  }
  for (const std::string& file : absent) {
    EXPECT_FALSE(folder.exists(file)) << file;
  }
}

// The real Benin1 retention points, MTYPE 3: four free coefficients, the l
// and Ks flags cleared by the run, the log of NIT 0 to 4 and of the last
// iteration, the property table at five saturations and both plot files.
TEST(FitReport, RetentionOnlyFitOfBenin1WithPropertyTableAndPlotFiles) {
  expect_goldens("retention", "BENIN1.DAT", {"BENIN1.OUT", "RET.OUT",
                                             "CON.OUT"});
}

// Synthetic retention and K(water content) data fitted on log K with
// W1 = .5: a weight of 0 taken as 1, the weights block, five free
// coefficients and no property table.
TEST(FitReport, SimultaneousFitOnLogConductivity) {
  expect_goldens("simultaneous", "SIMKWC.DAT", {"SIM.OUT"},
                 {"RET.OUT", "CON.OUT"});
}

// Synthetic K(h) data after two retention records that the K-only fit
// drops; WCR and WCS flags cleared, MTYPE 1 with m held, the incomplete beta
// function in the fit and in the property table, and the K(h) plot file.
TEST(FitReport, ConductivityOnlyFitAgainstPressureHead) {
  expect_goldens("conductivity", "KH.DAT", {"KH.OUT", "RETKH.OUT",
                                            "CONKH.OUT"});
}

}  // namespace
