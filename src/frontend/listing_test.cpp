/*
 * Checks the listing screens and the item-change dialogue against the exact text they should put
 * on the console. Tests start from one set of sample settings, feed typed lines through a scripted
 * console, and compare the output, the settings or both. Settings are compared as text built by
 * one helper, so a mismatch shows which item differs. Most dialogue tests are tables of cases run
 * by a shared loop, where a case gives the typed lines, the returned number, the text after the
 * item question and the expected change. The last test cuts the input off at different reads and
 * expects an exception.
 */
#include "frontend/listing.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/dialogue_testing.h"
#include "textio/errors.h"
#include "textio/testing.h"

namespace frontend {
namespace {

using frontend::testing::kClear;
using frontend::testing::lines;
using frontend::testing::pad;
using frontend::testing::row;
using frontend::testing::ScratchFolder;
using frontend::testing::write_file;

constexpr std::string_view kHeader =
    "********************  KOLA : LISTING OF CONTROL FILE  "
    "********************";
// Being constexpr, this text exists before the dynamic initialisation of kAsk below, which is
// built from it.
constexpr std::string_view kItemQuestion =
    "      ENTER ITEM NUMBER TO BE CHANGED (RETURN FOR NEXT SCREEN): ";
// The item question on a fresh console: two empty records, then the prompt.
const std::string kAsk = lines({"", "", kItemQuestion});
// An empty answer to this prompt keeps the old value, yet CHANGEITEM still returns the item number
// and not 0, so its caller lists the same screen again.
constexpr std::string_view kNewValue =
    "                   ENTER NEW VALUE (RETURN TO QUIT): ";
constexpr std::string_view kNewTitle =
    "                   ENTER NEW TITLE (RETURN TO QUIT): ";
// The weight has its own prompt, which does not mention RETURN, although an empty answer keeps the
// old weight here too. The coefficient tables ask for a value or a flag with the same words.
constexpr std::string_view kNewWeight = "      ENTER NEW VALUE: ";
// Neither this message nor the next one ends its line. What follows in an expected text therefore
// either continues that line or begins with the line break that closes it.
constexpr std::string_view kIntMsg =
    "        You entered a real or a character. Please enter an integer: ";
constexpr std::string_view kRealMsg =
    "        You entered a character. Please enter a real: ";
// Unlike the two messages above, this one is followed by a line break of its own in the expected
// output of the weight tests.
constexpr std::string_view kNotNegative =
    "        Input should be a positive number.";

// The settings of the third screen's example: a sandy loam's coefficients.
RunSettings SampleSettings() {
  RunSettings s;
  // File names are held blank-padded to 12 characters and the title to 60. The expected settings
  // must be padded in the same way, because the comparison is on the full text.
  s.INFILE = pad("SOIL.DAT", 12);
  s.OUTFILE = pad("KOLA.OUT", 12);
  s.RETFILE = pad("RETPLT.OUT", 12);
  s.CONFILE = pad("CONPLT.OUT", 12);
  s.TITLE = pad("Sandy loam, synthetic coefficients", 60);
  // Model 3 ties m to n by m=1-1/n, and the sample obeys it: 1-1/1.89 = 0.4709, the value given
  // for M below. Change N and M together to keep the sample consistent.
  s.MTYPE = 3;
  s.METHOD = 1;
  // MFIT must not be 3 here: LIST3 would then clear MAXIT and the flags, and the tests that expect
  // unchanged settings after a listing would fail.
  s.MFIT = 0;
  s.POBS = 1;
  s.PALL = 1;
  s.KITER = 5;
  s.MAXIT = 50;
  // Names are padded to five characters, so that N, M and L line up under the longer names in the
  // tables.
  const char* const names[] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                               "M    ", "L    ", "CONDS"};
  // 0.065 and 0.075 have a third decimal on purpose of the two-decimal columns: the screens must
  // round them, to .07 and .08, while the settings keep the full values.
  const double values[] = {0.065, 0.41, 0.075, 1.89, 0.4709, 0.5, 106.1};
  const int flags[] = {1, 1, 1, 1, 0, 0, 0};
  // The coefficients are numbered from 1, as on the screens, while the plain arrays start at 0;
  // hence k - 1. CONDS is number 7 and is read from index 6.
  for (int k = 1; k <= 7; ++k) {
    s.params.name(k) = names[k - 1];
    s.params.value(k) = values[k - 1];
    s.params.flag(k) = flags[k - 1];
  }
  s.W1 = 1.0;
  s.NPTS = 50;
  return s;
}

// Every item, one per line, so that a mismatch names the item.
std::string Describe(const RunSettings& s) {
  std::ostringstream out;
  // Seventeen significant digits tell any two different doubles apart, so two descriptions agree
  // only when the stored values do. The default of six would hide small changes: 9999.99999 would
  // print as 10000.
  out.precision(17);
  // The quotes make trailing blanks visible, so a text that lost its padding shows up as a
  // mismatch.
  out << "[1] '" << s.INFILE << "'\n[2] '" << s.OUTFILE << "'\n[3] '"
      << s.RETFILE << "'\n[4] '" << s.CONFILE << "'\n[5] '" << s.TITLE
      << "'\n[6] " << s.MTYPE << "\n[7] " << s.METHOD << "\n[8] " << s.MFIT
      << "\n[9] " << s.POBS << "\n[10] " << s.PALL << "\n[11] " << s.KITER
      << "\n[12] " << s.MAXIT << "\n[13]";
  for (int k = 1; k <= 7; ++k) out << " '" << s.params.name(k) << "'";
  out << "\n[14]";
  for (int k = 1; k <= 7; ++k) out << ' ' << s.params.value(k);
  out << "\n[15]";
  for (int k = 1; k <= 7; ++k) out << ' ' << s.params.flag(k);
  out << "\n[16] " << s.W1 << "\n[17] " << s.NPTS << '\n';
  return out.str();
}

// Gives each test a new scratch folder holding the data file that the sample settings name.
// Without that file LIST1 would overwrite INFILE with the missing marker, and the first-screen
// test would fail.
class ListingTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so the scratch folder already exists when the
  // file is written.
  ListingTest() { write_file("SOIL.DAT", "observed data\r\n"); }
  ScratchFolder folder_;
};

