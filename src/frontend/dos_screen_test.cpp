/*
 * Checks the command screen, its pause and the interpreter that runs the typed line. The tests of
 * the screen and the pause type from a script, and a recording interpreter keeps the command lines
 * instead of running them. The tests of SystemInterpreter start real programs in a scratch folder
 * and judge them by the files these leave behind. They change COMSPEC through a guard object that
 * puts the old value back when it goes out of scope.
 */
#include "frontend/dos_screen.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/dialogue_testing.h"
#include "textio/console_helpers.h"
#include "textio/errors.h"
#include "textio/testing.h"

namespace frontend {
namespace {

using testing::kClear;
using testing::kCrLf;
using testing::lines;
using testing::pad;
using Script = std::vector<std::string>;

const std::string kPrompt = "      ENTER A COMMAND:  \r\n";
// Has no line end: the answer is typed behind the question, and a second pass starts with the
// clear sequence directly after this text.
const std::string kMore =
    "      DO YOU WISH TO VIEW MORE FILES OR PERFORM OTHER DOS COMMANDS? "
    "(Y/N): ";

// The screen up to the command prompt, with the names of the example.
std::string command_screen() {
  // clang-format off
  return std::string(kClear) + lines({
      "**********************************************************************",
      "*                                                                    *",
      "*                             DOS COMMANDS                           *",
      "*                                                                    *",
      "**********************************************************************",
      "",
      "     -----FILE NAMES-----",
      "      OBSERVED DATA                         : " + pad("SOIL1.DAT", 12),
      "      OUTPUT                                : " + pad("SOIL1.OUT", 12),
      "      CONTROL FILE                          : KOLA.CTL",
      "      PLOT FILE FOR RETENTION CURVE         : " + pad("RETPLT.OUT", 12),
      "      PLOT FILE FOR CONDUCTIVITY/DIFFUSIVITY: " + pad("CONPLT.OUT", 12),
      "",
      "",
      "      WRITE THE ABOVE OR ANY OTHER FILE TO THE SCREEN BY TYPING THE COMMAND",
      "",
      "                \"VIEW filename\"",
      "",
      "      TYPE ANY DOS COMMAND (EXCEPT FOR PRINT)",
      "",
      "      TO PRINT THE OUTPUT FILE, HIT RETURN TWICE, TYPE \"N\", AND SELECT OPTION 2",
      "",
      "",
  }) + kPrompt;
  // clang-format on
}

// Pads the names to 12 characters, the fixed width in which RunSettings keeps them.
void show(textio::Console& console, CommandInterpreter& interpreter) {
  DOSSCREEN(console, interpreter, pad("SOIL1.DAT", 12), pad("SOIL1.OUT", 12),
            pad("RETPLT.OUT", 12), pad("CONPLT.OUT", 12));
}

TEST(Dosscreen, ScreenCommandPauseAndQuestion) {
  // One line for each read: the command, the return that ends the pause, and the answer to the
  // question.
  textio::ScriptedConsole screen({"dir *.DAT  \t ", "", "N"});
  testing::RecordingInterpreter interpreter;
  show(screen.console, interpreter);
  EXPECT_EQ(screen.output(),
            command_screen() + testing::hit_return_after_open_line() + kMore);
  EXPECT_EQ(interpreter.lines, Script{"dir *.DAT"});
  // Nothing left over means that the screen made exactly the three reads scripted above.
  EXPECT_EQ(screen.terminal.remaining(), 0u);
}

TEST(Dosscreen, RepeatsWhileTheAnswerIsY) {
  struct Case {
    int line;
    std::string answer;
    int screens;
  };
  // The first character alone decides: "yes" repeats the screen, while " y" starts with a blank
  // and ends it.
  const Case kCases[] = {
      {__LINE__, "y", 2}, {__LINE__, "Y", 2},  {__LINE__, "yes", 2},
      {__LINE__, "N", 1}, {__LINE__, "n", 1},  {__LINE__, "", 1},
      {__LINE__, "x", 1}, {__LINE__, " y", 1},
  };
  const std::string one_pass =
      command_screen() + testing::hit_return_after_open_line() + kMore;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Script typed = {"ls", "", c.answer};
    // A second pass reads three lines of its own; its N ends the loop, since the script holds no
    // more.
    if (c.screens == 2) typed.insert(typed.end(), {"ls", "", "N"});
    textio::ScriptedConsole screen(typed);
    testing::RecordingInterpreter interpreter;
    show(screen.console, interpreter);
    std::string want = one_pass;
    if (c.screens == 2) want += one_pass;
    EXPECT_EQ(screen.output(), want);
    EXPECT_EQ(interpreter.lines.size(), c.screens == 2 ? 2u : 1u);
    EXPECT_EQ(screen.terminal.remaining(), 0u);
  }
}

TEST(CommandPause, WhatIsRun) {
  // "echo " has 5 characters, so 123 more make 128, the longest line that is run; long130 would
  // add nothing over the 129 below.
  const std::string long128 = "echo " + std::string(123, 'a');
  const std::string long129 = long128 + "b";
  const std::string too_long =
      "COMMAND LINE LONGER THAN 128 CHARACTERS, NOT RUN";
  struct Case {
    int line;
    std::string typed;
    std::optional<std::string> run;
    std::string after_prompt;
  };
  // The length is measured after trailing blanks and tabs are cut: long128 with three blanks is
  // 131 characters as typed and still runs. One remaining character is ignored without a message,
  // and this holds for a lone NUL too. The lines with a NUL are built with an explicit length,
  // because a plain C string would end at it.
  const Case kCases[] = {
      {__LINE__, "", std::nullopt, ""},
      {__LINE__, "x", std::nullopt, ""},
      {__LINE__, "   ", std::nullopt, ""},
      {__LINE__, "x \t \t", std::nullopt, ""},
      {__LINE__, "ab", "ab", ""},
      {__LINE__, "  dir \t", "  dir", ""},  // leading blanks stay
      {__LINE__, "echo 'a  b' \"c\" > f", "echo 'a  b' \"c\" > f", ""},
      {__LINE__, long128, long128, ""},
      {__LINE__, long128 + "   ", long128, ""},
      {__LINE__, long129, std::nullopt, too_long},
      {__LINE__, long129 + std::string(300, 'c'), std::nullopt, too_long},
      // The interpreter would see the line only up to the NUL: another
      // command than the one typed.
      {__LINE__, std::string("ls x\0; rm f", 12), std::nullopt,
       "COMMAND LINE HOLDS A NUL CHARACTER, NOT RUN"},
      {__LINE__, std::string(1, '\0'), std::nullopt, ""},  // one character
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // The second, empty line answers the HITRETURN call below, not the command prompt.
    textio::ScriptedConsole screen({c.typed, ""});
    testing::RecordingInterpreter interpreter;
    command_pause(screen.console, interpreter);
    EXPECT_EQ(interpreter.lines, c.run ? Script{*c.run} : Script{});
    // Afterwards the line counts as open: the pause begins with a line end.
    textio::HITRETURN(screen.console);
    EXPECT_EQ(screen.output(),
              kPrompt + c.after_prompt + testing::hit_return_after_open_line());
    EXPECT_EQ(screen.terminal.remaining(), 0u);
  }
}

TEST(CommandPause, EndsAnOpenLineBeforeThePrompt) {
  textio::ScriptedConsole screen({""});
  testing::RecordingInterpreter interpreter;
  textio::INTMSG(screen.console, textio::kStatusBadInteger);  // left open
  // Drops the message text but not the console's knowledge that a line is open, so the comparison
  // sees just the line end that closes it.
  screen.terminal.clear_output();
  command_pause(screen.console, interpreter);
  EXPECT_EQ(screen.output(), std::string(kCrLf) + kPrompt);
}

TEST(Dosscreen, EndOfInputEndsTheProgram) {
  // The input ends at a different read each time: at the command, at the pause after it, and at
  // the question.
  const std::vector<Script> kScripts = {{}, {"ls"}, {"ls", ""}};
  for (const Script& script : kScripts) {
    textio::ScriptedConsole screen(script);
    testing::RecordingInterpreter interpreter;
    try {
      show(screen.console, interpreter);
      ADD_FAILURE() << "DOSSCREEN returned";
    } catch (const textio::FatalInput& e) {
      EXPECT_EQ(e.exit_code(), textio::FatalInput::kInputEnded);
    }
  }
}

// Sets or removes COMSPEC for one test.
class Comspec {
 public:
  // A null value removes the variable, while "" sets it to an empty text. The old value is copied
  // first, because setenv may invalidate the pointer that getenv returned.
  explicit Comspec(const char* value) {
    if (const char* old = ::getenv("COMSPEC")) old_ = old;
    if (value != nullptr) {
      ::setenv("COMSPEC", value, 1);
    } else {
      ::unsetenv("COMSPEC");
    }
  }
  // Runs also when an exception leaves the test, so a changed COMSPEC does not reach the next one.
  ~Comspec() {
    if (old_) {
      ::setenv("COMSPEC", old_->c_str(), 1);
    } else {
      ::unsetenv("COMSPEC");
    }
  }

