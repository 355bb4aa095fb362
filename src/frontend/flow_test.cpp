// FRONTEND: the way from the first start through the menu's options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/control_file.h"
#include "frontend/dialogue_testing.h"
#include "frontend/frontend.h"
#include "textio/errors.h"
#include "textio/testing.h"

namespace frontend {
namespace {

using testing::kClear;
using testing::kCrLf;
using testing::menu_screen;
using testing::pad;
using testing::row;
using testing::stop_text;
using Script = std::vector<std::string>;

// Synthetic settings, every item within the limits of KOLA.CTL.
RunSettings synthetic_settings() {
  RunSettings s;
  // The names take 12 characters and the title 60, the widths of their lines in kSyntheticFile, so
  // the written file can be compared byte for byte.
  s.INFILE = pad("SOIL1.DAT", 12);
  s.OUTFILE = pad("SOIL1.OUT", 12);
  s.RETFILE = pad("RETPLT.OUT", 12);
  s.CONFILE = pad("CONPLT.OUT", 12);
  s.TITLE = pad("SYNTHETIC LOAM", 60);
  s.MTYPE = 3;
  s.METHOD = 2;
  // Any value but 3 keeps LIST3 from setting MAXIT and the flags to zero.
  s.MFIT = 0;
  s.POBS = 1;
  s.PALL = 1;
  s.KITER = 5;
  s.MAXIT = 100;
  // Each name fills five characters, because the file sets them side by side without a separator:
  // "ALPHA" and "N    " become "ALPHAN    ".
  const char* names[] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                         "M    ", "L    ", "CONDS"};
  const double values[] = {0.065, 0.41, 0.075, 1.89, 0.0, 0.5, 106.1};
  const int flags[] = {1, 1, 1, 1, 0, 0, 0};
  // The accessors of params count from 1, the arrays here from 0.
  for (int k = 1; k <= 7; ++k) {
    s.params.name(k) = names[k - 1];
    s.params.value(k) = values[k - 1];
    s.params.flag(k) = flags[k - 1];
  }
  s.W1 = 1.5;
  s.NPTS = 50;
  return s;
}

// What WRITECTL must produce from synthetic_settings(). Reals take ten columns with five decimals
// and no zero before the point, so 0.065 becomes "    .06500"; integers take five columns, so 100
// becomes "  100".
const std::string kSyntheticFile =
    "SOIL1.DAT   \r\n"
    "SOIL1.OUT   \r\n"
    "RETPLT.OUT  \r\n"
    "CONPLT.OUT  \r\n"
    "SYNTHETIC LOAM                                              \r\n"
    "    3    2    0    1    1    5  100\r\n"
    "WCR  WCS  ALPHAN    M    L    CONDS\r\n"
    "    .06500    .41000    .07500   1.89000    .00000    .50000 106.10000\r\n"
    "    1    1    1    1    0    0    0\r\n"
    "   1.50000   50\r\n";

// One FRONTEND call on a scripted keyboard.
struct Session {
  explicit Session(Script typed) : screen(std::move(typed)) {}
  // Returns the exit code of a quit option, or -1 when FRONTEND returned.
  int run(RunSettings& settings, int& IFIRST) {
    // Catches the quit options alone. FatalInput passes through to the test, which the
    // end-of-input case relies on.
    try {
      FRONTEND(devices, settings, IFIRST);
      // Cannot be mistaken for a quit, which ends with exit code 0.
      return -1;
    } catch (const textio::ProgramEnd& end) {
      return end.exit_code();
    }
  }
  const std::string& output() const { return screen.output(); }

