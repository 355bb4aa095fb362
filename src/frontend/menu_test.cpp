/*
 * Runs MENU on scripted keyboard lines and compares the returned selection and the whole screen
 * output. One test covers accepted and rejected answers, the other lets the script run out at the
 * points where the menu waits for a line.
 */
#include "frontend/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/dialogue_testing.h"
#include "textio/errors.h"
#include "textio/testing.h"

namespace frontend {
namespace {

using testing::kClear;
using testing::kCrLf;
using testing::menu_screen;

// The format has 4X but three blanks are expected, as the first column of a Fortran record is
// carriage control.
const std::string kTryAgain =
    std::string(kCrLf) + "   SELECTION IS BETWEEN 1 AND 5, TRY AGAIN:";
const std::string kNotInteger =
    "        You entered a real or a character. Please enter an integer: " +
    testing::hit_return_after_continued_line();

TEST(Menu, SelectionAndRejections) {
  // The line number lets a failure name its table row; after_first_screen holds only what follows
  // the first menu.
  struct Case {
    int line;
    std::vector<std::string> typed;
    int want;
    std::string after_first_screen;
  };
  const Case kCases[] = {
      {__LINE__, {"1"}, 1, ""},
      {__LINE__, {"5"}, 5, ""},
      {__LINE__, {" 3"}, 3, ""},
      {__LINE__, {"3 "}, 3, ""},
      {__LINE__, {"3   and the rest is ignored"}, 3, ""},
      // Same flow: the answer is read again after the message.
      {__LINE__, {"", "3"}, 3, kTryAgain},
      {__LINE__, {"  ", "4"}, 4, kTryAgain},
      {__LINE__, {"0", "6", "2"}, 2, kTryAgain + kTryAgain},
      {__LINE__, {"-1", "2"}, 2, kTryAgain},
      {__LINE__, {"12345", "1"}, 1, kTryAgain},  // read as 12
      // Not an integer: the message, the pause, the whole menu again.
      {__LINE__, {"x", "", "2"}, 2, kNotInteger + menu_screen()},
      {__LINE__, {"1.5", "", "2"}, 2, kNotInteger + menu_screen()},
      {__LINE__,
       {"a5", "", "0", "5"},
       5,
       kNotInteger + menu_screen() + kTryAgain},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    textio::ScriptedConsole screen(c.typed);
    EXPECT_EQ(MENU(screen.console), c.want);
    EXPECT_EQ(screen.output(), menu_screen() + c.after_first_screen);
    // Leftover lines would mean that MENU skipped a pause or a repeated read.
    EXPECT_EQ(screen.terminal.remaining(), 0u);
  }
}

TEST(Menu, EndOfInputEndsTheProgram) {
  // Input ends at the first read, after the retry prompt (blank or 9), or in the pause.
  const std::vector<std::vector<std::string>> kScripts = {
      {}, {""}, {"9"}, {"x"}};  // the last ends in the pause
  for (const auto& script : kScripts) {
    textio::ScriptedConsole screen(script);
    try {
      MENU(screen.console);
      // Without this a normal return would pass unnoticed.
      ADD_FAILURE() << "MENU returned";
    } catch (const textio::FatalInput& e) {
      EXPECT_EQ(e.exit_code(), textio::FatalInput::kInputEnded);
    }
  }
}

}  // namespace
}  // namespace frontend
