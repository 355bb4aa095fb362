// Whole sessions of the kola executable through pipes: the typed lines are
// scripted on standard input and every byte of standard output is compared
// with screens built from the record layouts.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kola_process.h"
#include "sessions/fixture.h"
#include "sessions/screens.h"

namespace {

using kola_test::ProcessOptions;
using kola_test::ProcessResult;
using kola_test::run_kola;
using kola_test::ScratchFolder;
using kola_test::visible;
using namespace kola_test::screens;

// What the user types and what the screen must receive, in order.
class Transcript {
 public:
  void see(const std::string& bytes) { want_ += bytes; }
  // A typed line ends in a bare line feed, while the expected screens use kCrLf. The two texts are
  // kept apart because input comes through a pipe and typed text does not appear in the expected
  // output.
  void type(const std::string& line) { input_ += line + "\n"; }
  // A screen that ends in an open prompt, then the typed answer.
  void answer(const std::string& bytes, const std::string& line) {
    see(bytes);
    type(line);
  }
  const std::string& want() const { return want_; }
  const std::string& input() const { return input_; }

 private:
  std::string want_;
  std::string input_;
};

// The time limit turns a program that hangs into a failed test instead of a stalled one.
// KOLA_PRINTER is removed whatever the caller passes, and COMSPEC by default, so these settings of
// the machine running the tests do not reach the program.
ProcessResult run_session(const ScratchFolder& folder, const std::string& input,
                          std::vector<std::string> unset_env = {"COMSPEC"}) {
  ProcessOptions options;
  options.folder = folder.path();
  options.input = input;
  options.unset_env = std::move(unset_env);
  options.unset_env.push_back("KOLA_PRINTER");
  options.time_limit = std::chrono::milliseconds(5000);
  return run_kola(options);
}

// Runs the transcript and compares every byte; the session must end with
// the stop text and exit code 0.
void expect_transcript(const ScratchFolder& folder, const Transcript& t) {
  const ProcessResult result = run_session(folder, t.input());
  // A failed ASSERT leaves only this function, not the test that called it, so the caller's check
  // of KOLA.CTL still runs afterwards.
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited_with(0))
      << "exit " << result.exit_code << " signal " << result.signal
      << "\nstderr: " << result.err;
  EXPECT_EQ(visible(result.out), visible(t.want()));
  EXPECT_EQ(result.err, "");
}

// ---- The control file of the listing tests (synthetic settings) ----

using kola_test::fixture::control_file_line;
using kola_test::fixture::kTitle;
std::string fixture_control_file() {
  return kola_test::fixture::control_file();
}
void prepare_fixture(const ScratchFolder& folder) {
  kola_test::fixture::prepare(folder);
}

// What the listing screens show for the fixture's control file. Tests take a copy and change it
// alongside the typed answers. list1, list2 and list3 render what it holds at the moment of the
// call, so a change has to come after the accepted answer and before the next screen that shows
// it.
Listing fixture_listing() {
  Listing s;
  s.infile = "SOIL1.DAT";
  s.outfile = "SOIL1.OUT";
  s.retfile = "RETPLT.OUT";
  s.confile = "CONPLT.OUT";
  s.title = kTitle;
  s.mtype = 1;
  s.method = 4;
  s.mfit = 0;
  s.pobs = 1;
  s.pall = 1;
  s.kiter = 5;
  s.maxit = 50;
  s.names = {"WCR", "WCS", "ALPHA", "N", "M", "L", "CONDS"};
  // These are printed texts, not numbers: two decimals, in five places for the first six and eight
  // for the last. An estimate of 0.065 therefore still reads .07 here, although KOLA.CTL holds
  // .06500.
  s.shown_values = {"  .07", "  .41", "  .08",   " 1.89",
                    "  .47", "  .50", "  106.10"};
  s.flags = {1, 1, 1, 1, 0, 0, 0};
  s.shown_w1 = " 1.00";
  s.npts = 50;
  return s;
}

// ---- Creation dialogue ----

const std::string kCreateHeader =
    "********************  CREATE A CONTROL FILE: KOLA.CTL  "
    "********************";

std::string ask(int colon_column, const std::string& text,
                const char* mark = ":") {
  return row({{8, text}, {colon_column, mark}});
}
// The two-record flag question.
std::string ask_flag(const std::string& text) {
  // Two records make one question: the text on the first, the legend and the question mark on the
  // second, where the answer is typed. print_question has the same shape with a colon at the end.
  return row({{8, text}}) + kCrLf +
         row({{12, "(0=No fitting;1=Fitting)"}, {56, "?"}});
}
// Twelve choice rows stand for six numbers, because a model is named by a retention row and a
// conductivity row, and only the first of each pair carries the number to type. The prompt has to
// be the last row, as the answer follows it.
std::string model_question() {
  std::vector<std::string> screen = {
      row({{8, "TYPE OF RETENTION/CONDUCTIVITY MODEL:"}})};
  for (const char* choice :
       {"1. Retention: van Genuchten", "   Conductivity: Mualem",
        "2. Retention: van Genuchten", "   Conductivity: Burdine",
        "3. Retention: van Genuchten with m=1-1/n", "   Conductivity: Mualem",
        "4. Retention: van Genuchten with m=1-2/n", "   Conductivity: Burdine",
        "5. Retention: Brooks & Corey", "   Conductivity: Mualem",
        "6. Retention: Brooks & Corey", "   Conductivity: Burdine"}) {
    screen.push_back(row({{10, choice}}));
  }
  screen.push_back(ask(57, "INPUT YOUR CHOICE (1 - 6)"));
  return lines(screen);
}
std::string method_question() {
  std::vector<std::string> screen = {
      row({{8, "TYPE OF CONDUCTIVITY/DIFFUSIVITY INPUT DATA:           "}})};
  for (const char* choice :
       {"1. Conductivity vs. water content",
        "2. As 1 with internal log transformation of conductivity",
        "3. Conductivity vs. pressure head",
        "4. As 3 with internal log transformation of conductivity",
        "5. Diffusivity vs. water content",
        "6. As 5 with internal log transformation of diffusivity"}) {
    screen.push_back(row({{10, choice}}));
  }
  screen.push_back(ask(65, "INPUT YOUR CHOICE (1 - 6)"));
  return lines(screen);
}
std::string fitting_question() {
  std::vector<std::string> screen = {row({{8, "TYPE OF FITTING:"}})};
  for (const char* choice :
       {"0. Fit to retention and conductivity/diffusivity data",
        "1. Fit to retention data only",
        "2. Fit to conductivity/diffusivity data only",
        "3. No fitting (forward problem)"}) {
    screen.push_back(row({{10, choice}}));
  }
  screen.push_back(ask(65, "INPUT YOUR CHOICE (0 - 3)"));
  return lines(screen);
}
std::string print_question(const std::string& text) {
  return row({{8, text}}) + kCrLf + row({{12, "(0=Skip;1=Print)"}, {65, ":"}});
}

