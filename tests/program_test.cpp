// Whole-program runs of the kola executable in a scratch folder, with the
// keyboard typed from a file. Expected reports are written by hand from the
// record layouts; the numbers of the property table were worked out apart
// from the program (Brooks & Corey closed forms).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kola_process.h"
#include "textio/testing.h"

namespace {

using textio::file_bytes;
using textio::write_file_bytes;

// Plain copy of what a run left behind, so that the tests compare strings and one number. The exit
// code starts at -1, a value none of the expectations here accept.
struct Finished {
  int exit_code = -1;
  std::string screen;
  std::string errors;
};

// Runs kola in the working folder with `keys` as its standard input.
Finished run_kola(const std::string& keys) {
  // The child runs in the folder the test is in at the time of the call. Relative names given to
  // write_file_bytes, file_bytes and exists resolve against the same folder, so the ScratchFolder
  // has to be made before this call.
  kola_test::ProcessOptions options;
  options.folder = std::filesystem::current_path();
  options.input = keys;
  const kola_test::ProcessResult run = kola_test::run_kola(options);
  Finished result;
  // A run ended by a signal has no exit code of its own. It is reported as -1 and fails a
  // comparison with 0 as well as one with 1.
  result.exit_code = run.signal == 0 ? run.exit_code : -1;
  result.screen = run.out;
  result.errors = run.err;
  return result;
}

// Ten lines of KOLA.CTL, CR LF each.
std::string control_file(const std::vector<std::string>& lines) {
  // The position of a line is its meaning, so the callers pass exactly ten. Two literals in a row
  // without a comma are one line, as in the record of the seven coefficients; a comma put between
  // them would shift the lines after it.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Enter past the three listing screens, run, answer the destination
// question, quit with `last`.
std::string keys(const std::string& destination, const std::string& last) {
  // An empty destination leaves a bare line end, which is plain Enter at that question. keys("F",
  // "4") gives three Enters, then 2, F and 4, each on its own line.
  return "\n\n\n2\n" + destination + "\n" + last + "\n";
}

const std::string kStars =
    "     *******************************************************************"
    "\r\n";
const std::string kSide =
    "     *                                                                 *"
    "\r\n";
const std::string kAnalysis =
    "     *     ANALYSIS OF SOIL HYDRAULIC PROPERTIES                       *"
    "\r\n";
const std::string kInitialHead =
    "\r\n\r\n"
    "     INITIAL VALUES OF THE COEFFICIENTS\r\n"
    "     ==================================\r\n"
    "     NO      NAME        INITIAL VALUE   INDEX\r\n";
// The last record is a blank and a form feed. The blank fills column 1, which the printer copy
// drops, so the form feed itself survives there.
const std::string kEnd =
    "\r\n\r\n"
    "     END OF PROBLEM\r\n"
    "     ==============\r\n"
    "\r\n"
    " \f\r\n";

TEST(Program, ForwardProblemWithItsPropertyTableAndPlotFiles) {
  textio::ScratchFolder folder;
  // Brooks & Corey (Burdine), 4 points: saturations .125, .25, .5, .75.
  write_file_bytes(
      "KOLA.CTL",
      control_file({
          "NOFILE.DAT  ",
          "FWD.OUT     ",
          "RET.OUT     ",
          "CON.OUT     ",
          "SYNTHETIC FORWARD PROBLEM                                   ",
          "    6    1    3    1    0    5    0",
          "WCR  WCS  ALPHAN    M    L    KS   ",
          "    .05000    .43000    .03000    .70000    .20000   "
          "1.00000   7.00000",
          "    0    0    0    0    0    0    0",
          "   1.00000    4",
      }));
  const Finished done = run_kola(keys("F", "4"));
  EXPECT_EQ(done.exit_code, 0) << done.errors;
  EXPECT_EQ(
      file_bytes("FWD.OUT"),
      kStars + kSide + kAnalysis + kSide +
          "     *     SYNTHETIC FORWARD PROBLEM                                "
          "   "
          "*\r\n" +
          kSide +
          "     *     BROOKS AND COREY EQUIVALENT (BURDINE)                    "
          "   "
          "*\r\n"
          "     *     MTYPE= 6     METHOD= 1                                   "
          "   "
          "*\r\n" +
          kSide + kStars + kInitialHead +
          "      1      WCR             .0500         0\r\n"
          "      2      WCS             .4300         0\r\n"
          "      3      ALPHA           .0300         0\r\n"
          "      4      N               .7000         0\r\n"
          "      5      M              1.0000         0\r\n"
          "      6      L              1.0000         0\r\n"
          "      7      KS             7.0000         0\r\n"
          "\r\n\r\n"
          "     SOIL HYDRAULIC PROPERTIES (MTYPE = 6)\r\n"
          "     =====================================\r\n"
          "        WC        P        LOGP     COND       LOGK       DIF       "
          "LOGD\r\n"
          "      .0975    .6501E+03  2.813    .2875E-03  -3.541    .5622E+01   "
          " "
          ".750\r\n"
          "      .1450    .2415E+03  2.383    .8333E-02  -2.079    .3027E+02   "
          "1.481\r\n"
          "      .2400    .8973E+02  1.953    .2415E+00   -.617    .1629E+03   "
          "2.212\r\n"
          "      .3350    .5028E+02  1.701    .1731E+01    .238    .4362E+03   "
          "2.640\r\n"
          "      .4300    .3333E+02  1.523    .7000E+01    .845    .8772E+03   "
          "2.943\r\n" +
          kEnd);
  // The plot file of the heads holds the four unsaturated points only; the saturated row of the
  // table is not in it.
  EXPECT_EQ(file_bytes("RET.OUT"),
            "      .0975    .6501E+03\r\n"
            "      .1450    .2415E+03\r\n"
            "      .2400    .8973E+02\r\n"
            "      .3350    .5028E+02\r\n");
  // The conductivity plot file, unlike the one before it, also has the saturated point, with KS as
  // its value.
  EXPECT_EQ(file_bytes("CON.OUT"),
            "      .0975    .2875E-03\r\n"
            "      .1450    .8333E-02\r\n"
            "      .2400    .2415E+00\r\n"
            "      .3350    .1731E+01\r\n"
            "      .4300    .7000E+01\r\n");
  // The data file named in the first line was never written. The run has to end with code 0
  // without it and must not create it.
  EXPECT_FALSE(std::filesystem::exists("NOFILE.DAT"));
}

TEST(Program, AbandonedRunToBothPrinterAndFileAndItsSettingsSaved) {
  textio::ScratchFolder folder;
  // Synthetic K(h) data only; n = 2.001 is raised to 2.005, too small for
  // the Burdine model with independent m.
  write_file_bytes("KH.DAT",
                   "SYNTHETIC K(H)\r\n-1 0 0\r\n10 .5 1\r\n100 .05 0\r\n");
  write_file_bytes(
      "KOLA.CTL",
      control_file({
          "KH.DAT      ",
          "KH.OUT      ",
          "RET.OUT     ",
          "CON.OUT     ",
          "SYNTHETIC ABANDONED RUN                                     ",
          "    2    3    2    1    0    5   20",
          "WCR  WCS  ALPHAN    M    L    KS   ",
          "    .05000    .45000    .02000   2.00100    .50000    "
          ".50000  10.00000",
          "    1    1    1    1    1    1    1",
          "   1.00000   10",
      }));
  // Answer B sends the report to the file and to the printer, and ending with 3 is what makes the
  // check of the saved control file possible.
  const Finished done = run_kola(keys("B", "3"));
  EXPECT_EQ(done.exit_code, 0) << done.errors;
  // Shared by both expected outputs. N stands here as typed, 2.0010, not as raised. The first two
  // indices are 0 although the control file has 1 for them, and the second data row, given with
  // weight 0, is listed with 1.0000.
  const std::string before_abandon =
      kStars + kSide + kAnalysis + kSide +
      "     *     SYNTHETIC ABANDONED RUN                                     "
      "*\r\n" +
      kSide +
      "     *     VARIABLE N AND M (BURDINE-THEORY FOR K)                     "
      "*\r\n"
      "     *     ANALYSIS OF CONDUCTIVITY DATA ONLY                          "
      "*\r\n"
      "     *     MTYPE= 2     METHOD= 3                                      "
      "*\r\n" +
      kSide + kStars + kInitialHead +
      "      1      WCR             .0500         0\r\n"
      "      2      WCS             .4500         0\r\n"
      "      3      ALPHA           .0200         1\r\n"
      "      4      N              2.0010         1\r\n"
      "      5      M               .5000         1\r\n"
      "      6      L               .5000         1\r\n"
      "      7      KS            10.0000         1\r\n"
      "\r\n\r\n\r\n"
      "     OBSERVED DATA\r\n"
      "     =============\r\n"
      "                PRESSURE HEAD      CONDUCTIVITY     WEIGHTING "
      "COEFFICIENT\r\n"
      "         1         10.0000           .5000E+00             1.0000\r\n"
      "         2        100.0000           .5000E-01             1.0000\r\n"
      "\r\n"
      "     WEIGHTING COEFFICIENTS\r\n"
      "     ======================\r\n"
      "     W1=  1.00000    W2=  1.00000     W12=  1.00000\r\n";
  // Kept apart because only the file receives it; the printer copy goes straight from the weights
  // to the end block.
  const std::string abandon =
      "\r\n     PARAMETER N IS TOO SMALL, THIS CASE IS NOT EXECUTED\r\n";
  // An abandoned case still closes with the normal end block, and the program still ends with code
  // 0.
  EXPECT_EQ(file_bytes("KH.OUT"), before_abandon + abandon + kEnd);

  // The printer: the same records without the abandon line, column 1 taken
  // as carriage control.
  std::string printed;
  const std::string records = before_abandon + kEnd;
  // Each record must end in CR LF. Without a last one, find would return npos, end + 2 would wrap
  // round to 1, and the loop would never finish.
  for (std::size_t p = 0; p < records.size();) {
    const std::size_t end = records.find("\r\n", p);
    const std::string record = records.substr(p, end - p);
    // An empty record has no column 1 to drop, and substr(1) on it would throw. For the others one
    // character goes: "     END OF PROBLEM" keeps four of its five blanks.
    printed += (record.empty() ? "" : record.substr(1)) + "\r\n";
    p = end + 2;
  }
  EXPECT_EQ(file_bytes("PRN"), printed);
  // The case stops before any curve is computed, so no plot file may appear.
  EXPECT_FALSE(std::filesystem::exists("RET.OUT"));

  // The flags the run cleared are saved with option 3.
  const std::string saved = file_bytes("KOLA.CTL");
  // The line ends on both sides tie the match to a whole line, so a longer line that merely
  // contains these flags does not count.
  EXPECT_NE(saved.find("\r\n    0    0    1    1    1    1    1\r\n"),
            std::string::npos)
      << saved;
}

TEST(Program, ExampleHollernRunsAndLeavesItsReport) {
  textio::ScratchFolder folder;
  const std::filesystem::path example =
      std::filesystem::path(KOLA_SOURCE_DIR) / "examples" / "hollern";
  // The example is copied so that the run writes its reports into the scratch folder and not into
  // the source tree.
  for (const auto& entry : std::filesystem::directory_iterator(example)) {
    std::filesystem::copy(entry.path(), entry.path().filename());
  }
  // The destination is answered with plain Enter, and the report is still expected in its file.
  const Finished done = run_kola(keys("", "4"));
  EXPECT_EQ(done.exit_code, 0) << done.errors;
  const std::string report = file_bytes("HOLLERN.OUT");
  EXPECT_NE(report.find("     *     SIMULTANEOUS FIT OF RETENTION AND "
                        "CONDUCTIVITY DATA         *\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("NONLINEAR LEAST-SQUARES ANALYSIS: FINAL RESULTS"),
            std::string::npos);
  EXPECT_NE(report.find("     SUM OF SQUARES OF OBSERVED VERSUS FITTED VALUES"),
            std::string::npos);
  // Fitted numbers are not compared here. Ending in the complete end block shows that the report
  // was written through to its last record.
  EXPECT_TRUE(report.ends_with(kEnd));
  EXPECT_EQ(report.find("NaN"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("RETPLT.OUT"));
  EXPECT_TRUE(std::filesystem::exists("CONPLT.OUT"));
}

TEST(Program, EndOfKeyboardInputEndsWithAMessageAndCodeOne) {
  textio::ScratchFolder folder;
  write_file_bytes("KH.DAT", "T\r\n10 .3 1\r\n");
  write_file_bytes(
      "KOLA.CTL",
      control_file({
          "KH.DAT      ",
          "KH.OUT      ",
          "RET.OUT     ",
          "CON.OUT     ",
          "T                                                           ",
          "    3    3    1    1    0    5    0",
          "WCR  WCS  ALPHAN    M    L    KS   ",
          "    .05000    .45000    .02000   1.50000    .50000    "
          ".50000  10.00000",
          "    1    1    1    1    0    0    0",
          "   1.00000   10",
      }));
  // The input stops right after option 2, so the question for the destination meets the end of the
  // file.
  const Finished done = run_kola("\n\n\n2\n");  // no destination answer
  EXPECT_EQ(done.exit_code, 1);
  EXPECT_NE(done.errors.find("destination"), std::string::npos) << done.errors;
  // An exception that nobody catches would make the C++ runtime print a text with this word. Its
  // absence, with code 1, shows an orderly end.
  EXPECT_EQ(done.errors.find("terminate"), std::string::npos);
  // No report file may be left behind when the destination was never given.
  EXPECT_FALSE(std::filesystem::exists("KH.OUT"));
}

}  // namespace