// Compares the whole screen, including the padding after the file names. The data file exists
// here, so the listing must also leave the settings as they were.
TEST_F(ListingTest, FirstScreenListsFilesTitleAndModel) {
  textio::ScriptedConsole screen;
  RunSettings settings = SampleSettings();
  LIST1(screen.console, settings);
  const std::string want =
      std::string(kClear) +
      lines({
          kHeader,
          row({{1, "  [1]"},
               {8, "OBSERVED DATA FILE NAME"},
               {51, ": SOIL.DAT    "}}),
          row({{1, "  [2]"}, {8, "OUTPUT FILE NAME"}, {51, ": KOLA.OUT    "}}),
          row({{1, "  [3]"},
               {8, "PLOT FILE NAME FOR RETENTION CURVE"},
               {51, ": RETPLT.OUT  "}}),
          " [4]  PLOT FILE NAME FOR CONDUCTIVITY/DIFFUSIVITY: CONPLT.OUT  ",
          row({{1, "  [5]"}, {8, "TITLE OF CASE "}, {51, ":"}}),
          row({{12,
                "Sandy loam, synthetic coefficients                     "}}),
          row({{1, "  [6]"},
               {8, "TYPE OF RETENTION/CONDUCTIVITY MODEL"},
               {51, ":    3"}}),
          "        1. Retention: van Genuchten",
          "           Conductivity: Mualem",
          "        2. Retention: van Genuchten",
          "           Conductivity: Burdine",
          "        3. Retention: van Genuchten with m=1-1/n",
          "           Conductivity: Mualem",
          "        4. Retention: van Genuchten with m=1-2/n",
          "           Conductivity: Burdine",
          "        5. Retention: Brooks & Corey",
          "           Conductivity: Mualem",
          "        6. Retention: Brooks & Corey",
          "           Conductivity: Burdine",
          "",
      });
  EXPECT_EQ(screen.output(), want);
  // LIST1 takes the settings by non-const reference and may change INFILE; this pins down that it
  // changes nothing when the file is found.
  EXPECT_EQ(Describe(settings), Describe(SampleSettings()));
}