// A range message is itself the next prompt: it ends in a colon and a blank, and the question is
// not drawn again. In creation_dialogue the next answer therefore comes straight after it.
const std::string kIntRange16 = "        Input should be between  1 and   6: ";
const std::string kIntRange01 = "        Input should be between  0 and   1: ";
const std::string kIntRangePoints =
    "        Input should be between  3 and 1000: ";
const std::string kNotNegative =
    "        Input should be equal to or greater then     0: ";
const std::string kWaterContent =
    "        Input should be between  .00 and  1.00: ";
const std::string kPositiveReal =
    "        Input should be a positive real number: ";
// This message has no colon or blank at its end. In the creation dialogue the next value is typed
// directly behind it, while in the estimates table kTablePrompt follows it.
const std::string kNAbove1 =
    "        For the chosen model, n must be greater than 1.0";
// Mended: values KOLA.CTL cannot hold are refused where they are typed.
const std::string kIntTooLarge = "        Input should be at most 9999: ";
// The control file gives a coefficient ten places with five decimals. 9999.99999 just fills them,
// while 12345 would need eleven as 12345.00000.
const std::string kRealTooLarge =
    "        Input should be at most 9999.99999: ";

// The whole creation dialogue with each kind of rejected answer; `files`
// are the four names typed.
void creation_dialogue(Transcript& t, const std::array<std::string, 4>& files,
                       const std::string& title) {
  // The dialogue runs only when the folder has no KOLA.CTL. File names and title come from the
  // caller; the other answers settle on fixed values, among them MTYPE 3, METHOD 4 and MFIT 0,
  // which the caller's expected listing and file must match.
  t.see(kClear + kCreateHeader + kCrLf);
  t.answer(ask(57, "INPUT OBSERVED DATA FILE NAME"), files[0]);
  t.answer(ask(57, "GIVE OUTPUT FILE NAME"), files[1]);
  t.answer(ask(57, "INPUT PLOT FILE NAME FOR RETETION CURVE"), files[2]);
  t.answer(row({{8, "INPUT PLOT FILE NAME FOR CONDUCTIVITY/DIFFUSIVITY:"}}),
           files[3]);
  // The title is typed on the line below its prompt.
  t.answer(ask(57, "INPUT TITLE OF CASE ") + kCrLf, title);
  // The reply to a typed line is the first argument of the next call: 7 brings kIntRange16, x
  // typed there brings kNotInteger, and 3 is taken at last. Moving one of these calls would pair
  // answers with the wrong screen bytes.
  t.answer(model_question(), "7");
  t.answer(kIntRange16, "x");  // letters for an integer
  t.answer(kNotInteger, "3");

  t.see(kClear + kCreateHeader + kCrLf);
  t.answer(method_question(), "1.5");  // a decimal number for an integer
  t.answer(kNotInteger, "4");
  t.answer(fitting_question(), "");  // skipped: the read waits on
  // type is used without see because the empty line before it produces no output. Expecting the
  // question a second time would make the byte comparison fail.
  t.type("0");
  t.answer(print_question("INPUT CHOICE TO PRINT OBSERVED DATA BEFORE FITTING"),
           "2");
  t.answer(kIntRange01, "1");
  t.answer(print_question(
               "INPUT CHOICE TO PRINT ALL SOIL HYDRAULIC PROPERTIES AFTER "
               "FITTING"),
           "1");
  t.answer(
      row({{8, "INPUT CHOICE TO PRINT IMPROVED ESTIMATES FOR FITTING   "}}) +
          kCrLf +
          row({{10, "PARAMETERS DURING FIRST KITER ITERATIONS (KITER)"},
               {65, ":"}}),
      "-1");
  t.answer(kNotNegative, "99999999999");  // no 32-bit value: no message
  // 99999999999 is above 2147483647 and passes in silence, so this line too has no screen text of
  // its own. 10000 is a readable integer, one more than the largest value allowed, and gets the
  // message expected next.
  t.type("10000");
  t.answer(kIntTooLarge, "5");

  t.see(kClear + kCreateHeader + kCrLf);
  t.answer(ask(56, "INPUT MAXIMUM NUMBER OF ITERATIONS "), "50");
  t.answer(ask(56, "INPUT A VARIABLE NAME FOR RESIDUAL WATER CONTENT"), "WCR");
  t.answer(ask(56, "INPUT A VARIABLE NAME FOR SATURATED WATER CONTENT"), "WCS");
  t.answer(ask(56, "INPUT A VARIABLE NAME FOR PARAMETER Alpha"), "ALPHA");
  t.answer(ask(56, "INPUT A VARIABLE NAME FOR PARAMETER n"), "N");
  t.answer(ask(56, "INPUT A VARIABLE NAME FOR PARAMETER m"), "M");
  t.answer(ask(56, "INPUT A VARIABLE NAME FOR PARAMETER l"), "L");
  t.answer(row({{8, "INPUT A VARIABLE NAME FOR SATURATED HYDRAULIC"}}) + kCrLf +
               row({{10, "CONDUCTIVITY"}, {56, ":"}}),
           "CONDSX");  // keeps its first five
  // Two different refusals follow each other: 2 is a real number outside 0 to 1, abc is no number
  // at all. For the saturated content, 1.0001 lies just past the upper limit.
  t.answer(ask(56, "INPUT AN ESTIMATE FOR RESIDUAL WATER CONTENT"), "2");
  t.answer(kWaterContent, "abc");  // letters for a real
  t.answer(kNotReal, "0.07");
  t.answer(ask(56, "INPUT AN ESTIMATE FOR SATURATED WATER CONTENT"), "1.0001");
  t.answer(kWaterContent, "0.41");
  t.answer(ask(56, "INPUT AN ESTIMATE FOR PARAMETER Alpha"), "-1");
  t.answer(kPositiveReal, "0.08");
  // The limit itself is refused. Under the restriction m = 1 - 1/n of the chosen model, n = 1.0
  // would make m zero.
  t.answer(ask(56, "INPUT AN ESTIMATE FOR PARAMETER n"), "1.0");
  t.answer(kNAbove1, "1.89");  // typed right after "1.0"
  // The typed m is stored as it stands even with MTYPE 3: the file expected after this dialogue
  // holds .47000. It takes a run to replace it by 1 - 1/n, as the Hollern session shows.
  t.answer(ask(56, "INPUT AN ESTIMATE FOR PARAMETER m"), "0.47");
  t.answer(ask(56, "INPUT AN ESTIMATE FOR PARAMETER l"), "0.5");
  t.answer(row({{8, "INPUT AN ESTIMATE FOR SATURATED HYDRAULIC"}}) + kCrLf +
               row({{10, "CONDUCTIVITY"}, {56, ":"}}),
           "12345");
  t.answer(kRealTooLarge, "106.1");
  t.answer(ask_flag("FITTING RESIDUAL WATER CONTENT"), "2");
  t.answer(kIntRange01, "1");
  t.answer(ask_flag("FITTING SATURATED WATER CONTENT"), "1");
  t.answer(ask_flag("FITTING PARAMETER Alpha"), "1");
  t.answer(ask_flag("FITTING PARAMETER n"), "1");
  t.answer(ask_flag("FITTING PARAMETER m"), "0");
  t.answer(ask_flag("FITTING PARAMETER l"), "0");
  t.answer(ask_flag("FITTING FOR SATURATED HYDRAULIC CONDUCTIVITY"), "0");
  t.answer(ask(65, "INPUT WEIGHT OF K/D DATA WITH RESPECT TO H, (Default=1)"),
           "-1");
  t.answer(kPositiveReal, "1");
  t.answer(ask(65, "INPUT NUMBER OF PLOTTING POINTS FOR THE FITTING CURVES"),
           "2");
  // 2 and 1001 lie one step outside the limits 3 and 1000 on either side. The message repeats
  // unchanged until 50 is taken.
  t.answer(kIntRangePoints, "1001");
  t.answer(kIntRangePoints, "50");
}

