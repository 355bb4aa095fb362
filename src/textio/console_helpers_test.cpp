/*
 * Checks the exact bytes that the console helpers send to a scripted terminal, and how each helper
 * leaves the line for whatever is written next. Typed lines are queued in the ScriptedConsole
 * before the helper runs. The typed text does not show up in the expected output, so only the
 * program's own bytes are compared.
 */
#include "textio/console_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/errors.h"
#include "textio/reading.h"
#include "textio/testing.h"

namespace textio {
namespace {

using ::testing::HasSubstr;

// T10 starts the text in column 10. On a line that is not continued, column 1 is taken as the
// control character, so eight blanks remain, columns 2 to 9.
const std::string kIntMsgText =
    std::string(8, ' ') +
    "You entered a real or a character. Please enter an integer: ";
const std::string kRealMsgText =
    std::string(8, ' ') + "You entered a character. Please enter a real: ";

TEST(CLEARSCREEN, MenuBoxStarsStartTheFirstLine) {
  ScriptedConsole screen;
  CLEARSCREEN(screen.console);
  EXPECT_EQ(screen.output(), "\x1b[2J");
  EXPECT_TRUE(screen.console.continued());
  // The first record joins the continued line whole, so all 70 asterisks show; the second starts a
  // new line and loses its leading blank as control character.
  screen.console.put(
      {{std::string(70, '*'), " *" + std::string(68, ' ') + "*"}});
  EXPECT_EQ(screen.output(), "\x1b[2J" + std::string(70, '*') + "\r\n*" +
                                 std::string(68, ' ') + "*");
}

TEST(CLEARSCREEN, TwiceInARowFollowsOnTheSameLine) {
  ScriptedConsole screen;
  screen.console.put({{" A"}});
  CLEARSCREEN(screen.console);
  CLEARSCREEN(screen.console);
  // The first clear ends A's line and loses its 1X blank as control character. The second
  // continues the first, so its blank is printed between the two sequences.
  EXPECT_EQ(screen.output(), "A\r\n\x1b[2J \x1b[2J");
}

TEST(HITRETURN, AnyLineGoesOn) {
  // The leading / gives an empty record, which prints nothing on a fresh line; the text record
  // then adds the first CR LF. Of its 29 blanks one is the control character, which leaves 28. The
  // last CR LF comes from the read, which ends the open line.
  const std::string kPause =
      "\r\n" + std::string(28, ' ') + "HIT RETURN TO CONTINUE\r\n";
  for (const char* typed : {"", "5", "57", "x", "QUIT", " 1"}) {
    SCOPED_TRACE(typed);
    ScriptedConsole screen({typed, "next"});
    HITRETURN(screen.console);
    EXPECT_EQ(screen.terminal.remaining(), 1u);  // one line taken
    EXPECT_EQ(screen.output(), kPause);
    screen.console.put({{" NEXT"}});  // a fresh line after Enter
    EXPECT_EQ(screen.output(), kPause + "NEXT");
  }
}

TEST(HITRETURN, EndOfInputStops) {
  // No typed lines are queued, so the first read already meets the end of input.
  ScriptedConsole screen;
  try {
    HITRETURN(screen.console);
    FAIL() << "no FatalInput";
  } catch (const FatalInput& e) {
    EXPECT_EQ(e.exit_code(), FatalInput::kInputEnded);
    EXPECT_THAT(e.what(), HasSubstr("HIT RETURN TO CONTINUE"));
  }
}

TEST(Messages, OnlyForTheirOwnStatus) {
  struct Case {
    int line;
    void (*message)(Console&, int);
    int status;
    std::string want;
  };
  const Case kCases[] = {
      {__LINE__, INTMSG, kStatusBadInteger, kIntMsgText},
      {__LINE__, INTMSG, kStatusBadReal, ""},
      {__LINE__, INTMSG, kStatusOk, ""},
      {__LINE__, INTMSG, kStatusOutOfRange, ""},
      {__LINE__, INTMSG, kStatusEnd, ""},
      {__LINE__, REALMSG, kStatusBadReal, kRealMsgText},
      {__LINE__, REALMSG, kStatusBadInteger, ""},
      {__LINE__, REALMSG, kStatusOk, ""},
      {__LINE__, REALMSG, kStatusOutOfRange, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScriptedConsole screen;
    c.message(screen.console, c.status);
    EXPECT_EQ(screen.output(), c.want);
  }
}

TEST(Messages, TheAnswerAndTheNextPromptFollowOnTheLine) {
  ScriptedConsole screen({"7"});
  screen.console.put({{" ENTER MTYPE"}});
  INTMSG(screen.console, kStatusBadInteger);  // after a line: a new line
  ASSERT_EQ(screen.console.next_line(), "7");
  REALMSG(screen.console, kStatusBadReal);
  screen.console.put({{" PROMPT"}});
  // The read after INTMSG adds no bytes but leaves a fresh line, so REALMSG needs no CR LF and
  // loses its control column. PROMPT follows a message left open and keeps its blank.
  EXPECT_EQ(screen.output(),
            "ENTER MTYPE\r\n" + kIntMsgText + kRealMsgText + " PROMPT");
}

}  // namespace
}  // namespace textio
