/*
 * Runs whole analyses in a scratch folder with scripted keys and checks the outcome, the console
 * text, the files left behind and the settings afterwards. A test takes the common settings,
 * changes the few fields it is about, writes a data file if the case needs one, and calls the
 * fixture, which passes its console, units and observations to run_analysis. Keys are used up in
 * the order the run asks for them, so a list must match the questions and pauses on the path under
 * test. Expected texts are compared byte for byte, with blanks and CR LF line ends, so a change of
 * layout shows up here.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "textio/testing.h"
#include "textio/units.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using textio::file_bytes;
using textio::write_file_bytes;

// Settings hold names at a fixed width, so tests fill them with blanks as the front end would:
// "*MISSING*" with length 12 gets three blanks. Text longer than the length is cut.
std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// Synthetic data: retention points and log-conductivity points.
constexpr const char* kData =
    "SYNTHETIC\r\n"
    "10 .40 1\r\n"
    "100 .30 1\r\n"
    "1000 .20 1\r\n"
    "-1 0 0\r\n"
    "10 1 1\r\n"
    "100 .01 1\r\n";

// The common starting point: MAXIT 0 means no fitting, and PALL 0 and MFIT 1 hold unless a test
// sets them otherwise. A change here reaches the expected texts and numbers of many tests below.
frontend::RunSettings test_settings() {
  frontend::RunSettings s;
  s.INFILE = padded("TEST.DAT", 12);
  s.OUTFILE = padded("TEST.OUT", 12);
  s.RETFILE = padded("RET.OUT", 12);
  s.CONFILE = padded("CON.OUT", 12);
  s.TITLE = padded("SYNTHETIC", 60);
  s.MTYPE = 3;
  s.METHOD = 4;
  s.MFIT = 1;
  s.POBS = 1;
  s.PALL = 0;
  s.KITER = 5;
  s.MAXIT = 0;
  const char* names[] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                         "M    ", "L    ", "KS   "};
  const double values[] = {0.05, 0.45, 0.02, 1.5, 0.0, 0.5, 10.0};
  const int flags[] = {1, 1, 1, 1, 0, 1, 1};
  // The parameters count from 1 and the arrays from 0, so parameter 4 is N with 1.5 and parameter
  // 5 is M, the one whose flag starts at 0.
  for (int k = 1; k <= 7; ++k) {
    s.params.name(k) = names[k - 1];
    s.params.value(k) = values[k - 1];
    s.params.flag(k) = flags[k - 1];
  }
  s.W1 = 1.0;
  s.NPTS = 12;
  return s;
}

// One run in a scratch folder with a scripted keyboard; the printer is the
// file PRN there.
struct RunFixture {
  // The members are built in the order they are declared, not in the order written here: the
  // folder first, then the console, then the units, which take a reference to that console. Moving
  // the units above the console would hand them an object not yet built.
  explicit RunFixture(std::vector<std::string> keys,
                      std::vector<std::string> arguments = {},
                      std::optional<std::string> printer_command = {})
      : console(std::move(keys)),
        units(console.console, std::move(arguments),
              std::move(printer_command)) {}

  // May be called more than once on one fixture. The units, the remaining keys and the
  // observations carry over from run to run, which the tests with two runs depend on.
  RunOutcome run(frontend::RunSettings& s) {
    return run_analysis(console.console, units, s, obs);
  }
  // A directory iterator gives its entries in no fixed order, so the names are sorted before a
  // test compares them with a list.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Relative names such as TEST.DAT land in this folder, which is why the tests can write and read
  // files by bare name.
  textio::ScratchFolder folder;
  textio::ScriptedConsole console;
  textio::Units units;
  // Holds what the last run left, so a test can look at the number of observations used.
  models::ObservationSet obs;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Moves on by one character after a match, so overlapping matches count too; the texts sought here
// cannot overlap themselves.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos;
       p = text.find(part, p + 1)) {
    ++n;
  }
  return n;
}

// The terminal sequence that clears the screen. Counting it in the output tells how many screens a
// run has shown.
const std::string kClear = "\x1b[2J";
// What the 10(/) at the head of the message layouts puts out.
const std::string kTenLines = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

// The marker in INFILE is enough to stop the run; the folder is not searched. The single blank key
// answers the pause, and since no further key is given the destination question cannot have been
// reached.
TEST(Run, MissingDataFileStopsBeforeTheDestinationQuestion) {
  RunFixture f({""});
  frontend::RunSettings s = test_settings();
  s.INFILE = padded("*MISSING*", 12);
  const frontend::RunSettings before = s;
  EXPECT_EQ(f.run(s), RunOutcome::kMissingData);
  EXPECT_EQ(f.console.output(),
            kClear + kTenLines +
                "             CANNOT FIND INPUT FILE.  SPECIFY AN EXISTING "
                "INPUT FILE\r\n\r\n"
                "                            HIT RETURN TO CONTINUE\r\n");
  EXPECT_EQ(s, before);
  EXPECT_TRUE(f.files().empty());
}

// Here the name is an ordinary one but no such file was written, so the run gets as far as opening
// it. The message is the same as for the marker, and INFILE is not replaced by the marker.
TEST(Run, DataFileThatVanishedIsReportedMissingAndKeepsItsName) {
  RunFixture f({""});
  frontend::RunSettings s = test_settings();
  const frontend::RunSettings before = s;
  EXPECT_EQ(f.run(s), RunOutcome::kMissingData);
  EXPECT_TRUE(contains(f.console.output(), "CANNOT FIND INPUT FILE."));
  EXPECT_EQ(s, before);
  EXPECT_TRUE(f.files().empty());  // never created empty
}

TEST(Run, MalformedRecordIsToldAndNothingIsWritten) {
  RunFixture f({""});
  write_file_bytes("TEST.DAT", "T\r\n10 .4 1\r\n100 .3x 1\r\n");
  frontend::RunSettings s = test_settings();
  s.MFIT = 0;
  const frontend::RunSettings before = s;
  EXPECT_EQ(f.run(s), RunOutcome::kUnreadable);
  EXPECT_EQ(f.console.output(),
            kClear + kTenLines +
                "             CANNOT READ THE OBSERVED DATA FILE TEST.DAT\r\n"
                "             LINE      3: 100 .3x 1\r\n"
                "             IS NOT A RECORD OF NUMBERS; THE ANALYSIS IS NOT "
                "RUN\r\n\r\n"
                "                            HIT RETURN TO CONTINUE\r\n");
  EXPECT_EQ(s, before);
  // The data is read before the report units are connected, so a bad file leaves no empty TEST.OUT
  // behind.
  EXPECT_EQ(f.files(), std::vector<std::string>{"TEST.DAT"});
}

TEST(Run, MalformedRecordIsEchoedWithoutItsControlCharacters) {
  // A binary file must not drive the terminal: controls show as '?', a tab
  // as a blank.
  RunFixture f({""});
  // The zero byte is added as a string of its own, since a literal turned into a string would end
  // at it. After the tab, shown as a blank, come ESC, BEL, NUL and DEL, four controls that give
  // four question marks; the "[2J" between them is printable and stays.
  write_file_bytes("TEST.DAT", std::string("T\r\n1\t.3 \x1b[2J\x07") +
                                   std::string(1, '\0') + "\x7f\r\n");
  frontend::RunSettings s = test_settings();
  EXPECT_EQ(f.run(s), RunOutcome::kUnreadable);
  EXPECT_TRUE(contains(f.console.output(),
                       "             LINE      2: 1 .3 ?[2J???\r\n"));
  // The one clear is the run's own; the sequence inside the data did not get through.
  EXPECT_EQ(count(f.console.output(), kClear), 1u);
}

// A row gives the four names and the one that must be told. KOLA.CTL collides although no setting
// holds it, while kola.ctl does not, so case counts. With MFIT 3 the data file is not read, and
// its name may then be used for the report.
TEST(Run, CollidingNames) {
  struct Case {
    int line;
    const char *out, *ret, *con, *in;
    int MFIT;
    const char* named;  // null: no collision
  };
  const Case kCases[] = {
      {__LINE__, "A.OUT", "A.OUT", "C.OUT", "TEST.DAT", 1, "A.OUT"},
      {__LINE__, "A.OUT", "B.OUT", "B.OUT", "TEST.DAT", 1, "B.OUT"},
      {__LINE__, "TEST.DAT", "B.OUT", "C.OUT", "TEST.DAT", 1, "TEST.DAT"},
      {__LINE__, "A.OUT", "KOLA.CTL", "C.OUT", "TEST.DAT", 1, "KOLA.CTL"},
      {__LINE__, "A.OUT", "TEST.DAT", "A.OUT", "TEST.DAT", 1, "A.OUT"},
      {__LINE__, "", "", "C.OUT", "TEST.DAT", 1, nullptr},  // blank: no file
      {__LINE__, "kola.ctl", "B.OUT", "C.OUT", "TEST.DAT", 1, nullptr},
      {__LINE__, "TEST.DAT", "B.OUT", "C.OUT", "TEST.DAT", 3, nullptr},
      // Names of one file that look different; blanks and tabs around a
      // name do not count.
      {__LINE__, "A.OUT", "./A.OUT", "C.OUT", "TEST.DAT", 1, "A.OUT"},
      {__LINE__, "A.OUT", "B.OUT", "C.OUT", "./A.OUT", 1, "A.OUT"},
      {__LINE__, " \tKOLA.CTL", "B.OUT", "C.OUT", "TEST.DAT", 1, "KOLA.CTL"},
      {__LINE__, "A.OUT", "B.OUT", "\tTEST.DAT", "TEST.DAT", 1, "TEST.DAT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // The blank key serves both paths: it answers the pause after a collision, and where there is
    // none it answers the destination question, where blank means the output file.
    RunFixture f({"", "F"});
    write_file_bytes("TEST.DAT", kData);
    frontend::RunSettings s = test_settings();
    s.OUTFILE = padded(c.out, 12);
    s.RETFILE = padded(c.ret, 12);
    s.CONFILE = padded(c.con, 12);
    s.INFILE = padded(c.in, 12);
    s.MFIT = c.MFIT;
    if (c.named == nullptr) {
      if (std::string(c.out).empty()) continue;  // would ask for a name
      // Only the absence of a collision matters here; how such a run ends is left to other tests.
      EXPECT_NE(f.run(s), RunOutcome::kNameCollision);
      continue;
    }
    const frontend::RunSettings before = s;
    EXPECT_EQ(f.run(s), RunOutcome::kNameCollision);
    EXPECT_EQ(f.console.output(),
              kClear + kTenLines + "             FILE NAME " + c.named +
                  " IS GIVEN TO TWO FILES.  CHANGE ONE OF THEM\r\n\r\n"
                  "                            HIT RETURN TO CONTINUE\r\n");
    EXPECT_EQ(s, before);
  }
}

// The first three rows break two rules at once and show which is told: the missing marker comes
// before a collision, and a collision before the data file is opened or read. The last two rows
// show the same file faults without a collision.
TEST(Run, ChecksBeforeTheDestinationQuestionRunInTheirOrder) {
  struct Case {
    int line;
    bool marked_missing, colliding;
    const char* data;  // null: the file is not there
    const char* told;
  };
  const Case kCases[] = {
      {__LINE__, true, true, kData, "CANNOT FIND INPUT FILE."},
      {__LINE__, false, true, nullptr, "FILE NAME RET.OUT IS GIVEN TO TWO"},
      {__LINE__, false, true, "T\r\n1 x 1\r\n",
       "FILE NAME RET.OUT IS GIVEN TO TWO"},
      {__LINE__, false, false, nullptr, "CANNOT FIND INPUT FILE."},
      {__LINE__, false, false, "T\r\n1 x 1\r\n", "CANNOT READ THE OBSERVED"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    RunFixture f({"", "F"});
    if (c.data != nullptr) write_file_bytes("TEST.DAT", c.data);
    frontend::RunSettings s = test_settings();
    if (c.marked_missing) s.INFILE = padded("*MISSING*", 12);
    // Makes both plot files RET.OUT, the name the colliding rows expect to be told.
    if (c.colliding) s.CONFILE = s.RETFILE;
    (void)f.run(s);
    const std::string screen = f.console.output();
    EXPECT_TRUE(contains(screen, c.told)) << screen;
    EXPECT_EQ(count(screen, kClear), 1u);  // one message, no question
    EXPECT_FALSE(contains(screen, "SEND OUTPUT"));
  }
}

TEST(Run, DestinationQuestionAndTheReportFile) {
  RunFixture f({"f"});
  write_file_bytes("TEST.DAT", kData);
  frontend::RunSettings s = test_settings();
  EXPECT_EQ(f.run(s), RunOutcome::kFinished);
  // The text stops right after SELECT: because the backslash that ends the layout holds back the
  // line end, leaving the cursor beside the question.
  EXPECT_EQ(f.console.output(),
            kClear + kTenLines +
                "             SEND OUTPUT TO PRINTER AND/OR OUTPUT FILE\r\n"
                "             P - To printer only\r\n"
                "             B - To both printer and output file\r\n"
                "             F - To output file only (or just hit Enter)\r\n"
                "\r\n"
                "             SELECT:");
  const std::string report = file_bytes("TEST.OUT");
  // One full record of the box: 5 blanks, 67 asterisks and the line end make 74 bytes.
  EXPECT_EQ(report.substr(0, 74),
            "     ************************************************************"
            "*******\r\n");
  EXPECT_TRUE(report.ends_with(
      "     END OF PROBLEM\r\n     ==============\r\n\r\n \f\r\n"));
  EXPECT_FALSE(fs::exists("PRN"));
}

// With answer B the file on unit 8 is the main output and the printer on unit 7 the second one.
// The abandon line reaches the main output only, so the two copies differ by that line.
TEST(Run, ReportToBothHoldsTheSameBlocksButTheAbandonLine) {
  // n too small for MTYPE 2: the model cannot be evaluated.
  RunFixture f({"B"});
  write_file_bytes("TEST.DAT", kData);
  frontend::RunSettings s = test_settings();
  s.MTYPE = 2;
  s.MFIT = 0;
  s.params.value(4) = 2.001;
  s.params.value(5) = 0.5;
  s.MAXIT = 5;
  s.PALL = 1;
  EXPECT_EQ(f.run(s), RunOutcome::kAbandoned);
  const std::string file = file_bytes("TEST.OUT");
  const std::string printed = file_bytes("PRN");
  const std::string line =
      "\r\n     PARAMETER N IS TOO SMALL, THIS CASE IS NOT EXECUTED\r\n";
  EXPECT_EQ(count(file, line), 1u);
  EXPECT_FALSE(contains(printed, "PARAMETER N IS TOO SMALL"));
  EXPECT_FALSE(contains(file, "SOIL HYDRAULIC PROPERTIES (MTYPE"));
  // PALL is 1, yet the run is abandoned before the property table, so its plot files are not
  // opened.
  EXPECT_FALSE(fs::exists("RET.OUT"));
  // The printer drops column 1; otherwise the same records.
  std::string file_as_printed;
  std::string rest = file;
  // Takes out the line together with the line end in front of it, so that what remains can be
  // compared record by record with the printout.
  rest.erase(rest.find(line), line.size());
  for (std::size_t p = 0; p < rest.size();) {
    // Relies on the report ending with a line end. Without one the search would fail on the last
    // record, and the step past it would not move the loop on to its end.
    const std::size_t end = rest.find("\r\n", p);
    const std::string record = rest.substr(p, end - p);
    // An empty record has no column 1 to drop, and substr(1) would throw on it.
    file_as_printed += record.empty() ? "" : record.substr(1);
    file_as_printed += "\r\n";
    p = end + 2;
  }
  EXPECT_EQ(printed, file_as_printed);
  EXPECT_TRUE(printed.ends_with("\f\r\n"));
}

// An answer such as x connects nothing, so unit 7 finds its file when first written: the first run
// uses up the argument FIRST.OUT, the second has none left and asks. The keys are therefore two
// answers and then a name, and OUTFILE is not used at all.
TEST(Run, AnswerNotOfferedTakesTheNextArgumentThenAsks) {
  RunFixture f({"x", "x", "ASKED.OUT"}, {"FIRST.OUT"});
  write_file_bytes("TEST.DAT", kData);
  frontend::RunSettings s = test_settings();
  EXPECT_EQ(f.run(s), RunOutcome::kFinished);
  EXPECT_TRUE(file_bytes("FIRST.OUT").ends_with(" \f\r\n"));
  EXPECT_FALSE(fs::exists("TEST.OUT"));
  // Leaves only the second run's output, so the question for a name is known to come from that
  // run.
  f.console.terminal.clear_output();
  EXPECT_EQ(f.run(s), RunOutcome::kFinished);
  EXPECT_TRUE(contains(f.console.output(),
                       "File name missing or blank - please enter file name"
                       "\r\nUNIT 7? "));
  EXPECT_TRUE(file_bytes("ASKED.OUT").ends_with(" \f\r\n"));
}

// The units are closed at the end of a run. The next one starts the report file from nothing,
// while PRN gathers the printouts one after the other.
TEST(Run, BothTwiceGivesTwoPrintoutsAndOneReportPerRun) {
  RunFixture f({"b", "b"});
  write_file_bytes("TEST.DAT", kData);
  frontend::RunSettings s = test_settings();
  EXPECT_EQ(f.run(s), RunOutcome::kFinished);
  const std::string first = file_bytes("TEST.OUT");
  EXPECT_EQ(f.run(s), RunOutcome::kFinished);
  EXPECT_EQ(file_bytes("TEST.OUT"), first);  // closed, then written anew
  EXPECT_EQ(count(file_bytes("PRN"), "END OF PROBLEM"), 2u);
  EXPECT_EQ(count(file_bytes("PRN"), "\f"), 2u);
}

// With MFIT 3 the marker in INFILE is not looked at. The run also writes back MAXIT 0 and PALL 1
// whatever was set, here 7 and 0, so the property table and both plot files come out.
TEST(Run, ForwardProblemNeedsNoDataFile) {
  RunFixture f({""});
  frontend::RunSettings s = test_settings();
  s.INFILE = padded("*MISSING*", 12);
  s.MFIT = 3;
  s.MAXIT = 7;
  s.PALL = 0;
  EXPECT_EQ(f.run(s), RunOutcome::kFinished);
  EXPECT_EQ(s.MAXIT, 0);
  EXPECT_EQ(s.PALL, 1);
  const std::string report = file_bytes("TEST.OUT");
  EXPECT_TRUE(contains(report, "      1      WCR             .0500         0"));
  EXPECT_TRUE(contains(report, "SOIL HYDRAULIC PROPERTIES (MTYPE = 3)"));
  EXPECT_FALSE(contains(report, "OBSERVED"));
  EXPECT_FALSE(contains(report, "ANALYSIS OF RETENTION"));
  EXPECT_TRUE(fs::exists("RET.OUT"));
  EXPECT_TRUE(fs::exists("CON.OUT"));
}

// A file of no bytes and a file with only a title both give no observations. From MFIT 0, 1 or 2
// the settings end as MFIT 2, MAXIT 0 and PALL 1, and they stay so after the run.
TEST(Run, EmptyDataFileMakesAForwardProblemForLaterRuns) {
  for (const char* text : {"", "ONLY A TITLE\r\n"}) {
    for (int MFIT : {0, 1, 2}) {
      SCOPED_TRACE(MFIT);
      RunFixture f({""});
      write_file_bytes("TEST.DAT", text);
      frontend::RunSettings s = test_settings();
      s.MFIT = MFIT;
      s.MAXIT = 10;
      EXPECT_EQ(f.run(s), RunOutcome::kFinished);
      EXPECT_EQ(s.MFIT, 2);
      EXPECT_EQ(s.MAXIT, 0);
      EXPECT_EQ(s.PALL, 1);
      EXPECT_TRUE(
          contains(file_bytes("TEST.OUT"), "SOIL HYDRAULIC PROPERTIES"));
    }
  }
}

TEST(Run, SettingsAdjustedForTheAnalysisStayAdjusted) {
  struct Case {
    int line;
    int MTYPE, MFIT, METHOD;
    double n;
    int want_MTYPE;
    double want_n, want_m;
    std::array<int, 7> want_flags;
  };
  // N is raised to a lower limit that depends on MTYPE, and M follows from it: 1.01 becomes 1.05
  // with M = 1 - 1/1.05, about 0.0476, and 1.5 becomes 2.05 with M = 1 - 2/2.05, about 0.0244.
  // MTYPE 5 and 6 give M = 1, and only MTYPE 1 keeps the 0.25 and the flag of M. The limit 0.005
  // is a float widened to double, which differs from the double 0.005 by more than the comparison
  // allows.
  const Case kCases[] = {
      {__LINE__,
       9,
       1,
       4,
       1.01,
       3,
       1.05,
       1.0 - 1.0 / 1.05,
       {1, 1, 1, 1, 0, 0, 0}},
      {__LINE__,
       4,
       0,
       4,
       1.5,
       4,
       2.05,
       1.0 - 2.0 / 2.05,
       {1, 1, 1, 1, 0, 1, 1}},
      {__LINE__,
       5,
       2,
       1,
       0.001,
       5,
       static_cast<double>(0.005f),
       1.0,
       {1, 1, 0, 1, 0, 1, 1}},
      {__LINE__, 6, 2, 3, 0.5, 6, 0.5, 1.0, {0, 0, 1, 1, 0, 1, 1}},
      {__LINE__, 1, 2, 5, 1.5, 1, 1.5, 0.25, {1, 1, 0, 1, 1, 1, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    RunFixture f({""});
    write_file_bytes("TEST.DAT", kData);
    frontend::RunSettings s = test_settings();
    s.MTYPE = c.MTYPE;
    s.MFIT = c.MFIT;
    s.METHOD = c.METHOD;
    s.params.value(4) = c.n;
    // M starts at a value none of the formulas gives, and its flag at 1, so that a derived M and a
    // cleared flag can be told from ones left alone.
    s.params.value(5) = 0.25;
    s.params.flag(5) = 1;
    (void)f.run(s);
    EXPECT_EQ(s.MTYPE, c.want_MTYPE);
    EXPECT_DOUBLE_EQ(s.params.value(4), c.want_n);
    EXPECT_DOUBLE_EQ(s.params.value(5), c.want_m);
    EXPECT_EQ(s.params.INDEX, c.want_flags);
  }
}

// The order shows in the flags. Cleared while MFIT was still 1, they would lose L and KS, as in
// the first row of the test above, and ALPHA would stay. With MFIT already 2 and METHOD 1 it is
// the other way round.
TEST(Run, EmptyDataFileTurnsMfitOneIntoTwoBeforeTheFitFlagsAreCleared) {
  RunFixture f({""});
  write_file_bytes("TEST.DAT", "SYNTHETIC\r\n");
  frontend::RunSettings s = test_settings();
  s.MFIT = 1;
  s.METHOD = 1;
  s.MAXIT = 10;
  EXPECT_EQ(f.run(s), RunOutcome::kFinished);
  EXPECT_EQ(s.MFIT, 2);
  // Alpha cleared as for K/D data against water content; l and Ks kept.
  EXPECT_EQ(s.params.INDEX, (std::array<int, 7>{1, 1, 0, 1, 0, 1, 1}));
  const std::string report = file_bytes("TEST.OUT");
  EXPECT_TRUE(contains(report, "      3      ALPHA           .0200         0"));
  // The report shows 0 for KS although its flag in the settings is still 1, since nothing is
  // fitted in this run.
  EXPECT_TRUE(contains(report, "      7      KS            10.0000         0"));
}

TEST(Run, RetentionOnlyFitLeavesTheConductivityRecordsOut) {
  RunFixture f({""});
  write_file_bytes("TEST.DAT",
                   "SYNTHETIC\r\n10 .41 1\r\n50 .36 1\r\n100 .31 1\r\n"
                   "1000 .18 1\r\n10000 .09 1\r\n-1 0 0\r\n10 1 1\r\n"
                   "100 .01 1\r\n");
  frontend::RunSettings s = test_settings();
  s.MFIT = 1;
  s.MAXIT = 20;
  // Holds WCR at its starting value, which leaves WCS, ALPHA and N to be fitted to the five
  // retention points.
  s.params.flag(1) = 0;
  EXPECT_EQ(f.run(s), RunOutcome::kFinished);
  const std::string report = file_bytes("TEST.OUT");
  // The SSQ the fit ends with is the retention sum: no K/D term in it.
  const std::size_t log_end = report.find("\r\n\r\n\r\n     CORRELATION");
  ASSERT_NE(log_end, std::string::npos);
  // The search goes backwards from just before the end of the log, finds the line end ahead of its
  // last line and steps over the two characters, giving the start of that line.
  const std::size_t last = report.rfind("\r\n", log_end - 1) + 2;
  const std::string final_ssq = report.substr(last + 7, 11);
  const std::size_t sums = report.find("     RETENTION DATA");
  ASSERT_NE(sums, std::string::npos);
  // The label takes 19 characters and is followed by two columns of 12, so offset 31 is the second
  // column. The log prints the sum in 11 characters, hence the blank added in front.
  EXPECT_EQ(report.substr(sums + 31, 12), " " + final_ssq) << final_ssq;
  EXPECT_EQ(report.substr(report.find("COND/DIFF DATA"), 38),
            "COND/DIFF DATA      .00000      .00000");
  EXPECT_FALSE(contains(report, "K-OBS"));
  // Of the seven points in the file the two for conductivity are gone from the set itself, not
  // merely from the tables.
  EXPECT_EQ(f.obs.NOBS, 5);
}

TEST(Run, ReportThatCannotBeWrittenIsTold) {
  RunFixture f({"", ""});
  write_file_bytes("TEST.DAT", kData);
  // A folder of that name is a simple way to make creating the file fail. It serves the other
  // tests of failed output as well.
  fs::create_directory("TEST.OUT");
  frontend::RunSettings s = test_settings();
  const frontend::RunSettings before = s;
  EXPECT_EQ(f.run(s), RunOutcome::kCannotWrite);
  EXPECT_TRUE(contains(f.console.output(), "A FILE COULD NOT BE WRITTEN"));
  EXPECT_TRUE(contains(f.console.output(), "TEST.OUT"));
  // The failure is found while the units are being connected, before the analysis, so nothing has
  // been written back to the settings.
  EXPECT_EQ(s, before);
}

TEST(Run, PrinterThatFailsLeavesTheRestOfTheRunGoingAndIsToldAtTheEnd) {
  const std::string failed = "PRINTER COMMAND /nonexistent/lp FAILED";
  for (const char* answer : {"B", "P"}) {
    SCOPED_TRACE(answer);
    // The command names a program that does not exist, so the printout fails. The first key picks
    // the destination and the blank one answers the pause at the end.
    RunFixture f({answer, ""}, {}, "/nonexistent/lp");
    write_file_bytes("TEST.DAT", kData);
    frontend::RunSettings s = test_settings();
    s.MAXIT = 5;
    s.PALL = 1;
    EXPECT_EQ(f.run(s), RunOutcome::kCannotWrite);
    const std::string screen = f.console.output();
    EXPECT_TRUE(contains(screen, "A FILE COULD NOT BE WRITTEN"));
    EXPECT_TRUE(screen.ends_with("HIT RETURN TO CONTINUE\r\n"));
    // The failure may have been told earlier too, so only the text from the last clear on is
    // searched, which is the closing message.
    EXPECT_TRUE(contains(screen.substr(screen.rfind(kClear)), failed));
    // The plot files and the settings show that the run went on.
    EXPECT_TRUE(fs::exists("RET.OUT"));
    // M was derived from the starting N of 1.5, about 0.3333, and written back, which happens only
    // after the analysis.
    EXPECT_DOUBLE_EQ(s.params.value(5), 1.0 - 1.0 / 1.5);
    if (std::string(answer) == "B") {
      const std::string report = file_bytes("TEST.OUT");
      EXPECT_TRUE(contains(report, "OBSERVED AND FITTED DATA"));
      EXPECT_TRUE(report.ends_with(" \f\r\n"));
    } else {
      EXPECT_FALSE(fs::exists("TEST.OUT"));
    }
  }
}

// Answer B connects the file before the printer. With the order turned round, a printout would
// already have begun when the file failed.
TEST(Run, ReportFileThatCannotBeCreatedStartsNoPrintout) {
  RunFixture f({"B", ""});
  write_file_bytes("TEST.DAT", kData);
  fs::create_directory("TEST.OUT");
  frontend::RunSettings s = test_settings();
  EXPECT_EQ(f.run(s), RunOutcome::kCannotWrite);
  EXPECT_TRUE(contains(f.console.output(), "TEST.OUT"));
  EXPECT_FALSE(fs::exists("PRN"));
}

TEST(Run, PlotFileThatCannotBeWrittenIsTold) {
  RunFixture f({"", ""});
  write_file_bytes("TEST.DAT", kData);
  fs::create_directory("CON.OUT");
  frontend::RunSettings s = test_settings();
  // Without the property table CON.OUT would not be needed. Its failure is kept until the report
  // is complete, so the report still has its proper end while the outcome is kCannotWrite.
  s.PALL = 1;
  EXPECT_EQ(f.run(s), RunOutcome::kCannotWrite);
  EXPECT_TRUE(contains(f.console.output(), "CON.OUT"));
  EXPECT_TRUE(file_bytes("TEST.OUT").ends_with(" \f\r\n"));
}

TEST(Run, MoreRecordsThanAreReadIsSaidAfterTheHeaderBox) {
  RunFixture f({""});
  std::string text = "SYNTHETIC\r\n";
  // One record more than the 10000 that are read, all of them retention points since no record
  // with -1 divides the data.
  for (int i = 1; i <= 10001; ++i) {
    text += std::to_string(i) + " .3 1\r\n";
  }
  write_file_bytes("TEST.DAT", text);
  frontend::RunSettings s = test_settings();
  s.POBS = 0;
  EXPECT_EQ(f.run(s), RunOutcome::kFinished);
  const std::string report = file_bytes("TEST.OUT");
  const std::string box_end =
      "     *******************************************************************"
      "\r\n\r\n     ONLY THE FIRST 10000 RECORDS OF THE DATA FILE ARE USED\r\n"
      "\r\n\r\n     INITIAL VALUES";
  EXPECT_TRUE(contains(report, box_end));
  // Row numbers past 999 fill I3 with asterisks.
  EXPECT_TRUE(contains(report, "\r\n    ***     .1000E+05"));
}

// Both runs share units and settings. The second replaces TEST.OUT, so an abandon line found there
// could only come from state carried over from the first run. MTYPE goes back to 3, for which an N
// of 2.001 is large enough.
TEST(Run, ForwardProblemAfterAnAbandonedRunHasNoAbandonLine) {
  RunFixture f({"", ""});
  write_file_bytes("TEST.DAT", kData);
  frontend::RunSettings s = test_settings();
  s.MTYPE = 2;
  s.MFIT = 0;
  s.params.value(4) = 2.001;
  s.params.value(5) = 0.5;
  s.MAXIT = 5;
  EXPECT_EQ(f.run(s), RunOutcome::kAbandoned);
  s.MFIT = 3;
  s.MTYPE = 3;
  EXPECT_EQ(f.run(s), RunOutcome::kFinished);
  EXPECT_FALSE(contains(file_bytes("TEST.OUT"), "PARAMETER N IS TOO SMALL"));
}

}  // namespace
}  // namespace driver