TEST(Session, FirstStartCreatesTheControlFileListsItAndQuitsWithoutUpdate) {
  ScratchFolder folder;  // no KOLA.CTL, and no data file of that name
  const std::string typed_title =
      "SYNTHETIC ANSWERS OF A FIRST START, A TITLE OF MORE THAN FIFTY-FIVE";
  // The typed title has 67 characters and is kept up to the 55th, so it ends in THA. The control
  // file then pads it with blanks to 60.
  const std::string title = typed_title.substr(0, 55);
  Transcript t;
  creation_dialogue(t, {"SOIL1.DAT", "SOIL1.OUT", "RETPLT.OUT", "CONPLT.OUT"},
                    typed_title);
  Listing s = fixture_listing();
  // The marker replaces the name in memory and on the screen. KOLA.CTL still holds SOIL1.DAT at
  // the end, because option 4 does not write. In the next test option 3 does write, and there the
  // marker reaches the file.
  s.infile = "*MISSING*";  // no file of that name
  s.title = title;
  s.mtype = 3;
  t.answer(list1(s), "");
  t.answer(list2(s), "");
  t.answer(list3(s), "");
  t.answer(menu(), "4");
  t.see(stop());
  expect_transcript(folder, t);

  // Option 4 leaves the file as the dialogue wrote it.
  const std::string want_file =
      control_file_line("SOIL1.DAT   ") + control_file_line("SOIL1.OUT   ") +
      control_file_line("RETPLT.OUT  ") + control_file_line("CONPLT.OUT  ") +
      control_file_line(pad(title, 60)) +
      control_file_line("    3    4    0    1    1    5   50") +
      control_file_line("WCR  WCS  ALPHAN    M    L    CONDS") +
      control_file_line(
          "    .07000    .41000    .08000   1.89000    .47000    .50000 "
          "106.10000") +
      control_file_line("    1    1    1    1    0    0    0") +
      control_file_line("   1.00000   50");
  EXPECT_EQ(visible(folder.read("KOLA.CTL")), visible(want_file));
}

// ---- Listing screens and item changes ----

const std::string kCannotAccept = "      YOUR ENTRY CANNOT BE ACCEPTED." +
                                  kCrLf +
                                  "      WOULD YOU LIKE TO TRY AGAIN? (Y/N)";
// The item question again after a message left open by \ or a typed line.
const std::string kItemAgain = kCrLf + kCrLf + kItemQuestion;
// A range message of the item table on its own line, then the prompt.
std::string value_message(const std::string& text) {
  return row({{7, text}}) + kCrLf + kNewValue;
}
// The prompt brings its own leading line end. After kPositiveNumber a further kCrLf closes the
// message, so an empty line stands between the two; after kNotReal the prompt follows directly.
// The expected texts must keep this difference.
const std::string kW1Prompt = kCrLf + "      ENTER NEW VALUE: ";
const std::string kPositiveNumber =
    "        Input should be a positive number.";