// The marker replaces the name in the settings and not just on the screen, so the name entered
// before is gone after the listing. It is padded like any other file name: nine characters and
// three blanks make 12.
TEST_F(ListingTest, FirstScreenMarksAMissingDataFile) {
  textio::ScriptedConsole screen;
  RunSettings settings = SampleSettings();
  settings.INFILE = pad("NOSUCH.DAT", 12);
  LIST1(screen.console, settings);
  EXPECT_EQ(settings.INFILE, "*MISSING*   ");
  EXPECT_NE(screen.output().find(row({{1, "  [1]"},
                                      {8, "OBSERVED DATA FILE NAME"},
                                      {51, ": *MISSING*   "}})),
            std::string::npos)
      << screen.output();
}

// Numbers stand right-aligned in five columns after the colon, in column 65 here against 51 on the
// first screen. Item 11 needs two lines and shows its value on the second.
TEST_F(ListingTest, SecondScreenListsDataFittingAndPrintOptions) {
  textio::ScriptedConsole screen;
  RunSettings settings = SampleSettings();
  LIST2(screen.console, settings);
  const std::string want =
      std::string(kClear) +
      lines({
          kHeader,
          row({{1, "  [7]"},
               {8, "TYPE OF CONDUCTIVITY/DIFFUSIVITY DATA"},
               {65, ":    1"}}),
          "        1. Conductivity vs. water content",
          "        2. As 1 with internal log transformation of conductivity",
          "        3. Conductivity vs. pressure head",
          "        4. As 3 with internal log transformation of conductivity",
          "        5. Diffusivity vs. water content",
          "        6. As 5 with internal log transformation of diffusivity",
          "",
          row({{1, "  [8]"}, {8, "TYPE OF FITTING"}, {65, ":    0"}}),
          "        0. Fitting retention and conductivity/diffusivity data",
          "        1. Fitting retention data only",
          "        2. Fitting conductivity/diffusivity data only",
          "        3. No fitting (forward problem)",
          "",
          row({{1, "  [9]"},
               {8, "PRINT OBSERVED DATA BEFORE FITTING"},
               {65, ":    1"}}),
          "          (0=Skip;1=Print)",
          row({{1, " [10]"},
               {8, "PRINT ALL SOIL HYDRAULIC PROPERTIES AFTER FITTING"},
               {65, ":    1"}}),
          "          (0=Skip;1=Print)",
          "[11]  PRINT IMPROVED ESTIMATES FOR FITTING PARAMETERS DURING",
          row({{8, "FIRST KITER ITERATIONS (KITER)"}, {65, ":    5"}}),
          "",
      });
  EXPECT_EQ(screen.output(), want);
}

// The third screen's example, with the item question below it.
const std::string kThirdScreen =
    std::string(kClear) +
    lines({
        "********************  KOLA : LISTING OF CONTROL FILE  "
        "********************",
        "[12]  MAXIMUM NUMBER OF ITERATIONS                             :   50",
        "",
        "[13]  PARAMETER NAME   WCR   | WCS   | ALPHA | N     | M     | L    | "
        "CONDS",
        "[14]  INITIAL ESTIMATE   .07 |   .41 |   .08 |  1.89 |   .47 |   .50| "
        "  106.10",
        "[15]  FITTING?             1 |     1 |     1 |     1 |     0 |     0| "
        "    0",
        "         (0 = known parameter; remains constant during parameter "
        "estimation)",
        "         (1 = unknown parameter to be fitted to data)",
        "",
        "[16]  WEIGHT OF K/D DATA WITH RESPECT TO WATER CONTENT DATA       : "
        "1.00",
        "      (Default=1.0)",
        "[17]  NUMBER OF  POINTS FOR PRINTING THE FITTED HYDRAULIC FUNCTION:   "
        "50",
        "",
        "",
        "",
        "      ENTER ITEM NUMBER TO BE CHANGED (RETURN FOR NEXT SCREEN): ",
    });

