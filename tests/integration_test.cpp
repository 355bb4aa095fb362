// Whole-program scenarios that cross the front end, the run and the control
// file: what one run leaves in the settings for the next run, for the
// listing screens and for KOLA.CTL; the report channels across two runs; the
// data file between the menu and the run; and typed lines of any length.
// Expected bytes are written from the record layouts; data files marked
// synthetic are made up for the test, the others are the real data sets.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "kola_process.h"
#include "sessions/screens.h"

namespace {

using kola_test::ProcessOptions;
using kola_test::ProcessResult;
using kola_test::ScratchFolder;
using kola_test::visible;
using namespace kola_test::screens;

ProcessResult run_in(const ScratchFolder& folder, const std::string& input,
                     std::vector<std::string> args = {}) {
  ProcessOptions options;
  options.folder = folder.path();
  options.input = input;
  options.args = std::move(args);
  options.unset_env = {"COMSPEC", "KOLA_PRINTER"};
  options.time_limit = std::chrono::milliseconds(20000);
  return kola_test::run_kola(options);
}

void expect_clean_end(const ProcessResult& result) {
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited_with(0))
      << "exit " << result.exit_code << " signal " << result.signal
      << "\nstderr: " << result.err;
  EXPECT_EQ(result.err, "");
}

// Ten lines of KOLA.CTL, CR LF each.
std::string control_file(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kCrLf;
  return text;
}

// Line `n` (from 1) of a file of CR LF lines, without its line end.
std::string line_of(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) {
    at = text.find(kCrLf, at);
    if (at == std::string::npos) return "(no line " + std::to_string(n) + ")";
    at += 2;
  }
  return text.substr(at, text.find(kCrLf, at) - at);
}

// Finds each piece in order; reports the first one missing.
void expect_in_order(const std::string& text,
                     const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing after byte " << at << ":\n"
                                        << visible(piece);
    at = found + piece.size();
  }
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++n;
  }
  return n;
}

std::string ten_line_ends() {
  std::string out;
  for (int i = 0; i < 10; ++i) out += kCrLf;
  return out;
}

// "(10(/),14X,'SEND OUTPUT TO PRINTER AND/OR OUTPUT FILE',...,'SELECT:',\)"
std::string destination_question() {
  const std::string indent(13, ' ');
  return kClear + ten_line_ends() +
         lines({indent + "SEND OUTPUT TO PRINTER AND/OR OUTPUT FILE",
                indent + "P - To printer only",
                indent + "B - To both printer and output file",
                indent + "F - To output file only (or just hit Enter)", "",
                indent + "SELECT:"});
}

// The missing-data-file message of a run and its pause.
std::string missing_data_file() {
  return kClear + ten_line_ends() + std::string(13, ' ') +
         "CANNOT FIND INPUT FILE.  SPECIFY AN EXISTING INPUT FILE" +
         kHitReturnOpen;
}

std::string output_file_exists() {
  return kClear + ten_line_ends() + std::string(13, ' ') +
         "OUPUT FILE ALREADY EXISTS.  OUTFILE SET TO KOLA.OUT" + kCrLf +
         kHitReturnOpen;
}

// The unconnected-channel question for unit `unit`, left open.
std::string file_name_question(int unit) {
  return "File name missing or blank - please enter file name" + kCrLf +
         "UNIT " + std::to_string(unit) + "? ";
}

// ---- Report pieces, as the output file holds them ----

const std::string kStars = "     " + std::string(67, '*') + kCrLf;
const std::string kSide = "     *" + std::string(65, ' ') + "*" + kCrLf;

std::string box_line(const std::string& text) {
  return "     *     " + pad(text, 60) + "*" + kCrLf;
}

// The header box; `analysis` are its analysis lines, if any.
std::string header_box(const std::string& title, const std::string& model,
                       const std::vector<std::string>& analysis, int mtype,
                       int method) {
  std::string box = kStars + kSide +
                    box_line("ANALYSIS OF SOIL HYDRAULIC PROPERTIES") + kSide +
                    box_line(title) + kSide + box_line(model);
  for (const std::string& line : analysis) box += box_line(line);
  box += box_line("MTYPE=" + rj(std::to_string(mtype), 2) + "     METHOD=" +
                  rj(std::to_string(method), 2));
  return box + kSide + kStars;
}