TEST(Session, ListingScreensAndItemChangesWithTheirRejections) {
  ScratchFolder folder;
  prepare_fixture(folder);
  Listing s = fixture_listing();
  Transcript t;

  // First screen: items 1, 5 and 6, a letter and numbers out of range.
  t.answer(list1(s), "1");
  t.answer(kNewValue, "NOFILE.DAT");
  // NOFILE.DAT does not exist in the scratch folder, so the listing shows the marker instead of
  // the typed name. No message is expected; the first screen simply comes again.
  s.infile = "*MISSING*";
  t.answer(list1(s), "5");
  t.answer(kNewTitle, "CHANGED TITLE");
  s.title = "CHANGED TITLE";
  t.answer(list1(s), "6");
  t.answer(kNewValue, "123456");  // only 12345 is decoded
  // Return at the repeated prompt gives up the change. MTYPE stays 1, so s is left alone and the
  // first screen is expected as it was.
  t.answer(value_message("  Value must be an integer from 1 to 6"), "");
  t.answer(list1(s), "x");
  // Letters at the item question do not redraw the screen; the question just comes again below the
  // message. The number 18 is refused, while 17 is accepted as an item further down.
  t.answer(kNotInteger + kItemAgain, "18");
  t.answer(kCannotAccept, "Y");
  // After Y only the question returns, after N the whole listing screen does. This is why the same
  // 18 is typed twice.
  t.answer(kItemAgain, "18");
  t.answer(kCannotAccept, "N");
  t.answer(list1(s), "");

  // Second screen: items 8 and 11.
  t.answer(list2(s), "8");
  t.answer(kNewValue, "4");
  t.answer(value_message("    Value must be an integer from 0 to 3"), "3");
  s.mfit = 3;
  t.answer(list2(s), "11");
  t.answer(kNewValue, "0");  // 0 is refused here
  t.answer(value_message("  Value must be a positive integer"), "a");
  // After letters the prompt is expected directly behind kNotInteger with twenty blanks in front,
  // without the separate message row that value_message puts before it.
  t.answer(
      kNotInteger + std::string(20, ' ') + "ENTER NEW VALUE (RETURN TO QUIT): ",
      "7");
  s.kiter = 7;
  t.answer(list2(s), "11");
  t.answer(kNewValue, "");  // abandoned
  t.answer(list2(s), "");

  // Third screen: MFIT 3 clears MAXIT and the flags in the settings.
  s.maxit = 0;
  s.flags = {0, 0, 0, 0, 0, 0, 0};
  t.answer(list3(s), "8");
  t.answer(kNewValue, "0");
  // Setting MFIT back to 0 does not bring back what 3 cleared. MAXIT stays 0 until 20 is typed,
  // and the flags are still seven zeros in the file written at the end. Item 8 is reached here
  // from the third screen, though the second one asked for it before.
  s.mfit = 0;
  t.answer(list3(s), "12");
  t.answer(kNewValue, "-1");
  t.answer(value_message("  Value must be a positive integer"), "20");
  s.maxit = 20;
  t.answer(list3(s), "17");
  t.answer(kNewValue, "3");
  // The limit does not count: 3 is refused and 4 is taken, which the last field of the expected
  // file confirms.
  t.answer(value_message("  Value must be an integer greater than 3"), "4");
  s.npts = 4;
  t.answer(list3(s), "16");
  t.answer(kW1Prompt, "-1");
  t.answer(kPositiveNumber + kCrLf + kW1Prompt, "abc");
  t.answer(kNotReal + kW1Prompt, "2");  // no decimal point: 2.0
  s.shown_w1 = " 2.00";
  t.answer(list3(s), "16");
  t.answer(kW1Prompt, "-1");
  t.answer(kPositiveNumber + kCrLf + kW1Prompt, "");  // W1 stays 2.0
  t.answer(list3(s), "");
  t.answer(menu(), "3");
  t.see(stop());
  expect_transcript(folder, t);

  const std::string want_file =
      control_file_line("*MISSING*   ") + control_file_line("SOIL1.OUT   ") +
      control_file_line("RETPLT.OUT  ") + control_file_line("CONPLT.OUT  ") +
      control_file_line(pad("CHANGED TITLE", 60)) +
      control_file_line("    1    4    0    1    1    7   20") +
      control_file_line("WCR  WCS  ALPHAN    M    L    CONDS") +
      control_file_line(
          "    .07000    .41000    .08000   1.89000    .47000    .50000 "
          "106.10000") +
      control_file_line("    0    0    0    0    0    0    0") +
      control_file_line("   2.00000    4");
  // Option 3 has written the settings as changed here. The file shows the missing-file marker,
  // MTYPE still 1 after its abandoned change, KITER 7, MAXIT 20, and W1 as 2.00000 although it was
  // typed as a plain 2.
  EXPECT_EQ(visible(folder.read("KOLA.CTL")), visible(want_file));
}

// ---- Coefficient tables ----

const std::string kColumnQuestion =
    kCrLf + kCrLf + std::string(15, ' ') +
    "ENTER NUMBER OF PARAMETER TO BE CHANGED (RETURN TO QUIT): ";
const std::string kTablePrompt = kCrLf + "      ENTER NEW VALUE: ";

std::string names_screen(const std::array<std::string, 7>& names) {
  return kClear + kCrLf +
         lines({row({{30, "PARAMETER NAMES"}}), column_numbers(),
                names_row(names), "",
                "      ENTER NUMBER OF PARAMETER NAME TO BE CHANGED (RETURN "
                "TO QUIT): "});
}

// The estimates screen as the example shows it, before its question.
std::string estimates_screen_of_the_example() {
  // Because this screen is typed out instead of built with row and table_row, it checks the layout
  // of those helpers independently. For the same names and values estimates_screen has to give the
  // same bytes.
  return kClear +
         lines({"", "                       INITIAL ESTIMATES FOR PARAMETERS",
                "            1   |    2   |    3   |    4   |    5   |    6   "
                "|    7",
                "         WCR    | WCS    | ALPHA  | N      | M      | L      "
                "| CONDS",
                "            .07 |    .41 |    .08 |   1.89 |    .47 |    .50 "
                "| 106.10"}) +
         kColumnQuestion;
}

std::string estimates_screen(const std::array<std::string, 7>& names,
                             const std::array<std::string, 7>& values) {
  return kClear + kCrLf +
         lines({row({{25, "INITIAL ESTIMATES FOR PARAMETERS"}}),
                column_numbers(), names_row(names), table_row(11, values)}) +
         kColumnQuestion;
}

std::string flags_screen(const std::array<std::string, 7>& names,
                         const std::array<int, 7>& flags) {
  std::array<std::string, 7> cells;
  // Flags take three places in the table, where the estimates take six, so the numbers are
  // right-justified before the row is put together.
  for (int k = 0; k < 7; ++k) cells[k] = rj(std::to_string(flags[k]), 3);
  return kClear + kCrLf +
         lines({row({{8,
                      "PARAMETER IS CONSTANT (0) OR UNKNOWN TO BE FITTED TO "
                      "DATA (1)"}}),
                column_numbers(), names_row(names), table_row(12, cells), "",
                "      ENTER NUMBER OF PARAMETER TO BE CHANGED (RETURN TO "
                "QUIT): "});
}