// The empty answer must return 0, the signal to go on. ALPHA is expected as .08 although the
// double nearest to 0.075 lies slightly below it, so formatting by its exact binary value, as
// printf with %.2f commonly does, would give .07 and fail here.
TEST_F(ListingTest, ThirdScreenAsInTheExample) {
  textio::ScriptedConsole screen({""});
  RunSettings settings = SampleSettings();
  LIST3(screen.console, settings);
  EXPECT_EQ(CHANGEITEM(screen.console, settings), 0);
  EXPECT_EQ(screen.output(), kThirdScreen);
  EXPECT_EQ(Describe(settings), Describe(SampleSettings()));
}

// A number too wide for its column fills that column with asterisks, so the separators stay in
// place. 100.00 needs six characters where five are available, and 123456.00 needs nine where
// eight are available.
TEST_F(ListingTest, ThirdScreenShowsWideValuesAsAsterisks) {
  textio::ScriptedConsole screen;
  RunSettings settings = SampleSettings();
  settings.params.value(3) = 100.0;     // F5.2 holds at most 99.99
  settings.params.value(7) = 123456.0;  // F8.2 holds at most 99999.99
  settings.params.value(1) = -0.004;    // rounds to zero: no minus sign
  LIST3(screen.console, settings);
  EXPECT_NE(
      screen.output().find("[14]  INITIAL ESTIMATE   .00 |   .41 | ***** |  "
                           "1.89 |   .47 |   .50| ********"),
      std::string::npos)
      << screen.output();
}

TEST_F(ListingTest, ForwardProblemClearsMaxitAndFlagsInTheSettings) {
  // Item 8 set to 3 on the second screen; the third screen then shows and
  // keeps MAXIT 0 and seven zero flags.
  textio::ScriptedConsole screen({"8", "3"});
  RunSettings settings = SampleSettings();
  // An ASSERT, since the checks below mean nothing unless item 8 was really changed.
  ASSERT_EQ(CHANGEITEM(screen.console, settings), 8);
  EXPECT_EQ(settings.MFIT, 3);
  EXPECT_EQ(settings.MAXIT, 50);  // not until the third screen is listed
  // The clearing happens in the listing and not in the change, so a caller that skips the third
  // screen after choosing MFIT 3 still has the old MAXIT and flags.
  LIST3(screen.console, settings);
  const std::string& out = screen.output();
  EXPECT_NE(out.find("[12]  MAXIMUM NUMBER OF ITERATIONS                     "
                     "        :    0\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[15]  FITTING?             0 |     0 |     0 |     0 "
                     "|     0 |     0|     0\r\n"),
            std::string::npos)
      << out;
  // Only MFIT, MAXIT and the flags may differ from the sample; names, initial estimates, weight
  // and NPTS must survive the switch to the forward problem.
  RunSettings want = SampleSettings();
  want.MFIT = 3;
  want.MAXIT = 0;
  want.params.INDEX.fill(0);
  EXPECT_EQ(Describe(settings), Describe(want));
}

// One call of CHANGEITEM on a fresh console with the sample settings.
struct ChangeCase {
  // Filled from __LINE__, so that a failure inside the shared loop points to the row of the table
  // it came from.
  int line;
  // The keyboard lines in the order they are read: the item number first, then the answers to the
  // prompts that follow it.
  std::vector<std::string> typed;
  int item;                                  // what CHANGEITEM returns
  std::string after_question;                // the bytes after kAsk
  // Null when the settings must come out unchanged.
  std::function<void(RunSettings&)> change;  // applied to the sample
};

