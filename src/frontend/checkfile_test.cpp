/*
 * Checks the existence test and the name replacement against real files made in a scratch folder.
 * Both tests run through a table of cases, and each row carries its own source line so that a
 * failure points to the row. The second test compares the name left behind as well as the exact
 * screen output, line ends and blanks included.
 */
#include "frontend/checkfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "frontend/dialogue_testing.h"
#include "textio/testing.h"

namespace frontend {
namespace {

using testing::kClear;
using testing::kCrLf;
using testing::pad;

// What the "10(/)" at the start of each message layout puts out.
std::string ten_line_ends() {
  std::string out;
  for (int i = 0; i < 10; ++i) out += kCrLf;
  return out;
}

TEST(FileExists, NamesDevicesAndBlanks) {
  // Declared before any file is made, since the names below are relative to the working folder.
  testing::ScratchFolder folder;
  testing::write_file("DATA.TXT", "x");
  // A folder counts as an existing name too, as the SUB row expects.
  std::filesystem::create_directory("SUB");
  struct Case {
    int line;
    std::string_view name;
    bool want;
  };
  using std::string_view_literals::operator""sv;
  // The rows with a NUL need the sv suffix: without it the view would end at the first NUL and the
  // rest of the name would never reach the function. In the last row nothing stands before the
  // NUL, so the name counts as blank.
  const Case kCases[] = {
      {__LINE__, "DATA.TXT", true},
      {__LINE__, "DATA.TXT    ", true},   // trailing blanks do not count
      {__LINE__, " DATA.TXT", true},      // nor leading ones: a run opens
      {__LINE__, "\tDATA.TXT\t ", true},  // DATA.TXT for them, tabs too
      {__LINE__, "data.txt", false},      // case as the file system has it
      {__LINE__, "OTHER.TXT", false},
      {__LINE__, "", false},
      {__LINE__, "            ", false},
      {__LINE__, "SUB", true},
      {__LINE__, "PRN", true},
      {__LINE__, "prn         ", true},
      {__LINE__, "Con", true},
      {__LINE__, "NUL", true},
      {__LINE__, "aux", true},
      {__LINE__, "COM1", true},
      {__LINE__, "com9", true},
      {__LINE__, "LPT1", true},
      {__LINE__, "Lpt9", true},
      {__LINE__, "COM0", false},
      {__LINE__, "COM10", false},
      {__LINE__, "LPT", false},
      {__LINE__, "PRN.TXT", false},
      // A name is opened only up to a NUL: the test looks at that file.
      {__LINE__, "DATA.TXT\0junk"sv, true},
      {__LINE__, "DATA.TXT\0junk   "sv, true},
      {__LINE__, "prn\0"sv, true},
      {__LINE__, "\0DATA.TXT"sv, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(file_exists(c.name), c.want) << '"' << c.name << '"';
  }
}

TEST(Checkfile, ExistingFilesTakeTheFallbackName) {
  testing::ScratchFolder folder;
  testing::write_file("RESULT.DAT", "old report");
  // Makes the fallback output name itself taken, for the second row of the table.
  testing::write_file("KOLA.OUT", "old report");
  // A link that leads nowhere: writing through it would create a file
  // wherever it points.
  ASSERT_EQ(::symlink("../ELSEWHERE.OUT", "LINK.OUT"), 0);
  // Ends the expected screen of every row that shows a message.
  const std::string pause = testing::hit_return_after_open_line();
  struct Case {
    int line;
    const char* name;
    int kind;
    const char* want_name;
    std::string want_screen;
  };
  // The first column of a record is the control column and is not shown, so 14X gives 13 blanks,
  // 8X gives 7 and 15X gives 14. The second conductivity line has 24X plus a blank inside its
  // text: 24 - 1 + 1 = 24. That layout has no closing "/", so the pause follows its text without a
  // line end, unlike in the other two.
  const Case kCases[] = {
      {__LINE__, "RESULT.DAT", 2, "KOLA.OUT",
       std::string(kClear) + ten_line_ends() + std::string(13, ' ') +
           "OUPUT FILE ALREADY EXISTS.  OUTFILE SET TO KOLA.OUT" +
           std::string(kCrLf) + pause},
      // The fallback itself is not tested: the message comes again.
      {__LINE__, "KOLA.OUT", 2, "KOLA.OUT",
       std::string(kClear) + ten_line_ends() + std::string(13, ' ') +
           "OUPUT FILE ALREADY EXISTS.  OUTFILE SET TO KOLA.OUT" +
           std::string(kCrLf) + pause},
      {__LINE__, "RESULT.DAT", 3, "RETPLT.OUT",
       std::string(kClear) + ten_line_ends() + std::string(7, ' ') +
           "PLOT FILE FOR RETENTION ALREADY EXISTS. PLOT FILE SET TO "
           "RETPLT.OUT" +
           std::string(kCrLf) + pause},
      {__LINE__, "RESULT.DAT", 4, "CONPLT.OUT",
       std::string(kClear) + ten_line_ends() + std::string(14, ' ') +
           "PLOT FILE FOR CONDUCTIVITY/DIFFUSIVITY ALREADY EXISTS." +
           std::string(kCrLf) + std::string(24, ' ') +
           "PLOT FILE SET TO CONPLT.OUT" + pause},
      {__LINE__, "PRN", 2, "KOLA.OUT",
       std::string(kClear) + ten_line_ends() + std::string(13, ' ') +
           "OUPUT FILE ALREADY EXISTS.  OUTFILE SET TO KOLA.OUT" +
           std::string(kCrLf) + pause},
      {__LINE__, " \tRESULT.DAT", 2, "KOLA.OUT",
       std::string(kClear) + ten_line_ends() + std::string(13, ' ') +
           "OUPUT FILE ALREADY EXISTS.  OUTFILE SET TO KOLA.OUT" +
           std::string(kCrLf) + pause},
      {__LINE__, "LINK.OUT", 3, "RETPLT.OUT",
       std::string(kClear) + ten_line_ends() + std::string(7, ' ') +
           "PLOT FILE FOR RETENTION ALREADY EXISTS. PLOT FILE SET TO "
           "RETPLT.OUT" +
           std::string(kCrLf) + pause},
      // Names that do not exist stay; nothing is shown.
      {__LINE__, "NEW.OUT", 2, "NEW.OUT", ""},
      {__LINE__, "NEW.OUT", 3, "NEW.OUT", ""},
      {__LINE__, "NEW.OUT", 4, "NEW.OUT", ""},
      {__LINE__, "", 2, "", ""},
      // The data file: silently marked when missing, else left alone.
      {__LINE__, "RESULT.DAT", 1, "RESULT.DAT", ""},
      {__LINE__, "SOIL1.DAT", 1, "*MISSING*", ""},
      {__LINE__, "LINK.OUT", 1, "*MISSING*", ""},  // nothing to read there
      {__LINE__, "", 1, "*MISSING*", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Each row gets a fresh console, so its output holds that row alone. The one empty answer
    // serves the Return that the pause waits for.
    textio::ScriptedConsole screen({""});
    // The name goes in as a 12-character field, and both a kept name and a replaced one must come
    // out at that width.
    std::string name = pad(c.name, 12);
    CHECKFILE(screen.console, name, c.kind);
    EXPECT_EQ(name, pad(c.want_name, 12));
    // An empty expected screen also proves that the screen was not cleared.
    EXPECT_EQ(screen.output(), c.want_screen);
  }
}

}  // namespace
}  // namespace frontend