TEST(Session, CoefficientTableDialogues) {
  ScratchFolder folder;
  prepare_fixture(folder);
  Listing s = fixture_listing();
  // The estimates table prints a value in six places, the listing in five, or eight for the last
  // one. An accepted estimate that changes the printed text must therefore be entered in both
  // shown and s.shown_values, or one of the two screens no longer matches.
  std::array<std::string, 7> shown = {"   .07", "   .41", "   .08", "  1.89",
                                      "   .47", "   .50", "106.10"};
  Transcript t;

  // Names: a column out of range draws the screen again at once.
  t.answer(list1(s), "13");
  t.answer(names_screen(s.names), "8");
  // see is used here because the program redraws at once without reading a line. An answer in this
  // place would be consumed by the names screen that follows.
  t.see(kCrLf + "      Value should be an integer 1 to 7:");
  // The clear-screen record continues that line, its blank included.
  t.answer(" " + names_screen(s.names), "1");
  t.answer(kCrLf + "      ENTER NEW NAME: ", "THETAR");  // first five kept
  s.names[0] = "THETA";
  t.answer(list1(s), "13");
  t.answer(names_screen(s.names), "");  // back without a change

  // Estimates: the screen of the example, a water content out of range, an
  // empty answer checks the stored value again.
  s.names[0] = "WCR";
  t.answer(list1(s), "");
  t.answer(list2(s), "13");
  // s already says WCR, but the program holds THETA until the next name is typed, so the names on
  // this screen are written out. This works only as long as list1 and list2 do not show parameter
  // names.
  t.answer(names_screen({"THETA", "WCS", "ALPHA", "N", "M", "L", "CONDS"}),
           "1");
  t.answer(kCrLf + "      ENTER NEW NAME: ", "WCR");
  t.answer(list2(s), "14");
  t.answer(estimates_screen_of_the_example(), "1");
  t.answer(kTablePrompt, "1.5");
  // Return does not leave this prompt after a refusal, unlike the one for W1. The value tested
  // again is still 1.5, so the same message returns, and the dialogue goes on until a value
  // passes.
  t.answer("        Input should be between 0 and 1.0." + kCrLf + kTablePrompt,
           "");
  t.answer("        Input should be between 0 and 1.0." + kCrLf + kTablePrompt,
           "abc");
  t.answer(kNotReal + kTablePrompt, "");  // the failed decode still counts
  t.answer(kNotReal + kTablePrompt, "0.065");
  // 0.065 prints as .07, the same text as the 0.07 before it, so these two lines change nothing.
  // That the new value was taken shows only in the file, as .06500.
  s.shown_values[0] = "  .07";
  shown[0] = "   .07";
  t.answer(list2(s), "14");
  t.answer(estimates_screen(s.names, shown), "4");  // n with MTYPE 1
  // n = 1 is refused under MTYPE 1 too, as it was under MTYPE 3 in the creation dialogue. The
  // accepted 1.2 then changes both printed forms.
  t.answer(kTablePrompt, "1");
  t.answer(kNAbove1 + kTablePrompt, "1.2");
  s.shown_values[3] = " 1.20";
  shown[3] = "  1.20";
  t.answer(list2(s), "14");
  t.answer(estimates_screen(s.names, shown), "6");
  t.answer(kTablePrompt, "-0.5");
  t.answer(kPositiveNumber + kCrLf + kTablePrompt, "0.25");
  s.shown_values[5] = "  .25";
  shown[5] = "   .25";
  t.answer(list2(s), "14");
  t.answer(estimates_screen(s.names, shown), "9");
  t.see(kCrLf + "      Value should be an integer 1 to 7");
  // Here the redrawn screen starts after a line end. After the names table it started behind a
  // blank on the message's own line, because that message ends in an open colon.
  t.answer(kCrLf + estimates_screen(s.names, shown), "");

  // Flags.
  t.answer(list2(s), "15");
  t.answer(flags_screen(s.names, s.flags), "-1");
  t.see(kCrLf + "      Value should be an integer 1 to 7");
  // Column 7 is the highest one taken, and it maps to s.flags[6]; -1 before it tests the lower
  // side of the range.
  t.answer(kCrLf + flags_screen(s.names, s.flags), "7");
  t.answer(kTablePrompt, "2");
  t.answer("          Value should be 0 or 1" + kCrLf + kTablePrompt, "x");
  t.answer(kNotInteger + kTablePrompt, "1");
  s.flags[6] = 1;
  t.answer(list2(s), "15");
  t.answer(flags_screen(s.names, s.flags), "3");
  t.answer(kTablePrompt, "");  // no change
  t.answer(list2(s), "");
  t.answer(list3(s), "");
  t.answer(menu(), "3");
  t.see(stop());
  expect_transcript(folder, t);

  const std::string want_file =
      control_file_line("SOIL1.DAT   ") + control_file_line("SOIL1.OUT   ") +
      control_file_line("RETPLT.OUT  ") + control_file_line("CONPLT.OUT  ") +
      control_file_line(pad(kTitle, 60)) +
      control_file_line("    1    4    0    1    1    5   50") +
      control_file_line("WCR  WCS  ALPHAN    M    L    CONDS") +
      control_file_line(
          "    .06500    .41000    .08000   1.20000    .47000    .25000 "
          "106.10000") +
      control_file_line("    1    1    1    1    0    0    1") +
      control_file_line("   1.00000   50");
  // One changed value from each part of the dialogue is visible here: .06500, 1.20000 and .25000
  // among the estimates and a 1 in the last flag. The names are as at the start, since THETA was
  // changed back.
  EXPECT_EQ(visible(folder.read("KOLA.CTL")), visible(want_file));
}

// ---- Menu ----

TEST(Session, MenuRejectionsThenOptionThreeRewritesTheSameFile) {
  ScratchFolder folder;
  prepare_fixture(folder);
  const Listing s = fixture_listing();
  Transcript t;
  t.answer(list1(s), "");
  t.answer(list2(s), "");
  t.answer(list3(s), "");
  // An empty line or a number that is no option brings just the short question again. Text that is
  // no integer brings a pause, and after it the whole menu is drawn anew.
  t.answer(menu(), "");
  t.answer(kMenuAgain, "7");
  t.answer(kMenuAgain, "12345");  // read as 12
  t.answer(kMenuAgain, "x");
  t.answer(kNotInteger + kHitReturnContinued, "");
  t.answer(menu(), "1.5");
  // Mended: a letter at the pause goes on like Enter.
  t.answer(kNotInteger + kHitReturnContinued, "a");
  t.answer(menu(), "0");
  // The first two characters are read, as 12345 taken for 12 shows, so a blank before the 3 does
  // no harm.
  t.answer(kMenuAgain, " 3");
  t.see(stop());
  expect_transcript(folder, t);
  // Nothing was changed, so the rewritten file must equal the one that was read, byte for byte. A
  // difference would mean that reading and writing do not match.
  EXPECT_EQ(visible(folder.read("KOLA.CTL")), visible(fixture_control_file()));
}

TEST(Session, OptionOneListsTheSettingsInMemoryAndOptionFourKeepsTheFile) {
  ScratchFolder folder;
  prepare_fixture(folder);
  Listing s = fixture_listing();
  Transcript t;
  t.answer(list1(s), "");
  t.answer(list2(s), "9");
  t.answer(kNewValue, "0");
  s.pobs = 0;
  t.answer(list2(s), "");
  t.answer(list3(s), "");
  t.answer(menu(), "1");
  t.answer(list1(s), "");
  t.answer(list2(s), "");
  t.answer(list3(s), "");
  t.answer(menu(), "4");
  t.see(stop());
  expect_transcript(folder, t);
  // The zero for POBS existed in memory alone: option 1 listed it, but it did not read the file
  // again or write it. After option 4 the file therefore still has its 1.
  EXPECT_EQ(visible(folder.read("KOLA.CTL")), visible(fixture_control_file()));
}