 private:
  // Empty optional: COMSPEC was not set before, which differs from set to an empty text.
  std::optional<std::string> old_;
};

// Four settings of COMSPEC that name nothing runnable: unset, empty, a name that does not exist,
// and a file without execute permission. Each must end at /bin/sh.
TEST(SystemInterpreter, RunsTheLineThroughTheShell) {
  testing::ScratchFolder folder;
  const std::string missing = (folder.path() / "no-such-interpreter").string();
  testing::write_file("not-runnable", "#!/bin/sh\n");
  ::chmod("not-runnable", 0644);
  const std::string not_runnable = (folder.path() / "not-runnable").string();
  for (const char* comspec : {static_cast<const char*>(nullptr), "",
                              missing.c_str(), not_runnable.c_str()}) {
    SCOPED_TRACE(comspec == nullptr ? "unset" : comspec);
    Comspec env(comspec);
    SystemInterpreter interpreter;
    ::unlink("f");
    // The file f was removed just before, so the text read below comes from this pass and not from
    // an earlier one. The redirection also shows that a shell interpreted the line.
    interpreter.run("echo hi > f");
    EXPECT_EQ(testing::read_file("f"), "hi\n");
  }
}

TEST(SystemInterpreter, HandsTheLineToComspecAsOneArgument) {
  testing::ScratchFolder folder;
  testing::write_file("interpreter",
                      "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$#\" \"$1\" \"$2\" > "
                      "args\nexit 3\n");
  ::chmod("interpreter", 0755);
  const std::string path = (folder.path() / "interpreter").string();
  Comspec env(path.c_str());
  SystemInterpreter interpreter;
  interpreter.run("echo 'a  b' > g");
  // Two arguments arrived, /c and the whole line, with the quotes and the double blank intact.
  EXPECT_EQ(testing::read_file("args"), "2|/c|echo 'a  b' > g\n");
  EXPECT_FALSE(std::filesystem::exists("g"));  // the shell did not run it
}

}  // namespace
}  // namespace frontend