// Runs each case on its own console and its own copy of the sample, so no case sees the changes of
// another. Files are not reset: the cases of one test share its scratch folder.
void RunChangeCases(const std::vector<ChangeCase>& cases) {
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.line);
    textio::ScriptedConsole screen(c.typed);
    RunSettings settings = SampleSettings();
    EXPECT_EQ(CHANGEITEM(screen.console, settings), c.item);
    EXPECT_EQ(screen.output(), kAsk + c.after_question);
    RunSettings want = SampleSettings();
    // Calling an empty std::function throws, hence the test for null.
    if (c.change) c.change(want);
    EXPECT_EQ(Describe(settings), Describe(want));
    // An unread line means the dialogue ended earlier than the case intends, which the output
    // alone might not explain.
    EXPECT_EQ(screen.terminal.remaining(), 0u);
  }
}

// Turns a prompt into a std::string, because operator+ does not join a std::string and a
// string_view.
std::string S(std::string_view text) { return std::string(text); }
std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

TEST_F(ListingTest, ChangesTextItems) {
  // The new data file must exist, because item 1 looks for it as soon as the name is entered.
  // NOSUCH.DAT, which is not created, turns into the marker without any listing.
  write_file("LOAM.DAT", "observed data\r\n");
  RunChangeCases({
      {__LINE__,
       {"1", "LOAM.DAT"},
       1,
       S(kNewValue),
       [](RunSettings& s) { s.INFILE = pad("LOAM.DAT", 12); }},
      {__LINE__,
       {"1", "NOSUCH.DAT"},
       1,
       S(kNewValue),
       [](RunSettings& s) { s.INFILE = pad("*MISSING*", 12); }},
      {__LINE__,
       {"2", "RESULT.DAT"},
       2,
       S(kNewValue),
       [](RunSettings& s) { s.OUTFILE = pad("RESULT.DAT", 12); }},
      {__LINE__,
       {"3", "RETENTION.PLOT"},
       3,
       S(kNewValue),  // first 12 kept
       [](RunSettings& s) { s.RETFILE = "RETENTION.PL"; }},
      {__LINE__,
       {"4", "K.PLT"},
       4,
       S(kNewValue),
       [](RunSettings& s) { s.CONFILE = pad("K.PLT", 12); }},
      {__LINE__, {"4", "   "}, 4, S(kNewValue), nullptr},  // blank: no change
      {__LINE__,
       {"5", "Loam, second try"},
       5,
       S(kNewTitle),
       [](RunSettings& s) { s.TITLE = pad("Loam, second try", 60); }},
      {__LINE__,
       {"5", std::string(59, '-') + "+overflow"},
       5,
       S(kNewTitle),
       [](RunSettings& s) { s.TITLE = std::string(59, '-') + "+"; }},
      {__LINE__, {"5", ""}, 5, S(kNewTitle), nullptr},
      // KOLA.CTL holds one text per line: a carriage return is refused.
      {__LINE__,
       {"5", "Loam\rclay", "Loam"},
       5,
       S(kNewTitle) + Blanks(7) + "Value must not hold a carriage return\r\n" +
           S(kNewTitle),
       [](RunSettings& s) { s.TITLE = pad("Loam", 60); }},
      {__LINE__,
       {"2", "A\rB", ""},
       2,
       S(kNewValue) + Blanks(7) + "Value must not hold a carriage return\r\n" +
           S(kNewValue),
       nullptr},
      // Past the twelve characters kept it does not matter.
      {__LINE__,
       {"2", "RESULT.DAT  \r"},
       2,
       S(kNewValue),
       [](RunSettings& s) { s.OUTFILE = pad("RESULT.DAT", 12); }},
  });
}