// ---- Command screen ----

std::string dos_screen(const Listing& s) {
  // The data, output and plot file names come from the current settings, padded to twelve places,
  // while KOLA.CTL is fixed text. The closing kCrLf puts the typed command on the line below the
  // prompt, so command output starts right after this text.
  return kClear +
         lines({
             std::string(70, '*'),
             "*" + std::string(68, ' ') + "*",
             row({{2, "*"}, {32, "DOS COMMANDS"}, {71, "*"}}),
             "*" + std::string(68, ' ') + "*",
             std::string(70, '*'),
             "",
             "     -----FILE NAMES-----",
             row({{8, "OBSERVED DATA"}, {46, ": " + pad(s.infile, 12)}}),
             row({{8, "OUTPUT"}, {46, ": " + pad(s.outfile, 12)}}),
             row({{8, "CONTROL FILE"}, {46, ": KOLA.CTL"}}),
             row({{8, "PLOT FILE FOR RETENTION CURVE"},
                  {46, ": " + pad(s.retfile, 12)}}),
             row({{8, "PLOT FILE FOR CONDUCTIVITY/DIFFUSIVITY: " +
                          pad(s.confile, 12)}}),
             "",
             "",
             "      WRITE THE ABOVE OR ANY OTHER FILE TO THE SCREEN BY TYPING "
             "THE COMMAND",
             "",
             "                \"VIEW filename\"",
             "",
             "      TYPE ANY DOS COMMAND (EXCEPT FOR PRINT)",
             "",
             "      TO PRINT THE OUTPUT FILE, HIT RETURN TWICE, TYPE \"N\", "
             "AND SELECT OPTION 2",
             "",
         }) +
         kCrLf + "      ENTER A COMMAND:  " + kCrLf;
}
const std::string kMoreCommands =
    "      DO YOU WISH TO VIEW MORE FILES OR PERFORM OTHER DOS COMMANDS? "
    "(Y/N): ";

TEST(Session, CommandScreenRunsOnlyRealCommandsThroughTheShell) {
  ScratchFolder folder;
  prepare_fixture(folder);
  const Listing s = fixture_listing();
  Transcript t;
  t.answer(list1(s), "");
  t.answer(list2(s), "");
  t.answer(list3(s), "");
  t.answer(menu(), "5");
  t.answer(dos_screen(s), "");  // nothing runs
  // The pause comes even when no command has run, so an empty line is needed here before the
  // question about more commands.
  t.answer(kHitReturnOpen, "");
  t.answer(kMoreCommands, "y");
  t.answer(dos_screen(s), "x");  // one letter: nothing runs
  t.answer(kHitReturnOpen, "");
  t.answer(kMoreCommands, "Y");
  // Trailing blanks are removed; the shell's own output reaches the screen.
  t.answer(dos_screen(s), "echo hi > ECHOED.TXT; echo hi   ");
  // One line checks two things: the redirected echo leaves ECHOED.TXT for the test's end, and the
  // second writes to the screen. Its output ends in a bare line feed because the shell writes it,
  // not the program.
  t.see("hi\n");
  t.answer(kHitReturnOpen, "");
  t.answer(kMoreCommands, "y");
  // Mended: a line too long for the interpreter is not run at all.
  t.answer(dos_screen(s), "echo " + std::string(124, 'x') + " > LONG.TXT");
  t.see("COMMAND LINE LONGER THAN 128 CHARACTERS, NOT RUN");
  t.answer(kHitReturnOpen, "");
  // An empty answer counts as no and leads back to the menu.
  t.answer(kMoreCommands, "");
  t.answer(menu(), "4");
  t.see(stop());
  expect_transcript(folder, t);
  EXPECT_EQ(folder.read("ECHOED.TXT"), "hi\n");
  EXPECT_FALSE(folder.exists("LONG.TXT"));
}

// ---- Option 3 refused ----

// The ten empty records that open the centred message screens.
std::string ten_line_ends() {
  std::string out;
  for (int i = 0; i < 10; ++i) out += kCrLf;
  return out;
}

// Mended: a setting the control file cannot hold is not written as
// asterisks; the user is told, the file stays, the menu returns.
TEST(Session, OptionThreeWithAValueTheFileCannotHoldKeepsTheFile) {
  ScratchFolder folder;
  prepare_fixture(folder);
  std::string file = fixture_control_file();
  const std::string last = "   1.00000   50\r\n";
  // The replacement has the same length, so the layout of the record stays intact. 99999.0000 can
  // be read from ten places because it has four decimals; written with five it would need eleven.
  file.replace(file.size() - last.size(), last.size(), "99999.0000   50\r\n");
  folder.write("KOLA.CTL", file);
  // Three empty lines pass the listing screens, 3 asks for the update, the next empty line answers
  // the pause after the refusal, and 4 quits. Without that empty line the 4 would be spent on the
  // pause.
  const ProcessResult result = run_session(folder, "\n\n\n3\n\n4\n");
  ASSERT_TRUE(result.started);
  EXPECT_TRUE(result.exited_with(0)) << result.err;
  Listing s = fixture_listing();
  // The listing has five places for W1, and 99999.00 needs eight, so the screen shows asterisks
  // even though the value was read correctly.
  s.shown_w1 = "*****";
  const std::string told = list1(s) + list2(s) + list3(s) + menu() + kClear +
                           ten_line_ends() + std::string(13, ' ') +
                           "CONTROL FILE KOLA.CTL NOT UPDATED:" + kCrLf +
                           std::string(13, ' ');
  ASSERT_EQ(visible(result.out.substr(0, told.size())), visible(told));
  // The reason (in the program's words) on that line, then the pause, the
  // menu again and the end.
  const std::string after = kHitReturnOpen + menu() + stop();
  // This must hold before the cuts below. The sizes are unsigned, so with a shorter output the
  // subtractions would wrap around, and substr could throw instead of giving a readable failure.
  ASSERT_GE(result.out.size(), told.size() + after.size());
  EXPECT_EQ(visible(result.out.substr(result.out.size() - after.size())),
            visible(after));
  // The reason is what remains between the known beginning and the known end. Its wording is left
  // open; it just has to exist and contain no line feed, so that it stays on the line of the
  // message.
  const std::string reason = result.out.substr(
      told.size(), result.out.size() - told.size() - after.size());
  EXPECT_NE(reason, "");
  EXPECT_EQ(reason.find('\n'), std::string::npos) << visible(reason);
  EXPECT_EQ(folder.read("KOLA.CTL"), file);
}