// One row of the initial values, "(4X,I3,5X,A6,4X,F12.4,7X,I3)"; the value
// as F12.4 writes it, by hand.
std::string initial_row(int k, const std::string& name,
                        const std::string& value, int flag) {
  return "    " + rj(std::to_string(k), 3) + "     " + " " + pad(name, 5) + "    " +
         rj(value, 12) + "       " + rj(std::to_string(flag), 3) + kCrLf;
}

const std::string kInitialHead =
    kCrLf + kCrLf + "     INITIAL VALUES OF THE COEFFICIENTS" + kCrLf +
    "     ==================================" + kCrLf +
    "     NO      NAME        INITIAL VALUE   INDEX" + kCrLf;
const std::string kEnd = kCrLf + kCrLf + "     END OF PROBLEM" + kCrLf +
                         "     ==============" + kCrLf + kCrLf + " \f" + kCrLf;
const std::string kAbandonLine =
    "     PARAMETER N IS TOO SMALL, THIS CASE IS NOT EXECUTED";

// The report as the printer receives it: column 1 of each record is
// carriage control (a blank here), the rest is printed.
std::string printed(const std::string& file_records) {
  std::string out;
  for (std::size_t p = 0; p < file_records.size();) {
    const std::size_t end = file_records.find(kCrLf, p);
    if (end == std::string::npos) break;
    const std::string record = file_records.substr(p, end - p);
    out += (record.empty() ? "" : record.substr(1)) + kCrLf;
    p = end + 2;
  }
  return out;
}

// Copies a real data set unchanged; false when it is not there.
bool copy_real_data(const ScratchFolder& folder, const std::string& set,
                    const std::string& file) {
  const std::filesystem::path source =
      std::filesystem::path(KOLA_SOURCE_DIR) / "examples/soils" / set / file;
  if (!std::filesystem::exists(source)) return false;
  std::filesystem::copy_file(source, folder.path() / file);
  return true;
}

const std::string kNames = "WCR  WCS  ALPHAN    M    L    KS   ";

// ---- A forward problem without a data file ----

// MFIT 3 needs no data file: the run goes on although INFILE is marked
// missing, and what it forces (PALL 1, MAXIT 0, m from n) is listed and saved.
// The listing of the settings these tests start from, after a run: what
// each test changes is set after it.
Listing listing_after_run(const std::string& infile, const std::string& outfile,
                          const std::string& title) {
  Listing s;
  s.infile = infile;
  s.outfile = outfile;
  s.retfile = "RET.OUT";
  s.confile = "CON.OUT";
  s.title = title;
  s.mtype = 3;
  s.pobs = 1;
  s.pall = 1;
  s.kiter = 5;
  s.maxit = 0;
  s.names = {"WCR", "WCS", "ALPHA", "N", "M", "L", "KS"};
  s.shown_values = {"  .05", "  .43", "  .03", " 1.50",
                    "  .33", "  .50", "    7.00"};
  s.npts = 4;
  return s;
}