// A refused value brings its message and the same prompt again, until a value fits or an empty
// answer keeps the old one. The limits differ between similar items: KITER starts at 1 but MAXIT
// takes 0, and NPTS starts at 4, so 3 is refused.
TEST_F(ListingTest, ChangesIntegerItemsWithinTheirRanges) {
  // Shared by items 6 and 7, which both offer choices 1 to 6.
  const std::string kOneToSix =
      Blanks(7) + "Value must be an integer from 1 to 6\r\n";
  RunChangeCases({
      {__LINE__,
       {"6", "5"},
       6,
       S(kNewValue),
       [](RunSettings& s) { s.MTYPE = 5; }},
      // Only the first five of six digits are decoded: 12345, rejected.
      {__LINE__,
       {"6", "123456", ""},
       6,
       S(kNewValue) + kOneToSix + S(kNewValue),
       nullptr},
      {__LINE__,
       {"6", "0", "6"},
       6,
       S(kNewValue) + kOneToSix + S(kNewValue),
       [](RunSettings& s) { s.MTYPE = 6; }},
      // The message continues its line up to the prompt's 20 blanks.
      {__LINE__,
       {"6", "2.5", "2"},
       6,
       S(kNewValue) + S(kIntMsg) + " " + S(kNewValue),
       [](RunSettings& s) { s.MTYPE = 2; }},
      {__LINE__,
       {"7", "7", "4"},
       7,
       S(kNewValue) + kOneToSix + S(kNewValue),
       [](RunSettings& s) { s.METHOD = 4; }},
      {__LINE__,
       {"8", "4", "2"},
       8,
       S(kNewValue) + Blanks(9) + "Value must be an integer from 0 to 3\r\n" +
           S(kNewValue),
       [](RunSettings& s) { s.MFIT = 2; }},
      {__LINE__,
       {"9", "2", "0"},
       9,
       S(kNewValue) + Blanks(9) + "Value must be an integer of 0 or 1\r\n" +
           S(kNewValue),
       [](RunSettings& s) { s.POBS = 0; }},
      {__LINE__,
       {"10", "-1", ""},
       10,
       S(kNewValue) + Blanks(9) + "Value must be an integer of 0 or 1\r\n" +
           S(kNewValue),
       nullptr},
      // KITER 0 is refused here although the creation dialogue takes it.
      {__LINE__,
       {"11", "0", "7"},
       11,
       S(kNewValue) + Blanks(7) + "Value must be a positive integer\r\n" +
           S(kNewValue),
       [](RunSettings& s) { s.KITER = 7; }},
      {__LINE__,
       {"12", "0"},
       12,
       S(kNewValue),
       [](RunSettings& s) { s.MAXIT = 0; }},
      {__LINE__,
       {"12", "-5", ""},
       12,
       S(kNewValue) + Blanks(7) + "Value must be a positive integer\r\n" +
           S(kNewValue),
       nullptr},
      {__LINE__,
       {"17", "3", "4"},
       17,
       S(kNewValue) + Blanks(7) +
           "Value must be an integer greater than 3\r\n" + S(kNewValue),
       [](RunSettings& s) { s.NPTS = 4; }},
      {__LINE__,
       {"17", "5000"},
       17,
       S(kNewValue),
       [](RunSettings& s) { s.NPTS = 5000; }},
      {__LINE__, {"17", ""}, 17, S(kNewValue), nullptr},
  });
}

// 9999 is the largest number that fits four columns. Both 10000 and 99999 have five digits, so
// they are still decoded in full and reach the range check. A value that is too large gets a
// message naming the range, unlike the one for a value that is too small.
TEST_F(ListingTest, RefusesIterationCountsTheControlFileCannotHold) {
  // Line 6 of the control file gives KITER and MAXIT four columns each.
  RunChangeCases({
      {__LINE__,
       {"11", "10000", "9999"},
       11,
       S(kNewValue) + Blanks(7) +
           "Value must be an integer from 1 to 9999\r\n" + S(kNewValue),
       [](RunSettings& s) { s.KITER = 9999; }},
      {__LINE__,
       {"12", "99999", ""},
       12,
       S(kNewValue) + Blanks(7) +
           "Value must be an integer from 0 to 9999\r\n" + S(kNewValue),
       nullptr},
      {__LINE__,
       {"12", "9999"},
       12,
       S(kNewValue),
       [](RunSettings& s) { s.MAXIT = 9999; }},
  });
}