// ---- A whole session on real data ----

// Finds each piece in order; reports the first one missing.
void expect_in_order(const std::string& text,
                     const std::vector<std::string>& pieces) {
  // The search goes on behind the piece just found, so a piece listed several times, such as
  // menu(), needs as many occurrences. Other text may stand between the pieces.
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing after byte " << at << ":\n"
                                        << visible(piece);
    at = found + piece.size();
  }
}

std::string destination_question() {
  const std::string indent(13, ' ');
  return kClear + ten_line_ends() +
         lines({indent + "SEND OUTPUT TO PRINTER AND/OR OUTPUT FILE",
                indent + "P - To printer only",
                indent + "B - To both printer and output file",
                indent + "F - To output file only (or just hit Enter)", "",
                indent + "SELECT:"});
}

// The report checks every run's file must pass.
void expect_report(const std::string& report, const std::string& title,
                   const std::string& alpha_line) {
  SCOPED_TRACE(visible(report.substr(0, 400)));
  // The box is 67 characters wide: two asterisks and 65 places between them. The title row fills
  // these with 5 blanks and 60 for the padded title, the heading with 5 + 37 + 23.
  const std::string box_side = "     *" + std::string(65, ' ') + "*" + kCrLf;
  expect_in_order(report,
                  {"     " + std::string(67, '*') + kCrLf + box_side +
                       "     *     ANALYSIS OF SOIL HYDRAULIC PROPERTIES" +
                       std::string(23, ' ') + "*" + kCrLf + box_side +
                       "     *     " + pad(title, 60) + "*" + kCrLf + box_side +
                       "     *     MUALEM-BASED RESTRICTION, M=1-1/N" +
                       std::string(27, ' ') + "*" + kCrLf,
                   "SIMULTANEOUS FIT OF RETENTION AND CONDUCTIVITY DATA",
                   "FIT ON LOG-TRANSFORMED K/D DATA", "MTYPE= 3     METHOD= 4",
                   "INITIAL VALUES OF THE COEFFICIENTS", alpha_line,
                   "OBSERVED AND FITTED DATA", "SOIL HYDRAULIC PROPERTIES",
                   kCrLf + kCrLf + "     END OF PROBLEM" + kCrLf + "     " +
                       std::string(14, '=') + kCrLf});
  // The last record is a blank and a form feed.
  const std::string last = std::string(kCrLf) + " \f" + kCrLf;
  // The check keeps the subtraction below from wrapping around when the report is empty or cut
  // short.
  ASSERT_GE(report.size(), last.size());
  EXPECT_EQ(visible(report.substr(report.size() - last.size())), visible(last));
  // Calculations that break down would print one of these words where a number belongs. The search
  // is case-sensitive, so both spellings of NaN are needed.
  EXPECT_EQ(report.find("NaN"), std::string::npos);
  EXPECT_EQ(report.find("nan"), std::string::npos);
  EXPECT_EQ(report.find("inf"), std::string::npos);
}

TEST(Session, WholeSessionOnTheHollernClay) {
  ScratchFolder folder;
  // The real data set, copied unchanged.
  const std::filesystem::path source =
      std::filesystem::path(KOLA_SOURCE_DIR) /
      "examples/soils/hollern/HOLLERN.DAT";
  // Without the data file the test counts as skipped, not failed, since nothing about the program
  // could be concluded.
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no " << source;
  std::filesystem::copy_file(source, folder.path() / "HOLLERN.DAT");
  const std::string title = "HOLLERN CLAY: RETENTION AND LOG-CONDUCTIVITY";

  // The script is a flat list, so one answer too many or too few shifts all that follow. In the
  // second run the three empty lines after 2 are for the pauses about the three files left by the
  // first run; only then does F answer the destination question.
  std::string input;
  for (const char* answer :
       {// creation dialogue
        "HOLLERN.DAT", "HOLLERN.OUT", "RETPLT.OUT", "CONPLT.OUT", title.c_str(),
        "3", "4", "0", "1", "1", "5", "50", "WCR", "WCS", "ALPHA", "N", "M",
        "L", "KS", "0", "0.55", "0.05", "1.08", "0", "0.5", "1500", "0", "1",
        "1", "1", "0", "0", "1", "1", "20",
        // listing screens, then a run to the output file
        "", "", "", "2", "F",
        // Alpha changed from the first screen, a second run
        "1", "14", "3", "0.02", "", "", "", "2", "", "", "", "F",
        // save and quit
        "3"}) {
    input += std::string(answer) + "\n";
  }
  const ProcessResult result = run_session(folder, input);
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited_with(0)) << result.err;
  EXPECT_EQ(result.err, "");

  const std::string indent(13, ' ');
  // The second run: each existing file is replaced by its fallback, with
  // its message and pause.
  expect_in_order(
      result.out,
      {menu(), destination_question(), menu(), kItemQuestion, kColumnQuestion,
       kTablePrompt, menu(),
       kClear + ten_line_ends() + indent +
           "OUPUT FILE ALREADY EXISTS.  OUTFILE SET TO KOLA.OUT" + kCrLf +
           kHitReturnOpen,
       kClear + ten_line_ends() + std::string(7, ' ') +
           "PLOT FILE FOR RETENTION ALREADY EXISTS. PLOT FILE SET TO "
           "RETPLT.OUT" +
           kCrLf + kHitReturnOpen,
       kClear + ten_line_ends() + std::string(14, ' ') +
           "PLOT FILE FOR CONDUCTIVITY/DIFFUSIVITY ALREADY EXISTS." + kCrLf +
           std::string(23, ' ') + " PLOT FILE SET TO CONPLT.OUT" +
           kHitReturnOpen,
       destination_question(), menu() + stop()});
  // expect_in_order would accept further output behind its last piece. Here the distance from the
  // last occurrence to the end must equal the length of the piece itself, so nothing follows the
  // stop text.
  EXPECT_EQ(result.out.size() - result.out.rfind(menu() + stop()),
            (menu() + stop()).size());

  // (4X,I3,5X,A6,4X,F12.4,7X,I3): coefficient 3 of the initial values.
  auto alpha = [](const std::string& value) {
    // The first six blanks are 4X and the two unused places of I3. The next six are 5X and one
    // blank from A6, because ALPHA has only five letters.
    return "      3      ALPHA" + std::string(4, ' ') + rj(value, 12) +
           std::string(7, ' ') + "  1";
  };
  // The first report must still show .0500, which proves that the second run wrote to KOLA.OUT and
  // did not replace it. The second starts from the typed .0200, not from a result of the first
  // fit.
  expect_report(folder.read("HOLLERN.OUT"), title, alpha(".0500"));
  expect_report(folder.read("KOLA.OUT"), title, alpha(".0200"));
  EXPECT_NE(folder.read("RETPLT.OUT"), "");
  EXPECT_NE(folder.read("CONPLT.OUT"), "");

  // The changed estimate, the fallback names and what the runs changed:
  // m from the restriction m = 1 - 1/n.
  const std::string want_file =
      control_file_line("HOLLERN.DAT ") + control_file_line("KOLA.OUT    ") +
      control_file_line("RETPLT.OUT  ") + control_file_line("CONPLT.OUT  ") +
      control_file_line(pad(title, 60)) +
      control_file_line("    3    4    0    1    1    5   50") +
      control_file_line("WCR  WCS  ALPHAN    M    L    KS   ") +
      control_file_line(
          "    .00000    .55000    .02000   1.08000    .07407    .50000"
          "1500.00000") +
      control_file_line("    0    1    1    1    0    0    1") +
      control_file_line("   1.00000   20");
  // The estimates stay as typed, .55, .02 and 1.08, so fitted results do not go into the control
  // file. Only m is calculated: 1 - 1/1.08 = .07407, where 0 was typed.
  EXPECT_EQ(visible(folder.read("KOLA.CTL")), visible(want_file));
}