  textio::ScriptedConsole screen;
  testing::RecordingInterpreter interpreter;
  // Declared last, because its initializer uses screen and interpreter, and members are built in
  // the order of their declaration.
  Devices devices{screen.console, interpreter};
};

// The search goes on one character after the start of each match, so overlapping matches count
// too: "aa" is found twice in "aaa".
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// The ten line ends that 10(/) in the message layouts gives.
std::string ten_line_ends() {
  std::string out;
  for (int i = 0; i < 10; ++i) out += kCrLf;
  return out;
}

// The whole message screen after a refused update. 14X skips fourteen columns, which puts both
// texts in column 15; the pause then has to close the line of the reason.
std::string not_updated(const std::string& why) {
  return std::string(kClear) + ten_line_ends() +
         row({{15, "CONTROL FILE KOLA.CTL NOT UPDATED:"}}) +
         std::string(kCrLf) + row({{15, why}}) +
         testing::hit_return_after_open_line();
}

TEST(Frontend, QuitWithoutUpdateLeavesNoFile) {
  testing::ScratchFolder folder;
  Session session({"4"});
  RunSettings settings = synthetic_settings();
  // With 1 the call goes straight to the menu: nothing is created, read or listed first.
  int IFIRST = 1;
  EXPECT_EQ(session.run(settings, IFIRST), 0);
  EXPECT_EQ(session.output(), menu_screen() + stop_text());
  EXPECT_FALSE(std::filesystem::exists("KOLA.CTL"));
}

TEST(Frontend, UpdateWritesTheControlFileAndEnds) {
  testing::ScratchFolder folder;
  // Different content in the way shows that the update replaces the file whole.
  testing::write_file("KOLA.CTL", "an older file\r\n");
  Session session({"3"});
  RunSettings settings = synthetic_settings();
  int IFIRST = 1;
  EXPECT_EQ(session.run(settings, IFIRST), 0);
  EXPECT_EQ(session.output(), menu_screen() + stop_text());
  EXPECT_EQ(testing::read_file("KOLA.CTL"), kSyntheticFile);
}

TEST(Frontend, UpdateThatCannotBeWrittenReturnsToTheMenu) {
  testing::ScratchFolder folder;
  const std::string old_file = "an older file\r\n";
  testing::write_file("KOLA.CTL", old_file);
  // Option 3, the return that ends the pause after the message, then option 4 from the menu shown
  // again.
  Session session({"3", "", "4"});
  RunSettings settings = synthetic_settings();
  // 20000.00000 needs eleven characters and the field has ten.
  settings.params.value(7) = 20000.0;  // asterisks in F10.5
  // Asks for the reason instead of spelling it out, so the test holds whatever its wording, as
  // long as WRITECTL gives the same one.
  const std::optional<std::string> why = control_file_refusal(settings);
  ASSERT_TRUE(why.has_value());
  int IFIRST = 1;
  EXPECT_EQ(session.run(settings, IFIRST), 0);
  EXPECT_EQ(session.output(),
            menu_screen() + not_updated(*why) + menu_screen() + stop_text());
  EXPECT_EQ(testing::read_file("KOLA.CTL"), old_file);
}

// The settings are valid here, so the refusal comes from the file system. Its wording is not
// compared; the test checks the text before it and the screens after it.
TEST(Frontend, UpdateOverAFolderSaysWhy) {
  testing::ScratchFolder folder;
  std::filesystem::create_directory("KOLA.CTL");
  Session session({"3", "", "4"});
  RunSettings settings = synthetic_settings();
  int IFIRST = 1;
  EXPECT_EQ(session.run(settings, IFIRST), 0);
  const std::string& out = session.output();
  EXPECT_EQ(out.find(menu_screen() + std::string(kClear) + ten_line_ends() +
                     row({{15, "CONTROL FILE KOLA.CTL NOT UPDATED:"}})),
            0u);
  EXPECT_NE(out.find(testing::hit_return_after_open_line() + menu_screen() +
                     stop_text()),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory("KOLA.CTL"));
}

TEST(Frontend, RunReplacesExistingOutputNamesAndReturns) {
  testing::ScratchFolder folder;
  testing::write_file("RESULT.DAT", "old report");
  // Each run takes two lines, the option and the return after the message. One message per run is
  // expected, because the two plot file names are still free.
  Session session({"2", "", "2", ""});
  RunSettings settings = synthetic_settings();
  settings.OUTFILE = pad("RESULT.DAT", 12);
  int IFIRST = 1;
  const std::string message =
      std::string(kClear) + ten_line_ends() + std::string(13, ' ') +
      "OUPUT FILE ALREADY EXISTS.  OUTFILE SET TO KOLA.OUT" +
      std::string(kCrLf) + testing::hit_return_after_open_line();

  // Option 2 returns to the caller, so no exit code is thrown.
  EXPECT_EQ(session.run(settings, IFIRST), -1);
  EXPECT_EQ(session.output(), menu_screen() + message);
  EXPECT_EQ(settings.OUTFILE, pad("KOLA.OUT", 12));
  EXPECT_EQ(settings.RETFILE, pad("RETPLT.OUT", 12));
  EXPECT_EQ(settings.CONFILE, pad("CONPLT.OUT", 12));

  // The run has written KOLA.OUT: the next run is told again.
  testing::write_file("KOLA.OUT", "report");
  // The second comparison covers just the second call. The settings now hold KOLA.OUT, which
  // exists as well, so the same message comes again and the name stays.
  session.screen.terminal.clear_output();
  EXPECT_EQ(session.run(settings, IFIRST), -1);
  EXPECT_EQ(session.output(), menu_screen() + message);
  EXPECT_FALSE(std::filesystem::exists("KOLA.CTL"));
}

TEST(Frontend, CommandScreenThenTheMenuAgain) {
  testing::ScratchFolder folder;
  Session session({"5", "ls -l", "", "n", "4"});
  RunSettings settings = synthetic_settings();
  int IFIRST = 1;
  EXPECT_EQ(session.run(settings, IFIRST), 0);
  EXPECT_EQ(session.interpreter.lines, Script{"ls -l"});
  const std::string& out = session.output();
  EXPECT_EQ(
      out.find(menu_screen() + std::string(kClear) + std::string(70, '*')), 0u);
  // The answer "n" leaves the command screen after one pass.
  EXPECT_EQ(count(out, "-----FILE NAMES-----"), 1);
  const std::string tail = menu_screen() + stop_text();
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(Frontend, EditListsTheSettingsInMemory) {
  testing::ScratchFolder folder;  // no KOLA.CTL: nothing is read
  // The three empty lines answer the item question of the three listing screens, and each moves on
  // to the next; after the last one the menu returns.
  Session session({"1", "", "", "", "4"});
  RunSettings settings = synthetic_settings();
  int IFIRST = 1;
  EXPECT_EQ(session.run(settings, IFIRST), 0);
  const std::string& out = session.output();
  EXPECT_EQ(count(out, "KOLA : LISTING OF CONTROL FILE"), 3);
  // Only the first listing screen shows the title, and no screen was listed twice.
  EXPECT_EQ(count(out, "SYNTHETIC LOAM"), 1);
  EXPECT_EQ(count(out, "LIST OF PROGRAM OPTIONS"), 2);
}

TEST(Frontend, FirstStartReadsTheFileAndLists) {
  testing::ScratchFolder folder;
  testing::write_file("KOLA.CTL", kSyntheticFile);
  // The data file has to exist: otherwise the first listing would replace INFILE by *MISSING*, and
  // the comparison with the file below would fail.
  testing::write_file("SOIL1.DAT", "data");
  Session session({"", "", "", "4"});
  RunSettings settings;
  int IFIRST = 0;
  EXPECT_EQ(session.run(settings, IFIRST), 0);
  // Set before the menu is shown, so a later call with the same variable skips the reading and
  // listing.
  EXPECT_EQ(IFIRST, 1);
  EXPECT_EQ(settings, READCTL("KOLA.CTL"));
  const std::string& out = session.output();
  EXPECT_EQ(count(out, "KOLA : LISTING OF CONTROL FILE"), 3);
  const std::string tail = menu_screen() + stop_text();
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// A short creation dialogue: no fitting, every answer valid.
const Script kCreationAnswers = {
    "SOIL1.DAT", "SOIL1.OUT", "RETPLT.OUT", "CONPLT.OUT", "FORWARD CASE",
    "5",         "1",         "3",          "0",          "0",
    "0",         "20",        "A",          "B",          "C",
    "D",         "E",         "F",          "G",          ".1",
    ".4",        ".02",       ".5",         "0",          ".5",
    "10",        "1",         "30"};

TEST(Frontend, FirstStartWithoutControlFileCreatesIt) {
  testing::ScratchFolder folder;
  Script typed = kCreationAnswers;
  // Three returns for the listing screens that follow the creation, then the quit option.
  typed.insert(typed.end(), {"", "", "", "4"});
  Session session(typed);
  RunSettings settings;
  int IFIRST = 0;
  EXPECT_EQ(session.run(settings, IFIRST), 0);
  EXPECT_EQ(session.screen.terminal.remaining(), 0u);
  ASSERT_TRUE(std::filesystem::exists("KOLA.CTL"));
  RunSettings from_file = READCTL("KOLA.CTL");
  EXPECT_EQ(from_file.INFILE, pad("SOIL1.DAT", 12));
  // The folder has no SOIL1.DAT, so the listing changed the name in memory after the file was
  // written. With that one difference removed, the rest must agree, including MAXIT and the flags,
  // which LIST3 sets to zero when nothing is fitted.
  from_file.INFILE = pad("*MISSING*", 12);  // listed as missing
  EXPECT_EQ(settings, from_file);
  EXPECT_EQ(settings.NPTS, 30);
  const std::string& out = session.output();
  EXPECT_EQ(out.find(std::string(kClear) + "********************  CREATE A "
                                           "CONTROL FILE: KOLA.CTL  "),
            0u);
  EXPECT_EQ(count(out, "CREATE A CONTROL FILE: KOLA.CTL"), 3);
  EXPECT_EQ(count(out, "KOLA : LISTING OF CONTROL FILE"), 3);
  EXPECT_EQ(count(out, "FORWARD CASE"), 1);
  const std::string tail = menu_screen() + stop_text();
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(Frontend, ControlFileThatCannotBeCreatedKeepsTheAnswers) {
  testing::ScratchFolder folder;
  // A dangling link: the name does not exist as a file, yet it is taken.
  ASSERT_EQ(::symlink("nowhere/KOLA.CTL", "KOLA.CTL"), 0);
  Script typed = kCreationAnswers;
  // One return more than after a successful creation: it ends the pause behind the message that
  // the file was not created.
  typed.insert(typed.end(), {"", "", "", "", "4"});
  Session session(typed);
  RunSettings settings;
  int IFIRST = 0;
  EXPECT_EQ(session.run(settings, IFIRST), 0);
  EXPECT_EQ(session.screen.terminal.remaining(), 0u);
  const std::string& out = session.output();
  EXPECT_EQ(count(out, "CONTROL FILE KOLA.CTL NOT CREATED:"), 1);
  EXPECT_EQ(count(out, "FORWARD CASE"), 1);  // listed from memory
  // The last creation answer survives, because READCTL is skipped when the write failed.
  EXPECT_EQ(settings.NPTS, 30);
}

TEST(Frontend, EndOfInputAtTheMenuEndsTheProgram) {
  testing::ScratchFolder folder;
  // No line at all, so the first read of the menu meets the end of the input.
  Session session({});
  RunSettings settings = synthetic_settings();
  int IFIRST = 1;
  try {
    session.run(settings, IFIRST);
    ADD_FAILURE() << "FRONTEND returned";
  } catch (const textio::FatalInput& e) {
    EXPECT_EQ(e.exit_code(), textio::FatalInput::kInputEnded);
  }
  EXPECT_FALSE(std::filesystem::exists("KOLA.CTL"));
}

}  // namespace
}  // namespace frontend
