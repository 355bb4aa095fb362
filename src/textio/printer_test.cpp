/*
 * Tests the splitting of command lines, the printer with the file PRN and with real child
 * processes, and the reading of the two environment variables. The printer tests compare the exact
 * bytes that reach the file, the command's output and the scripted screen, mostly after close(),
 * when the command has ended. Table rows carry their own __LINE__, which SCOPED_TRACE adds to a
 * failure so that the row can be found. The command tests need sh, cat, sleep and true on the
 * PATH.
 */
#include "textio/printer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "textio/testing.h"

namespace textio {
namespace {

using ::testing::HasSubstr;
using Words = std::vector<std::string>;

TEST(SplitCommandWords, SplitsAsAShellWould) {
  struct Case {
    int line;
    const char* command;
    Words want;
  };
  // Pieces without a blank between them form one word: 'it', then \', then 's' give it's.
  // Characters special to a shell, such as $, * and |, come through as they are.
  const Case kCases[] = {
      {__LINE__, "lp -d office", {"lp", "-d", "office"}},
      {__LINE__, "  lp\t-d   office  ", {"lp", "-d", "office"}},
      {__LINE__, "sh -c 'cat > out'", {"sh", "-c", "cat > out"}},
      {__LINE__, R"(a\ b c\\d)", {"a b", R"(c\d)"}},
      {__LINE__, R"("x \"y\" \$z \a")", {R"(x "y" $z \a)"}},
      {__LINE__, R"('it'\''s' a"b"'c')", {"it's", "abc"}},
      {__LINE__, R"('\' "")", {R"(\)", ""}},  // no escapes inside '...'
      {__LINE__, "$HOME *.txt ~ a;b|c", {"$HOME", "*.txt", "~", "a;b|c"}},
      {__LINE__, "a\\\nb", {"ab"}},  // a quoted line end joins
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(split_command_words(c.command), c.want);
  }
}

TEST(SplitCommandWords, RefusesUnmatchedQuotesAndEmptyLines) {
  struct Case {
    int line;
    const char* command;
    const char* want;
  };
  // In the second row the backslash quotes the last quote mark, so the opening one has no partner.
  const Case kCases[] = {
      {__LINE__, "lp 'office", "unmatched single quote"},
      {__LINE__, R"(lp "office\")", "unmatched double quote"},
      {__LINE__, " \t ", "no command"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    std::string error;
    EXPECT_EQ(split_command_words(c.command, &error), std::nullopt);
    EXPECT_EQ(error, c.want);
  }
}

// GoogleTest builds a new fixture for each test, so these members carry nothing from one test to
// the next.
class PrinterTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  ScriptedConsole screen_;
};

// A page of the report: the header's new page, a blank line, overprinting,
// and the final form-feed record, ended at close.
void print_page(Printer& printer) {
  printer.put({{"1 TITLE", "0 FIRST", "+ OVER", " LAST"}});
  printer.put({{"1"}});
}
// Each control character moves the paper before its text: 1 gives the form feed, 0 gives CR LF
// twice, + a bare CR, a blank one CR LF. The second put() adds CR LF and a form feed, and close()
// adds the last CR LF.
const std::string kPage = "\f TITLE\r\n\r\n FIRST\r OVER\r\nLAST\r\n\f\r\n";

TEST_F(PrinterTest, AppendsToThePrnFile) {
  write_file_bytes("PRN", "EARLIER PRINTOUT\r\n");
  // The second printer must append to what the first one left, as the first does to the earlier
  // printout.
  for (int run = 0; run < 2; ++run) {
    Printer printer(screen_.console, std::nullopt);
    print_page(printer);
    EXPECT_EQ(printer.close(), std::nullopt);
  }
  EXPECT_EQ(file_bytes("PRN"), "EARLIER PRINTOUT\r\n" + kPage + kPage);
  EXPECT_EQ(screen_.output(), "");
}

TEST_F(PrinterTest, AppliesCarriageControlAsTheConsoleDoes) {
  {
    Printer printer(screen_.console, "");  // empty: the file as well
    // `true` leaves the line open, and the next record is added to it whole, its blank included: "
    // C" then " D" give "C D". The escape sequence passes through unchanged.
    printer.put({{" \x1b[2J"}, true});
    printer.put({{" *", " B"}});
    printer.put({{" C"}, true});
    printer.put({{" D"}, true});
  }  // closed by its destructor: the continued line is ended too
  EXPECT_EQ(file_bytes("PRN"), "\x1b[2J *\r\nB\r\nC D\r\n");
}

TEST_F(PrinterTest, FailureOfThePrnFileIsKeptForTheCaller) {
  // A directory of that name makes the open fail, whatever the user's permissions.
  std::filesystem::create_directory("PRN");
  Printer printer(screen_.console, std::nullopt);
  print_page(printer);
  EXPECT_THAT(printer.close().value_or(""),
              HasSubstr("cannot open file PRN: Is a directory"));
  EXPECT_EQ(screen_.output(), "");
}

TEST_F(PrinterTest, PipesToTheCommand) {
  for (int run = 0; run < 2; ++run) {
    // The single quotes keep the double quotes for sh, which needs them for the blank in the file
    // name. The file can be read right after close() because that waits for the command to exit.
    Printer printer(screen_.console, "sh -c 'cat >> \"printed out\"'");
    print_page(printer);
    EXPECT_EQ(printer.close(), std::nullopt);
  }
  EXPECT_EQ(file_bytes("printed out"), kPage + kPage);
  EXPECT_FALSE(std::filesystem::exists("PRN"));
  EXPECT_EQ(screen_.output(), "");
}

TEST_F(PrinterTest, CommandFailuresAreReportedOnTheConsole) {
  const std::string kMany(200000, 'x');  // more than a pipe holds
  struct Case {
    int line;
    const char* command;
    std::string records;
    const char* reason;
  };
  // The first command reads everything, so its exit status alone is the failure. The $$ is left
  // for sh to expand to its own pid. The next two commands fail in the constructor, before a
  // record is put. The last exits with 0, so just the failed write can tell that the printout was
  // lost.
  const Case kCases[] = {
      {__LINE__, "sh -c 'cat >/dev/null; exit 1'", " A", "exit status 1"},
      {__LINE__, "sh -c 'kill -9 $$'", " A", "ended by signal 9"},
      {__LINE__, "kola-no-such-printer -x", " A", "No such file or directory"},
      {__LINE__, "lp 'office", " A", "unmatched single quote"},
      // Exits at once without reading: the run goes on, kola is not killed.
      {__LINE__, "true", kMany, "it did not take the whole printout"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Must come before the constructor, which already reports a command that cannot be started.
    screen_.terminal.clear_output();
    Printer printer(screen_.console, c.command);
    printer.put({{c.records}});
    printer.put({{" B"}});
    const std::string want =
        std::string("PRINTER COMMAND ") + c.command + " FAILED: " + c.reason;
    EXPECT_EQ(printer.close(), want);
    EXPECT_EQ(printer.error(), want);
    EXPECT_EQ(screen_.output(), want);
    EXPECT_EQ(printer.close(), want);  // closing again reports nothing more
    EXPECT_EQ(screen_.output(), want);
    // The report leaves its line open; without this, the next row's output would begin with CR LF.
    screen_.console.end_open_line();
  }
}

// A command that takes nothing, or does not end: told, ended, and the
// printout lost after the timeout; never waited on longer.
TEST_F(PrinterTest, CommandThatDoesNotFinishIsEndedAfterTheTimeout) {
  const std::string kMany(200000, 'x');  // more than a pipe holds
  struct Case {
    int line;
    const char* command;
    std::string records;
  };
  // The short record fits into the pipe, so the first row times out waiting for the exit; the long
  // one fills it, so the write times out. The loop in the last row runs inside sh itself, so
  // killing sh leaves no child behind.
  const Case kCases[] = {
      {__LINE__, "sleep 30", " A"},
      {__LINE__, "sleep 30", kMany},
      // Deaf to SIGTERM: SIGKILL after a grace period.
      {__LINE__, "sh -c 'trap \"\" TERM; while :; do :; done'", " A"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    screen_.terminal.clear_output();
    const auto start = std::chrono::steady_clock::now();
    Printer printer(screen_.console, c.command, std::chrono::milliseconds(300));
    printer.put({{c.records}});
    printer.put({{" B"}});
    const std::string want =
        std::string("PRINTER COMMAND ") + c.command + " DID NOT FINISH";
    EXPECT_EQ(printer.close(), want);
    EXPECT_EQ(screen_.output(), want);
    // The slowest row needs about 0.3 s of timeout plus 1 s of grace. The limit leaves room for a
    // busy machine but stays far below the 30 s of sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(5));
    screen_.console.end_open_line();
  }
}

TEST_F(PrinterTest, FailureReportStartsItsOwnConsoleLine) {
  // `true` leaves the prompt's line open, so the report has to end it first.
  screen_.console.put({{"  SELECT:"}, true});
  Printer printer(screen_.console, "kola-no-such-printer");
  // No put() or close() is needed: the constructor has already reported the failure.
  EXPECT_EQ(screen_.output(),
            " SELECT:\r\nPRINTER COMMAND kola-no-such-printer FAILED: No such "
            "file or directory");
}

// Changes the environment of the whole test process, so it ends with the variable unset.
TEST(PrinterCommand, ComesFromKolaPrinterWhenNotEmpty) {
  ::setenv("KOLA_PRINTER", "lp -d office", 1);
  EXPECT_EQ(printer_command_from_environment(), "lp -d office");
  ::setenv("KOLA_PRINTER", "", 1);
  EXPECT_EQ(printer_command_from_environment(), std::nullopt);
  ::unsetenv("KOLA_PRINTER");
  EXPECT_EQ(printer_command_from_environment(), std::nullopt);
}

TEST(PrinterCommand, TimeoutComesFromKolaPrinterTimeout) {
  using std::chrono::seconds;
  struct Case {
    int line;
    const char* value;  // nullptr: not set
    seconds want;
  };
  // Both ends of the range, 1 and 86400, are accepted. Values just outside give 60 seconds and are
  // not moved to the nearest end: 86401 does not become 86400.
  const Case kCases[] = {
      {__LINE__, nullptr, seconds(60)},    {__LINE__, "1", seconds(1)},
      {__LINE__, "86400", seconds(86400)}, {__LINE__, "0", seconds(60)},
      {__LINE__, "-5", seconds(60)},       {__LINE__, "86401", seconds(60)},
      {__LINE__, "2.5", seconds(60)},      {__LINE__, "ten", seconds(60)},
      {__LINE__, "", seconds(60)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    if (c.value == nullptr) {
      ::unsetenv("KOLA_PRINTER_TIMEOUT");
    } else {
      ::setenv("KOLA_PRINTER_TIMEOUT", c.value, 1);
    }
    // Milliseconds are compared with seconds here; chrono converts both to a common unit.
    EXPECT_EQ(printer_timeout_from_environment(), c.want);
  }
  ::unsetenv("KOLA_PRINTER_TIMEOUT");
}

}  // namespace
}  // namespace textio