TEST(Integration, ForwardProblemWithTheDataFileMarkedMissing) {
  ScratchFolder folder;
  const std::string title = "SYNTHETIC FORWARD PROBLEM";
  folder.write("KOLA.CTL",
               control_file({"*MISSING*   ", "FWD.OUT     ", "RET.OUT     ",
                             "CON.OUT     ", pad(title, 60),
                             "    3    1    3    1    0    5   20", kNames,
                             "    .05000    .43000    .03000   1.50000    "
                             ".20000    .50000   7.00000",
                             "    1    1    1    1    1    1    1",
                             "   1.00000    4"}));
  const ProcessResult result =
      run_in(folder, "\n\n\n2\nF\n1\n\n\n\n3\n");
  expect_clean_end(result);

  // Straight from the menu to the destination question, and after the run
  // straight back to the menu.
  expect_in_order(result.out, {menu() + destination_question() + menu()});
  EXPECT_EQ(result.out.find("CANNOT FIND INPUT FILE"), std::string::npos);

  const std::string report = folder.read("FWD.OUT");
  const std::string want_start =
      header_box(title, "MUALEM-BASED RESTRICTION, M=1-1/N", {}, 3, 1) +
      kInitialHead + initial_row(1, "WCR", ".0500", 0) +
      initial_row(2, "WCS", ".4300", 0) + initial_row(3, "ALPHA", ".0300", 0) +
      initial_row(4, "N", "1.5000", 0) + initial_row(5, "M", ".3333", 0) +
      initial_row(6, "L", ".5000", 0) + initial_row(7, "KS", "7.0000", 0) +
      kCrLf + kCrLf + "     SOIL HYDRAULIC PROPERTIES (MTYPE = 3)" + kCrLf;
  EXPECT_EQ(visible(report.substr(0, want_start.size())), visible(want_start));
  EXPECT_TRUE(report.ends_with(kEnd)) << visible(report);
  for (const char* absent :
       {"OBSERVED DATA", "WEIGHTING", "SSQ", "OBSERVED AND", "SUM OF"}) {
    EXPECT_EQ(report.find(absent), std::string::npos) << absent;
  }
  EXPECT_FALSE(folder.exists("*MISSING*"));
  EXPECT_TRUE(folder.exists("RET.OUT"));

  // Option 1 lists PALL 1 as the run left it.
  Listing s = listing_after_run("*MISSING*", "FWD.OUT", title);
  s.method = 1;
  s.mfit = 3;
  s.flags = {0, 0, 0, 0, 0, 0, 0};
  s.shown_w1 = " 1.00";
  expect_in_order(result.out,
                  {destination_question(), menu() + list1(s) + list2(s) +
                                               list3(s) + menu() + stop()});

  const std::string saved = folder.read("KOLA.CTL");
  EXPECT_EQ(line_of(saved, 6), "    3    1    3    1    1    5    0");
  EXPECT_EQ(line_of(saved, 8),
            "    .05000    .43000    .03000   1.50000    .33333    .50000"
            "   7.00000");
  EXPECT_EQ(line_of(saved, 9), "    0    0    0    0    0    0    0");
}

// ---- An empty data file ----