TEST_F(ListingTest, ChangesTheWeight) {
  // The weight prompt starts with a line break. After the message for a non-number, that break
  // merely ends the message line; after a refused number, whose message ends its own line, it
  // leaves an empty line.
  const std::string prompt = "\r\n" + S(kNewWeight);
  RunChangeCases({
      {__LINE__,
       {"16", "2"},
       16,
       prompt,  // no decimal point: 2.0
       [](RunSettings& s) { s.W1 = 2.0; }},
      {__LINE__, {"16", "0"}, 16, prompt, [](RunSettings& s) { s.W1 = 0.0; }},
      {__LINE__,
       {"16", "1,5"},
       16,
       prompt,  // the comma ends the field
       [](RunSettings& s) { s.W1 = 1.0; }},
      // A negative weight is never stored; the empty answer keeps W1.
      {__LINE__,
       {"16", "-1", ""},
       16,
       prompt + S(kNotNegative) + "\r\n" + prompt,
       nullptr},
      {__LINE__,
       {"16", "abc", "0.5"},
       16,
       prompt + S(kRealMsg) + prompt,
       [](RunSettings& s) { s.W1 = 0.5; }},
      {__LINE__, {"16", ""}, 16, prompt, nullptr},
  });
}

// The limits are those of a field ten characters wide with five decimals: 9999.99999 and
// -999.99999 both fill it exactly, while 10000.00000 would need eleven. A weight of 0.000001 would
// be written as zero, so anything but 0 must be at least .000005, half of the last decimal place.
TEST_F(ListingTest, RefusesWeightsTheControlFileCannotHold) {
  const std::string prompt = "\r\n" + S(kNewWeight);
  RunChangeCases({
      {__LINE__,
       {"16", "10000", ""},
       16,
       prompt + "        Input should be between -999.99999 and 9999.99999." +
           "\r\n" + prompt,
       nullptr},
      {__LINE__,
       {"16", "0.000001", "9999.99999"},
       16,
       prompt + "        Input should be 0 or at least .000005 in size." +
           "\r\n" + prompt,
       [](RunSettings& s) { s.W1 = 9999.99999; }},
  });
}

// A typed 0 acts like an empty answer. With N the refused number itself is returned, and it can be
// negative, as with -3, so a caller should test for 0 and not for a positive result. Small letters
// are taken as well as capitals.
TEST_F(ListingTest, ItemNumbersThatAreRefused) {
  const std::string cannot =
      lines({"      YOUR ENTRY CANNOT BE ACCEPTED.",
             "      WOULD YOU LIKE TO TRY AGAIN? (Y/N)"});
  RunChangeCases({
      {__LINE__, {"0"}, 0, "", nullptr},
      // Not an integer: the message, one empty line, the question again.
      {__LINE__, {"x", ""}, 0, S(kIntMsg) + kAsk, nullptr},
      {__LINE__, {"1.5", ""}, 0, S(kIntMsg) + kAsk, nullptr},
      // 18, then N: back to the caller, which lists the screen again.
      {__LINE__, {"18", "N"}, 18, cannot, nullptr},
      {__LINE__, {"-3", "no"}, -3, cannot, nullptr},
      // Y: the question again without a new listing.
      {__LINE__, {"18", "Y", ""}, 0, cannot + kAsk, nullptr},
      {__LINE__,
       {"99", "y", "12", "7"},
       12,
       cannot + kAsk + S(kNewValue),
       [](RunSettings& s) { s.MAXIT = 7; }},
  });
}

