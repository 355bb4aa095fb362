#include "textio/channels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/testing.h"

namespace textio {
namespace {

const std::string kStars70(70, '*');
const std::string kBoxSide = " *" + std::string(68, ' ') + "*";

// One step of a console session: records put, or a keyboard line read.
struct Step {
  enum Kind { kPut, kVerbatim, kRead, kEndLine } kind = kPut;
  Rendered records;
};

Step put(std::vector<std::string> records) { return {Step::kPut, {records}}; }
Step verbatim_open(std::vector<std::string> records) {
  return {Step::kVerbatim, {records, true}};
}
Step put_open(std::vector<std::string> records) {
  return {Step::kPut, {records, true}};
}
const Step kRead{Step::kRead, {}};
const Step kEndLine{Step::kEndLine, {}};

std::string run(const std::vector<Step>& steps) {
  ScriptedConsole screen(std::vector<std::string>(steps.size(), "typed"));
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kPut:
        screen.console.put(step.records);
        break;
      case Step::kVerbatim:
        screen.console.put_verbatim(step.records);
        break;
      case Step::kRead:
        EXPECT_EQ(screen.console.next_line(), "typed");
        break;
      case Step::kEndLine:
        screen.console.end_open_line();
        break;
    }
  }
  return screen.output();
}

TEST(Console, CarriageControl) {
  struct Case {
    int line;
    std::vector<Step> steps;
    std::string want;
  };
  const Case kCases[] = {
      // The clear-screen record then the menu box: all 70 asterisks on the
      // first line, the box side in screen columns 1 and 70.
      {__LINE__,
       {verbatim_open({" \x1b[2J"}), put({kStars70, kBoxSide})},
       "\x1b[2J" + kStars70 + "\r\n*" + std::string(68, ' ') + "*"},
      // Two records ended by \ in a row: one line, first characters shown.
      {__LINE__,
       {put_open({" ONE"}), put_open({" TWO"}), put({" THREE"}),
        put({" FOUR"})},
       "ONE TWO THREE\r\nFOUR"},
      {__LINE__, {put_open({" A"}), put_open({"0B"}), put({"0C"})}, "A0B0C"},
      // Line ends are written lazily, by the next record's control.
      {__LINE__, {put({" A", " B"})}, "A\r\nB"},
      {__LINE__, {put({" A", "0B"})}, "A\r\n\r\nB"},
      {__LINE__, {put({" A", "1B"})}, "A\r\n\fB"},
      {__LINE__, {put({" A", "+B"})}, "A\rB"},
      {__LINE__, {put({" A", "*B"})}, "A\r\nB"},  // any other: a new line
      // At a fresh line (program start, after a read).
      {__LINE__, {put({" A"})}, "A"},
      {__LINE__, {put({"0A"})}, "\r\nA"},
      {__LINE__, {put({"1A"})}, "\fA"},
      {__LINE__, {put({"+A"})}, "\rA"},
      // Empty records are empty lines: "(/,' A',/)".
      {__LINE__, {put({"", " A", ""}), put({" B"})}, "\r\nA\r\n\r\nB"},
      {__LINE__, {put({"0"}), put({"1"})}, "\r\n\r\n\f"},
      // A read ends an open line first; after Enter the cursor is fresh.
      {__LINE__, {put({" PROMPT"}), kRead, put({" NEXT"})}, "PROMPT\r\nNEXT"},
      {__LINE__, {put({" A"}), kRead, put({"0B"})}, "A\r\n\r\nB"},
      // After a prompt ended by \ the answer is typed on the same line.
      {__LINE__,
       {put_open({"  SELECT:"}), kRead, put({" NEXT"})},
       " SELECT:NEXT"},
      {__LINE__, {kRead, kRead, put({" A"})}, "A"},
      // The pause and stop texts: the open line is ended, continued or not.
      {__LINE__, {put({" A"}), kEndLine, kEndLine, put({" B"})}, "A\r\nB"},
      {__LINE__, {put_open({" A"}), kEndLine, put({" B"})}, "A\r\nB"},
      {__LINE__, {kEndLine, put({" B"})}, "B"},
      // A text from a file never acts on the terminal: its controls show as
      // '?', in the continued line too; only CLEARSCREEN's record goes out
      // as it is.
      {__LINE__,
       {put({" T\x1b]0;X\x07Y\x1b[2J", "0\tZ\x7f"}), put_open({" A"}),
        put({"\r\x1b"})},
       "T?]0;X?Y?[2J\r\n\r\n Z?\r\nA??"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run(c.steps), c.want);
  }
}

TEST(Console, CountsKeyboardLinesAndReportsTheEnd) {
  ScriptedConsole screen({"first", ""});
  EXPECT_EQ(screen.console.next_line(), "first");
  EXPECT_EQ(screen.console.next_line(), "");
  EXPECT_EQ(screen.console.line_number(), 2);
  EXPECT_EQ(screen.console.next_line(), std::nullopt);
  EXPECT_EQ(screen.console.line_number(), 2);
  EXPECT_EQ(screen.console.name(), "console");
}

TEST(Console, StateAfterRecords) {
  ScriptedConsole screen({"x"});
  Console& console = screen.console;
  EXPECT_FALSE(console.line_open());
  console.put({{" A"}, true});
  EXPECT_TRUE(console.line_open());
  EXPECT_TRUE(console.continued());
  console.put({{" B", " C"}, true});  // only the last record stays continued
  EXPECT_TRUE(console.continued());
  EXPECT_EQ(screen.output(), "A B\r\nC");
  ASSERT_TRUE(console.next_line());
  EXPECT_FALSE(console.line_open());
  EXPECT_FALSE(console.continued());
  console.write_raw("raw");
  EXPECT_EQ(screen.output(), "A B\r\nCraw");
}

TEST(MemorySink, RecordsWholeWithLineEnds) {
  struct Case {
    int line;
    std::vector<Rendered> puts;
    std::string want;
  };
  const Case kCases[] = {
      // On disk the box side has its asterisks in columns 2 and 71.
      {__LINE__, {{{kBoxSide}}}, kBoxSide + "\r\n"},
      {__LINE__, {{{" A", "", "0B"}}}, " A\r\n\r\n0B\r\n"},
      // A record ended by \ has no line end; the next one continues it.
      {__LINE__, {{{" \x1b[2J"}, true}, {{"*"}}}, " \x1b[2J*\r\n"},
      {__LINE__, {{{" A", " B"}, true}, {{" C"}, true}}, " A\r\n B C"},
      {__LINE__, {{{}}}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    MemorySink sink;
    for (const Rendered& r : c.puts) sink.put(r);
    EXPECT_EQ(sink.text(), c.want);
    EXPECT_FALSE(sink.error());
  }
}

}  // namespace
}  // namespace textio