// ---- End of keyboard input ----

// Mended: a script that runs out of answers ends the program with a message
// on standard error and exit code 1; the screen stays as it was.
TEST(Session, EndOfKeyboardInputInEveryKindOfDialogue) {
  const Listing s = fixture_listing();
  // The screen before any answer has been read. The creation cases below continue from it, each
  // with the questions that its typed lines reach.
  const std::string create_start =
      kClear + kCreateHeader + kCrLf + ask(57, "INPUT OBSERVED DATA FILE NAME");
  const std::string lists = list1(s) + list2(s) + list3(s);
  struct Case {
    int line;
    bool with_control_file;
    std::string input;
    std::string screen;
  };
  // Each input ends exactly where the program would read its next line, and screen is all the
  // output up to that open prompt. The line number names the case when a check fails.
  const Case kCases[] = {
      {__LINE__, false, "", create_start},
      {__LINE__, false, "A\nB\nC\nD\nTITLE\n",
       create_start + ask(57, "GIVE OUTPUT FILE NAME") +
           ask(57, "INPUT PLOT FILE NAME FOR RETETION CURVE") +
           row({{8, "INPUT PLOT FILE NAME FOR CONDUCTIVITY/DIFFUSIVITY:"}}) +
           ask(57, "INPUT TITLE OF CASE ") + kCrLf + model_question()},
      {__LINE__, false, "A\nB\nC\nD\nTITLE\n7\n",
       create_start + ask(57, "GIVE OUTPUT FILE NAME") +
           ask(57, "INPUT PLOT FILE NAME FOR RETETION CURVE") +
           row({{8, "INPUT PLOT FILE NAME FOR CONDUCTIVITY/DIFFUSIVITY:"}}) +
           ask(57, "INPUT TITLE OF CASE ") + kCrLf + model_question() +
           kIntRange16},
      {__LINE__, true, "", list1(s)},
      {__LINE__, true, "\n\n\n", lists + menu()},
      {__LINE__, true, "6\n", list1(s) + kNewValue},  // not taken as success
      {__LINE__, true, "18\n", list1(s) + kCannotAccept},
      {__LINE__, true, "16\n", list1(s) + kW1Prompt},
      {__LINE__, true, "14\n", list1(s) + estimates_screen_of_the_example()},
      {__LINE__, true, "14\n1\n",
       list1(s) + estimates_screen_of_the_example() + kTablePrompt},
      {__LINE__, true, "13\n", list1(s) + names_screen(s.names)},
      {__LINE__, true, "15\n", list1(s) + flags_screen(s.names, s.flags)},
      {__LINE__, true, "\n\n\nx\n",
       lists + menu() + kNotInteger + kHitReturnContinued},
      {__LINE__, true, "\n\n\n5\n",
       lists + menu() + dos_screen(fixture_listing())},
      {__LINE__, true, "\n\n\n5\n\n\n",
       lists + menu() + dos_screen(fixture_listing()) + kHitReturnOpen +
           kMoreCommands},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    if (c.with_control_file) prepare_fixture(folder);
    const ProcessResult result = run_session(folder, c.input);
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.exited_with(1))
        << "exit " << result.exit_code << " signal " << result.signal;
    EXPECT_NE(result.err, "");
    // At most the line end follows the last prompt.
    std::string out = result.out;
    // Two bytes come off only when the output is longer than expected by at least that much. The
    // command screen itself ends in kCrLf, so without the length test a correct output there would
    // lose its own last line end.
    if (out.size() >= c.screen.size() + 2 &&
        out.compare(out.size() - 2, 2, kCrLf) == 0) {
      out.resize(out.size() - 2);
    }
    EXPECT_EQ(visible(out), visible(c.screen));
    if (c.with_control_file) {
      // An input that ends early must not save anything, not even after a completed change, so the
      // file is compared with the fixture unaltered.
      EXPECT_EQ(folder.read("KOLA.CTL"), fixture_control_file());
    } else {
      // A creation dialogue that was broken off leaves no control file, so the next start would
      // begin the dialogue again instead of reading half a file.
      EXPECT_FALSE(folder.exists("KOLA.CTL"));
    }
  }
}

// The harness itself: a child that never ends is killed at its limit, with
// what it wrote so far.
TEST(Harness, KillsAChildThatOutlivesItsTimeLimit) {
  ScratchFolder folder;
  ProcessOptions options;
  options.folder = folder.path();
  // exec puts sleep in the place of the shell, so the process that is killed is the sleeper. A
  // separate child could survive the kill and keep the output pipe open.
  options.args = {"-c", "echo started; exec sleep 30"};
  // 300 ms lies far below the 30 seconds of sleep, so the child cannot end by itself first, yet
  // leaves time for the echo.
  options.time_limit = std::chrono::milliseconds(300);
  const ProcessResult result = kola_test::run_process("/bin/sh", options);
  ASSERT_TRUE(result.started);
  EXPECT_TRUE(result.timed_out);
  // The signal shows that the child was killed and did not exit. The text written before must
  // still be there, since a failure report for a hanging program depends on it.
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_EQ(result.out, "started\n");
}

}  // namespace