// Each table clears the screen, takes one change and returns its item number without showing the
// table again. The expected screens therefore hold the old values: 106.10 is shown although 250 is
// stored afterwards.
TEST_F(ListingTest, CoefficientItemsOpenTheirTables) {
  const std::string names_screen =
      std::string(kClear) +
      lines({
          "",
          "                            PARAMETER NAMES",
          "            1   |    2   |    3   |    4   |    5   |    6   |    7",
          "         WCR    | WCS    | ALPHA  | N      | M      | L      | "
          "CONDS",
          "",
          "      ENTER NUMBER OF PARAMETER NAME TO BE CHANGED (RETURN TO "
          "QUIT): ",
      });
  // Same rounding to two decimals as on the third screen, in wider columns.
  const std::string values_screen =
      std::string(kClear) +
      lines({
          "",
          "                       INITIAL ESTIMATES FOR PARAMETERS",
          "            1   |    2   |    3   |    4   |    5   |    6   |    7",
          "         WCR    | WCS    | ALPHA  | N      | M      | L      | "
          "CONDS",
          "            .07 |    .41 |    .08 |   1.89 |    .47 |    .50 | "
          "106.10",
          "",
          "               ENTER NUMBER OF PARAMETER TO BE CHANGED (RETURN TO "
          "QUIT): ",
      });
  const std::string flags_screen =
      std::string(kClear) +
      lines({
          "",
          "      PARAMETER IS CONSTANT (0) OR UNKNOWN TO BE FITTED TO DATA (1)",
          "            1   |    2   |    3   |    4   |    5   |    6   |    7",
          "         WCR    | WCS    | ALPHA  | N      | M      | L      | "
          "CONDS",
          "            1   |    1   |    1   |    1   |    0   |    0   |    0",
          "",
          "      ENTER NUMBER OF PARAMETER TO BE CHANGED (RETURN TO QUIT): ",
      });
  RunChangeCases({
      {__LINE__,
       {"13", "2", "THETA"},
       13,
       names_screen + "\r\n      ENTER NEW NAME: ",
       [](RunSettings& s) { s.params.name(2) = "THETA"; }},
      {__LINE__,
       {"14", "7", "250"},
       14,
       values_screen + "\r\n      ENTER NEW VALUE: ",
       [](RunSettings& s) { s.params.value(7) = 250.0; }},
      {__LINE__,
       {"15", "5", "1"},
       15,
       flags_screen + "\r\n      ENTER NEW VALUE: ",
       [](RunSettings& s) { s.params.flag(5) = 1; }},
  });
}

// The end of input must come out of CHANGEITEM as an exception from whichever prompt was waiting.
// Treating it as an empty answer would look like "keep the value", and asking again would never
// end.
TEST_F(ListingTest, EndOfKeyboardInputStopsEveryRead) {
  // Each script ends at a different read of the dialogue.
  struct Case {
    int line;
    std::vector<std::string> typed;
  };
  const Case kCases[] = {
      {__LINE__, {}},            // the item question
      {__LINE__, {"x"}},         // the item question after a message
      {__LINE__, {"5"}},         // the new title
      {__LINE__, {"6"}},         // a new integer value
      {__LINE__, {"11", "0"}},   // the value asked again
      {__LINE__, {"18"}},        // the Y/N answer
      {__LINE__, {"16"}},        // the weight
      {__LINE__, {"16", "-1"}},  // the weight asked again
      {__LINE__, {"13"}},        // inside a coefficient table
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    textio::ScriptedConsole screen(c.typed);
    RunSettings settings = SampleSettings();
    try {
      CHANGEITEM(screen.console, settings);
      // Reached only if nothing was thrown. It records a failure without leaving the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "CHANGEITEM went on after the input ended";
    } catch (const textio::FatalInput& e) {
      EXPECT_EQ(e.exit_code(), textio::FatalInput::kInputEnded);
    }
    // One read past the end, and not one more.
    EXPECT_EQ(screen.terminal.reads(), c.typed.size() + 1);
    // Values refused before the input ended, such as 0 for KITER or -1 for the weight, must not
    // have reached the settings.
    EXPECT_EQ(Describe(settings), Describe(SampleSettings()));
  }
}

}  // namespace
}  // namespace frontend