// No observations: the run is a forward problem and leaves MFIT 2, MAXIT 0
// and PALL 1 behind, with the flags the MFIT 2 rules clear.
TEST(Integration, EmptyDataFileLeavesAForwardProblemInTheSettings) {
  struct Case {
    int line;
    int mfit;
    std::string data;
  };
  const Case kCases[] = {
      {__LINE__, 0, ""},
      {__LINE__, 0, "SYNTHETIC: A TITLE AND NOTHING ELSE\r\n"},
      {__LINE__, 1, ""},
      {__LINE__, 1, "SYNTHETIC: A TITLE AND NOTHING ELSE"},
      {__LINE__, 2, ""},
      {__LINE__, 2, "SYNTHETIC: A TITLE AND NOTHING ELSE\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    folder.write("EMPTY.DAT", c.data);
    const std::string title = "SYNTHETIC EMPTY DATA FILE";
    folder.write(
        "KOLA.CTL",
        control_file({"EMPTY.DAT   ", "E.OUT       ", "RET.OUT     ",
                      "CON.OUT     ", pad(title, 60),
                      "    3    2    " + std::to_string(c.mfit) +
                          "    1    0    5   20",
                      kNames,
                      "    .05000    .43000    .03000   1.50000    .20000"
                      "    .50000   7.00000",
                      "    1    1    1    1    1    1    1", "    .00000    4"}));
    const ProcessResult result = run_in(folder, "\n\n\n2\nF\n1\n\n\n\n3\n");
    expect_clean_end(result);

    const std::string report = folder.read("E.OUT");
    // MAXIT 0: no analysis lines; no observations: 0 in the INDEX column.
    const std::string want_start =
        header_box(title, "MUALEM-BASED RESTRICTION, M=1-1/N", {}, 3, 2) +
        kInitialHead + initial_row(1, "WCR", ".0500", 0);
    EXPECT_EQ(visible(report.substr(0, want_start.size())),
              visible(want_start));
    EXPECT_NE(report.find("SOIL HYDRAULIC PROPERTIES (MTYPE = 3)"),
              std::string::npos);
    EXPECT_TRUE(report.ends_with(kEnd));

    // The listing after the run: MFIT 2, PALL 1, MAXIT 0; the flags of
    // Alpha (MFIT 2, METHOD 2) and m (MTYPE 3) cleared; W1 untouched.
    Listing s = listing_after_run("EMPTY.DAT", "E.OUT", title);
    s.method = 2;
    s.mfit = 2;
    s.flags = {1, 1, 0, 1, 0, 1, 1};
    s.shown_w1 = "  .00";
    expect_in_order(result.out, {destination_question(),
                                 menu() + list1(s) + list2(s) + list3(s) +
                                     menu() + stop()});
    const std::string saved = folder.read("KOLA.CTL");
    EXPECT_EQ(line_of(saved, 6), "    3    2    2    1    1    5    0");
    EXPECT_EQ(line_of(saved, 9), "    1    1    0    1    0    1    1");
    EXPECT_EQ(line_of(saved, 10), "    .00000    4");
  }
}

// ---- MTYPE outside 1 to 6 ----

TEST(Integration, OutOfRangeMtypeIsRunAsThreeAndStaysThree) {
  ScratchFolder folder;
  folder.write("R.DAT",
               "SYNTHETIC RETENTION\r\n10 .40 1\r\n100 .30 1\r\n1000 .20 1\r\n");
  folder.write("KOLA.CTL",
               control_file({"R.DAT       ", "R.OUT       ", "RET.OUT     ",
                             "CON.OUT     ", pad("SYNTHETIC", 60),
                             "    9    1    1    0    0    5    0", kNames,
                             "    .05000    .45000    .02000   1.50000    "
                             ".50000    .50000  10.00000",
                             "    0    1    1    1    0    0    0",
                             "   1.00000    4"}));
  const ProcessResult result = run_in(folder, "\n\n\n2\nF\n1\n\n\n\n3\n");
  expect_clean_end(result);
  const std::string model_9 =
      row({{1, "  [6]"},
           {8, "TYPE OF RETENTION/CONDUCTIVITY MODEL"},
           {51, ":" + i5(9)}});
  const std::string model_3 =
      row({{1, "  [6]"},
           {8, "TYPE OF RETENTION/CONDUCTIVITY MODEL"},
           {51, ":" + i5(3)}});
  expect_in_order(result.out, {model_9, destination_question(), model_3});
  EXPECT_EQ(count_of(result.out, model_9), 1u);
  const std::string report = folder.read("R.OUT");
  const std::string box =
      header_box("SYNTHETIC", "MUALEM-BASED RESTRICTION, M=1-1/N", {}, 3, 1);
  EXPECT_EQ(visible(report.substr(0, box.size())), visible(box));
  EXPECT_EQ(line_of(folder.read("KOLA.CTL"), 6),
            "    3    1    1    0    0    5    0");
}

// ---- The destination question ----

// An answer none of P, B, F: the report channel is unconnected and gets the
// next command-line argument, else a name typed at the file-name question.
TEST(Integration, UnlistedDestinationAnswerTakesTheReportFileByTheChannelRule) {
  struct Case {
    int line;
    std::vector<std::string> args;
    std::string typed;        // after the destination answer x
    std::string asked;        // the screen between SELECT: and the menu
    std::string report_file;  // where the report goes
  };
  const Case kCases[] = {
      {__LINE__, {}, "\n   \n  MINE.TXT  \n",
       file_name_question(7) + file_name_question(7) + file_name_question(7),
       "MINE.TXT"},
      {__LINE__, {"REPORT1.TXT"}, "", "", "REPORT1.TXT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    folder.write("KOLA.CTL",
                 control_file({"*MISSING*   ", "OUT.TXT     ", "RET.OUT     ",
                               "CON.OUT     ", pad("SYNTHETIC", 60),
                               "    5    1    3    1    0    5    0", kNames,
                               "    .05000    .43000    .03000    .50000    "
                               ".20000    .50000   7.00000",
                               "    0    0    0    0    0    0    0",
                               "   1.00000    4"}));
    const ProcessResult result =
        run_in(folder, "\n\n\n2\nx\n" + c.typed + "4\n", c.args);
    expect_clean_end(result);
    expect_in_order(result.out,
                    {destination_question() + c.asked + menu() + stop()});
    const std::string report = folder.read(c.report_file);
    EXPECT_TRUE(report.starts_with(kStars)) << visible(report);
    EXPECT_TRUE(report.ends_with(kEnd)) << visible(report);
    EXPECT_FALSE(folder.exists("OUT.TXT"));
    EXPECT_FALSE(folder.exists("PRN"));
  }
}

// The answer b in two runs: two whole printouts appended in PRN, each output
// file complete and closed when its run ends (copied by a command before the
// program ends), the second run under the fallback name with its message.
TEST(Integration, AnswerBInTwoRunsPrintsTwiceAndClosesEachOutputFile) {
  ScratchFolder folder;
  if (!copy_real_data(folder, "hollern", "HOLLERN.DAT")) GTEST_SKIP();
  const std::string title = "HOLLERN CLAY, TWO RUNS TO PRINTER AND FILE";
  folder.write("KOLA.CTL",
               control_file({"HOLLERN.DAT ", "HOLLERN.OUT ", "RETPLT.OUT  ",
                             "CONPLT.OUT  ", pad(title, 60),
                             "    3    4    0    1    0    5   50", kNames,
                             "    .00000    .55000    .05000   1.08000    "
                             ".00000    .500001500.00000",
                             "    0    1    1    1    0    0    1",
                             "   1.00000   20"}));
  const ProcessResult result = run_in(
      folder,
      "\n\n\n2\nb\n5\ncp HOLLERN.OUT SNAP1.OUT\n\nn\n2\n\nb\n"
      "5\ncp KOLA.OUT SNAP2.OUT; cp PRN SNAP.PRN\n\nn\n4\n");
  expect_clean_end(result);
  // After each run the menu at once; the second run's fallback message.
  expect_in_order(result.out,
                  {menu() + destination_question() + menu(),
                   menu() + output_file_exists() + destination_question() +
                       menu()});
  EXPECT_EQ(count_of(result.out, "OUPUT FILE ALREADY EXISTS"), 1u);

  const std::string first = folder.read("HOLLERN.OUT");
  const std::string second = folder.read("KOLA.OUT");
  ASSERT_TRUE(first.ends_with(kEnd));
  EXPECT_NE(first.find("NONLINEAR LEAST-SQUARES ANALYSIS: FINAL RESULTS"),
            std::string::npos);
  // Both runs start from the same settings, so both reports are the same.
  EXPECT_EQ(second, first);
  EXPECT_EQ(folder.read("SNAP1.OUT"), first);
  EXPECT_EQ(folder.read("SNAP2.OUT"), second);
  EXPECT_EQ(visible(folder.read("PRN")),
            visible(printed(first) + printed(second)));
  EXPECT_EQ(folder.read("SNAP.PRN"), folder.read("PRN"));
}

// ---- One run's changes seen by the next ----

// An abandoned run, then a forward problem: no abandon line in the second
// report, since no model evaluation of that run failed.
TEST(Integration, ForwardProblemAfterAnAbandonedRunIsNotAbandoned) {
  ScratchFolder folder;
  // Synthetic K(h) data; n = 2.001 is too small for MTYPE 2.
  folder.write("KH.DAT",
               "SYNTHETIC K(H)\r\n-1 0 0\r\n10 .5 1\r\n100 .05 0\r\n");
  folder.write("KOLA.CTL",
               control_file({"KH.DAT      ", "KH.OUT      ", "RET.OUT     ",
                             "CON.OUT     ", pad("SYNTHETIC ABANDONED", 60),
                             "    2    3    2    1    0    5   20", kNames,
                             "    .05000    .45000    .02000   2.00100    "
                             ".50000    .50000  10.00000",
                             "    1    1    1    1    1    1    1",
                             "   1.00000   10"}));
  // Run, then MFIT 3 and n 3 from the listing, run again (KH.OUT exists).
  const ProcessResult result = run_in(
      folder, "\n\n\n2\nF\n1\n\n8\n3\n\n14\n4\n3\n\n2\n\nF\n4\n");
  expect_clean_end(result);
  const std::string abandoned = folder.read("KH.OUT");
  EXPECT_NE(abandoned.find(kCrLf + kAbandonLine + kCrLf + kEnd),
            std::string::npos)
      << visible(abandoned);
  const std::string forward = folder.read("KOLA.OUT");
  EXPECT_EQ(forward.find("PARAMETER N IS TOO SMALL"), std::string::npos)
      << visible(forward);
  EXPECT_NE(forward.find("     SOIL HYDRAULIC PROPERTIES (MTYPE = 2)" + kCrLf),
            std::string::npos);
  EXPECT_TRUE(forward.ends_with(kEnd));
  EXPECT_TRUE(folder.exists("RET.OUT"));
}

// An existing output file under its own name and, on the next run, under the
// fallback: the message both times; option 3 saves the fallback name and
// what the runs changed: W1 0 made 1.0, the flags of Alpha and m cleared, n
// raised to 2.05 and m = 1 - 2/n.
TEST(Integration, ExistingOutputFileFallsBackOnEachRunAndTheRunsChangesAreSaved) {
  ScratchFolder folder;
  folder.write("KT.DAT",
               "SYNTHETIC K(THETA)\r\n10 .40 1\r\n-1 0 0\r\n.30 .01 1\r\n"
               ".35 .1 1\r\n.40 1 1\r\n");
  folder.write("RESULT.DAT", "NOT A REPORT\r\n");
  folder.write("KOLA.CTL",
               control_file({"KT.DAT      ", "RESULT.DAT  ", "RP.OUT      ",
                             "CP.OUT      ", pad("SYNTHETIC K(THETA) FIT", 60),
                             "    4    1    2    0    0    1   10", kNames,
                             "    .05000    .45000    .02000   1.50000    "
                             ".50000    .50000   2.00000",
                             "    0    1    1    1    1    0    1",
                             "    .00000    4"}));
  const ProcessResult result = run_in(folder, "\n\n\n2\n\nF\n2\n\nF\n3\n");
  expect_clean_end(result);
  expect_in_order(result.out, {menu() + output_file_exists() +
                                   destination_question() + menu() +
                                   output_file_exists() +
                                   destination_question() + menu() + stop()});
  EXPECT_EQ(folder.read("RESULT.DAT"), "NOT A REPORT\r\n");
  const std::string report = folder.read("KOLA.OUT");
  EXPECT_NE(report.find("     W1=  1.00000    W2=  1.00000     W12=  1.00000"),
            std::string::npos);
  EXPECT_EQ(visible(folder.read("KOLA.CTL")),
            visible(control_file(
                {"KT.DAT      ", "KOLA.OUT    ", "RP.OUT      ",
                 "CP.OUT      ", pad("SYNTHETIC K(THETA) FIT", 60),
                 "    4    1    2    0    0    1   10", kNames,
                 "    .05000    .45000    .02000   2.05000    .02439    "
                 ".50000   2.00000",
                 "    0    1    0    1    0    0    1", "   1.00000    4"})));
}

// The WCR and EXPO rules of a real fit change the settings; option 3 saves
// the changes.
TEST(Integration, WcrAndExpoRulesOfARealFitReachTheControlFile) {
  struct Case {
    int line;
    std::string line6, line9;
    std::string message;       // in the report
    std::string saved8, saved9;  // KOLA.CTL afterwards
  };
  const Case kCases[] = {
      // Retention only, WCR free from .05: WCR falls to 0.001.
      {__LINE__, "    3    3    1    0    0    1   50",
       "    1    1    1    1    0    0    0",
       "     WCR IS LESS THEN 0.001: CHANGED TO FIT WITH WCR=0.0",
       "    .00000    .45000    .02000   1.50000    .33333    .50000"
       "  10.00000",
       "    0    1    1    1    0    0    0"},
      // Retention and K(h), l free from .5: restarted at -0.2, then fixed.
      {__LINE__, "    3    3    0    0    0    1   50",
       "    0    1    1    1    0    1    1",
       std::string(40, ' ') + "EXPO FIXED AT  .000100",  // F8.6
       "    .05000    .45000    .02000   1.50000    .33333    .00010"
       "  10.00000",
       "    0    1    1    1    0    0    1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    if (!copy_real_data(folder, "hollern", "HOLLERN.DAT")) GTEST_SKIP();
    folder.write("KOLA.CTL",
                 control_file({"HOLLERN.DAT ", "R.OUT       ", "RP.OUT      ",
                               "CP.OUT      ", pad("HOLLERN CLAY", 60), c.line6,
                               kNames,
                               "    .05000    .45000    .02000   1.50000    "
                               ".50000    .50000  10.00000",
                               c.line9, "   1.00000   10"}));
    const ProcessResult result = run_in(folder, "\n\n\n2\nF\n3\n");
    expect_clean_end(result);
    EXPECT_NE(folder.read("R.OUT").find(kCrLf + c.message + kCrLf),
              std::string::npos);
    const std::string saved = folder.read("KOLA.CTL");
    EXPECT_EQ(line_of(saved, 8), c.saved8);
    EXPECT_EQ(line_of(saved, 9), c.saved9);
  }
}

// ---- The data file between the menu and the run ----

// A command of the DOS screen deletes the data file; the run finds it gone,
// shows the missing-data-file message instead of creating an empty file,
// and INFILE keeps its name.
TEST(Integration, DataFileDeletedFromTheCommandScreenIsReportedByTheRun) {
  ScratchFolder folder;
  folder.write("R.DAT",
               "SYNTHETIC RETENTION\r\n10 .40 1\r\n100 .30 1\r\n1000 .20 1\r\n");
  folder.write("KOLA.CTL",
               control_file({"R.DAT       ", "R.OUT       ", "RET.OUT     ",
                             "CON.OUT     ", pad("SYNTHETIC", 60),
                             "    3    1    1    0    0    5   10", kNames,
                             "    .05000    .45000    .02000   1.50000    "
                             ".50000    .50000  10.00000",
                             "    0    1    1    1    0    0    0",
                             "   1.00000    4"}));
  const ProcessResult result =
      run_in(folder, "\n\n\n5\nrm R.DAT\n\nn\n2\n\n3\n");
  expect_clean_end(result);
  expect_in_order(result.out, {menu() + missing_data_file() + menu() + stop()});
  EXPECT_EQ(result.out.find("SEND OUTPUT"), std::string::npos);
  EXPECT_FALSE(folder.exists("R.DAT"));
  EXPECT_FALSE(folder.exists("R.OUT"));
  EXPECT_EQ(line_of(folder.read("KOLA.CTL"), 1), "R.DAT       ");
}

// ---- KOLA.CTL that cannot be read ----

TEST(Integration, UnreadableControlFileEndsWithAnErrorReportAndCodeTwo) {
  const std::vector<std::string> good = {
      "R.DAT       ", "R.OUT       ", "RET.OUT     ", "CON.OUT     ",
      pad("SYNTHETIC", 60), "    3    1    1    0    0    5   10", kNames,
      "    .05000    .45000    .02000   1.50000    .50000    .50000"
      "  10.00000",
      "    0    1    1    1    0    0    0", "   1.00000    4"};
  struct Case {
    int line;
    int changed_line;  // from 1; 0: the file ends after line 8
    std::string text;
    std::vector<std::string> told;  // pieces of the report on stderr
  };
  const Case kCases[] = {
      {__LINE__, 6, "    3    x    1    0    0    5   10",
       {"KOLA.CTL", "line 6", "field 2", "'x'"}},
      {__LINE__, 8,
       "    .05000    .45000    .0a000   1.50000    .50000    .50000"
       "  10.00000",
       {"KOLA.CTL", "line 8", "field 3", "'.0a000'"}},
      {__LINE__, 9, "    0    1    1    1    0    0    *",
       {"KOLA.CTL", "line 9", "field 7", "'*'"}},
      {__LINE__, 10, "   1.00000   4x", {"KOLA.CTL", "line 10", "field 2"}},
      {__LINE__, 0, "", {"KOLA.CTL", "line 9"}},
      // MAXIT beyond what the file stores: a fit of days, never started.
      {__LINE__, 6, "    3    1    1    0    0    5 2000000000",
       {"KOLA.CTL", "line 6", "field 7", "'2000000000'", "MAXIT"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    std::vector<std::string> lines = good;
    if (c.changed_line == 0) {
      lines.resize(8);
    } else {
      lines[static_cast<std::size_t>(c.changed_line - 1)] = c.text;
    }
    folder.write("KOLA.CTL", control_file(lines));
    const ProcessResult result = run_in(folder, "\n\n\n3\n");
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.exited_with(2)) << result.exit_code << result.err;
    EXPECT_EQ(result.out, "");
    expect_in_order(result.err, c.told);
    EXPECT_EQ(result.err.find("terminate"), std::string::npos);
    EXPECT_EQ(folder.read("KOLA.CTL"), control_file(lines));
  }
}

// ---- Typed lines of any length ----

// 5000 characters at every kind of prompt: each read takes its columns and
// ignores the rest; nothing is cut into a second answer.
TEST(Integration, LongLinesAtEveryPromptTakeOnlyTheirColumns) {
  ScratchFolder folder;
  folder.write("R.DAT",
               "SYNTHETIC RETENTION\r\n10 .40 1\r\n100 .30 1\r\n1000 .20 1\r\n");
  folder.write("KOLA.CTL",
               control_file({"R.DAT       ", "R.OUT       ", "RET.OUT     ",
                             "CON.OUT     ", pad("SYNTHETIC", 60),
                             "    3    1    1    0    0    5   10", kNames,
                             "    .05000    .45000    .02000   1.50000    "
                             ".50000    .50000  10.00000",
                             "    0    1    1    1    0    0    0",
                             "   1.00000    4"}));
  const std::string xs(5000, 'x');
  const std::string title = "LONG " + std::string(4995, 'T');
  const std::string digits(5000, '7');
  std::string input;
  for (const std::string& line : {
           // listing: the item question, then a title of 5000 characters
           xs, std::string("5"), title,
           // item 13 column 1 with a long name; item 16 with a long number
           std::string("13"), std::string("1"), "ABCDEFG" + xs,
           // 2000000000 is refused (the file cannot hold it), then left
           std::string("16"), "2" + std::string(4999, '0'), std::string(""),
           // not a real in its first ten columns, then left
           std::string("16"), std::string("3") + xs, std::string(""),
           std::string(""), std::string(""), std::string(""),
           // menu, the command screen (a command too long), Y/N
           xs, std::string(""), std::string("5"), "echo " + xs,
           digits, "N" + xs,
           // a run: destination F with a long tail, then quit with update
           std::string("2"), "F" + xs, std::string("3")}) {
    input += line + "\n";
  }
  const ProcessResult result = run_in(folder, input);
  expect_clean_end(result);
  EXPECT_NE(folder.read("R.OUT").find("     *     LONG " +
                                      std::string(55, 'T') + "*" + kCrLf),
            std::string::npos);
  const std::string saved = folder.read("KOLA.CTL");
  EXPECT_EQ(line_of(saved, 5), "LONG " + std::string(55, 'T'));
  EXPECT_EQ(line_of(saved, 7), "ABCDEWCS  ALPHAN    M    L    KS   ");
  EXPECT_EQ(line_of(saved, 10), "   1.00000    4");
  EXPECT_EQ(count_of(saved, kCrLf), 10u);
}

// A NUL byte in a typed line is a character like any other: it decodes as
// no digit, and after a destination letter it is ignored.
TEST(Integration, NulByteInTypedLines) {
  ScratchFolder folder;
  folder.write("R.DAT",
               "SYNTHETIC RETENTION\r\n10 .40 1\r\n100 .30 1\r\n1000 .20 1\r\n");
  folder.write("KOLA.CTL",
               control_file({"R.DAT       ", "R.OUT       ", "RET.OUT     ",
                             "CON.OUT     ", pad("SYNTHETIC", 60),
                             "    3    1    1    0    0    5   10", kNames,
                             "    .05000    .45000    .02000   1.50000    "
                             ".50000    .50000  10.00000",
                             "    0    1    1    1    0    0    0",
                             "   1.00000    4"}));
  const std::string nul(1, '\0');
  const ProcessResult result =
      run_in(folder, nul + "\n\n\n\n3" + nul + "\n\n2\nF" + nul + "X\n4\n");
  expect_clean_end(result);
  // The item question and the menu reject the line as not an integer.
  expect_in_order(result.out,
                  {kItemQuestion + kNotInteger + kCrLf + kCrLf + kItemQuestion,
                   menu() + kNotInteger + kHitReturnContinued + menu() +
                       destination_question() + menu() + stop()});
  EXPECT_TRUE(folder.read("R.OUT").ends_with(kEnd));
}

}  // namespace
