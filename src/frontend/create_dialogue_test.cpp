/*
 * Drives the creation dialogue with scripted keyboard lines and checks the screen text, the
 * settings and the KOLA.CTL that come out. The two number readers are tested first, each on its
 * own with tables of answers and messages. Then CREATECTL runs from the first question to the
 * written file, and single screens are run for the rule on n, the cutting of texts, carriage
 * returns and the end of input. A script has to match the order of the questions exactly, rejected
 * answers included, because one line too many or too few shifts each later answer to another
 * question. The check that no line remains catches a script that was not used up.
 */
#include "frontend/create_dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/control_file.h"
#include "frontend/dialogue_testing.h"
#include "textio/errors.h"
#include "textio/testing.h"

namespace frontend {
namespace {

using testing::kClear;
using testing::kCrLf;
using testing::pad;
using testing::row;
using Script = std::vector<std::string>;

// Follows the clear-screen sequence at the top of each of the three screens, with one line end
// after it.
const std::string kHeader =
    "********************  CREATE A CONTROL FILE: KOLA.CTL  "
    "********************";
// A std::string copy of the line end, so that it can be joined with + to the strings below and
// gives its own size when the screen is split into lines.
const std::string kCr(kCrLf);

// The messages, each left open for the next answer.
const std::string kIntRange16 = "        Input should be between  1 and   6: ";
// The numbers stand in fixed columns, so the blanks before them are part of the expected text.
const std::string kIntRange01 = "        Input should be between  0 and   1: ";
const std::string kIntRangePoints =
    "        Input should be between  3 and 1000: ";
const std::string kNotInteger =
    "        You entered a real or a character. Please enter an integer: ";
const std::string kNotNegative =
    "        Input should be equal to or greater then     0: ";
const std::string kIntTooLarge = "        Input should be at most 9999: ";
// Reals are shown without a zero before the decimal point, hence .00 and not 0.00.
const std::string kWaterContent =
    "        Input should be between  .00 and  1.00: ";
const std::string kNotReal =
    "        You entered a character. Please enter a real: ";
const std::string kPositiveReal =
    "        Input should be a positive real number: ";
const std::string kRealTooLarge =
    "        Input should be at most 9999.99999: ";
const std::string kRealTooSmall =
    "        Input should be 0 or at least .00001: ";
// Unlike the messages above, the two n messages end without a colon or blank, so the next answer
// appears directly behind the number.
const std::string kNAbove1 =
    "        For the chosen model, n must be greater than 1.0";
const std::string kNAbove2 =
    "        For the chosen model, n must be greater than 2.0";

// Each case types its lines into a fresh console. READINT writes no prompt of its own, so the
// whole output has to be the messages, one for each answer refused with a message and in the order
// typed.
TEST(Readint, RulesAndMessages) {
  struct Case {
    int line;
    int low, high;
    Script typed;
    // The value of the first answer that passes, which is the last line of each script.
    int want;
    std::string screen;
  };
  // The upper bound 1000000 stands for no upper bound: 1000000 itself is then refused only for
  // being above 9999, with the "at most" message. An upper bound of 1000 is a real one, so 2000
  // gets the range message instead. In the first case 7 is outside 1 to 6, x is no integer, and 3
  // is returned.
  const Case kCases[] = {
      {__LINE__, 1, 6, {"7", "x", "3"}, 3, kIntRange16 + kNotInteger},
      {__LINE__, 1, 6, {"0", "6"}, 6, kIntRange16},
      {__LINE__, 0, 1, {"", "", "1"}, 1, ""},  // empty lines are skipped
      {__LINE__, 0, 1, {"1.5", "0"}, 0, kNotInteger},
      {__LINE__, 0, 1, {"2", "1 7"}, 1, kIntRange01},  // the rest is skipped
      {__LINE__, 0, 1000000, {"-1", "0"}, 0, kNotNegative},
      {__LINE__, 0, 1000000, {"1000000", "20"}, 20, kIntTooLarge},
      {__LINE__, 0, 1000000, {"10000", "9999"}, 9999, kIntTooLarge},
      {__LINE__,
       3,
       1000,
       {"2000", "1001", "2", "1000"},
       1000,
       kIntRangePoints + kIntRangePoints + kIntRangePoints},
      {__LINE__, 3, 1000, {"3"}, 3, ""},
      // A slash or a null value gives no value: read again, no message.
      {__LINE__, 1, 6, {"/", ",", "2"}, 2, ""},
      // Too large for 32 bits: read again without a message.
      {__LINE__, 0, 1000000, {"99999999999", "7"}, 7, ""},
      // The smallest 32-bit integer is a value like any other.
      {__LINE__, 1, 6, {"-2147483648", "2"}, 2, kIntRange16},
      {__LINE__, 0, 1000000, {"-2147483648", "0"}, 0, kNotNegative},
  };
  for (const Case& c : kCases) {
    // Names the table row in a failure report, since the checks below are shared by all rows.
    SCOPED_TRACE(c.line);
    textio::ScriptedConsole screen(c.typed);
    EXPECT_EQ(READINT(screen.console, c.low, c.high), c.want);
    EXPECT_EQ(screen.output(), c.screen);
    // Shows that the reader went on to the last line typed and did not stop at an earlier one.
    EXPECT_EQ(screen.terminal.remaining(), 0u);
  }
}

// Same scheme as for integers, with the two kinds of range in use: 0 to 1 for water contents, and
// 0 to 10000, where only the lower bound holds.
TEST(Readreal, RulesAndMessages) {
  struct Case {
    int line;
    double low, high;
    Script typed;
    double want;
    std::string screen;
  };
  // Both ends of a range are accepted: 1 passes where 1.0001 does not. The limits of the file come
  // from ten columns with five decimals: 9999.99999 fills all ten, 9999.999995 is refused like
  // 10000, and 1e-7 would be written as zero although it is not zero. A true 0 is accepted.
  const Case kCases[] = {
      {__LINE__,
       0.0,
       1.0,
       {"2", "1.0001", "1"},
       1.0,
       kWaterContent + kWaterContent},
      {__LINE__, 0.0, 1.0, {"0"}, 0.0, ""},
      {__LINE__, 0.0, 1.0, {"abc", ".41"}, 0.41, kNotReal},
      {__LINE__, 0.0, 1.0, {"", "0.065"}, 0.065, ""},
      {__LINE__, 0.0, 1.0, {"/", ", 5", ".5"}, 0.5, ""},
      {__LINE__, 0.0, 10000.0, {"-1", "0"}, 0.0, kPositiveReal},
      {__LINE__,
       0.0,
       10000.0,
       {"x", "-0.5", "1.5"},
       1.5,
       kNotReal + kPositiveReal},
      {__LINE__, 0.0, 10000.0, {"12345", "15"}, 15.0, kRealTooLarge},
      // Values KOLA.CTL cannot hold in F10.5.
      {__LINE__,
       0.0,
       10000.0,
       {"10000", "9999.99999"},
       9999.99999,
       kRealTooLarge},
      {__LINE__, 0.0, 10000.0, {"9999.999995", "2"}, 2.0, kRealTooLarge},
      {__LINE__, 0.0, 10000.0, {"1e-7", "0.00001"}, 0.00001, kRealTooSmall},
      {__LINE__, 0.0, 1.0, {"0.000001", "0"}, 0.0, kRealTooSmall},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    textio::ScriptedConsole screen(c.typed);
    // An exact comparison of doubles: the reader has to return the same double as the literal in
    // the table, with no rounding to five decimals that changes it.
    EXPECT_EQ(READREAL(screen.console, c.low, c.high), c.want);
    EXPECT_EQ(screen.output(), c.screen);
    EXPECT_EQ(screen.terminal.remaining(), 0u);
  }
}

// The whole dialogue with each kind of rejected answer, and the file it
// writes.
TEST(Createctl, WholeDialogueWithRejectionsWritesTheFile) {
  // Has to exist before CREATECTL runs and until the file is read back, because KOLA.CTL is
  // written to and read from the working folder.
  testing::ScratchFolder folder;
  // 67 characters long. The first 55 end with the blank after TITLE, and the file pads them to 60,
  // which gives the six blanks after TITLE below.
  const std::string title =
      "SYNTHETIC ANSWERS FOR THE CREATION DIALOGUE; THE TITLE RUNS PAST 55";
  // Rejected answers stand directly before the accepted one. For KITER, -1 and 10000 are refused
  // and 5 is kept; for the conductivity, 10000 and 0.0000001 are refused and 106.1 is kept. The
  // empty line among the seven fitting flags is skipped without a message, so the flags are 1 1 1
  // 1 0 0 0.
  const Script typed = {// ASKFILES
                        "SOIL1.DAT", "SOIL1.OUT", "RETPLT.OUT", "CONPLT.OUT",
                        title, "7", "x", "3",
                        // ASKOPTIONS
                        "2", "0", "2", "1", "1", "-1", "10000", "5",
                        // ASKCOEFFS
                        "10000", "100", "WCR", "WCS", "ALPHA", "N", "M", "L",
                        "CONDSX", "2", "abc", "0.065", "0.41", "-1", "0.075",
                        "1.0", "1.89", "0", "0.5", "10000", "0.0000001",
                        "106.1", "1", "1", "1", "1", "", "0", "0", "0", "1.5",
                        "2000", "1001", "2", "50"};

  // The expected screen is built in the order of output. The scripted console does not show the
  // typed lines, so after an answer the next text follows the open prompt directly, with no line
  // end between them.
  std::string want = std::string(kClear) + kHeader + kCr;
  want += row({{8, "INPUT OBSERVED DATA FILE NAME"}, {57, ":"}});
  want += row({{8, "GIVE OUTPUT FILE NAME"}, {57, ":"}});
  want += row({{8, "INPUT PLOT FILE NAME FOR RETETION CURVE"}, {57, ":"}});
  want += row({{8, "INPUT PLOT FILE NAME FOR CONDUCTIVITY/DIFFUSIVITY:"}});
  // The title is typed on a line of its own below the prompt, hence the line end that the file
  // name prompts do not have.
  want += row({{8, "INPUT TITLE OF CASE "}, {57, ":"}}) + kCr;
  want += row({{8, "TYPE OF RETENTION/CONDUCTIVITY MODEL:"}});
  for (const char* choice :
       {"1. Retention: van Genuchten", "   Conductivity: Mualem",
        "2. Retention: van Genuchten", "   Conductivity: Burdine",
        "3. Retention: van Genuchten with m=1-1/n", "   Conductivity: Mualem",
        "4. Retention: van Genuchten with m=1-2/n", "   Conductivity: Burdine",
        "5. Retention: Brooks & Corey", "   Conductivity: Mualem",
        "6. Retention: Brooks & Corey", "   Conductivity: Burdine"}) {
    // The line end comes before each choice, not after it, because the line above is still open.
    want += kCr + row({{10, choice}});
  }
  want += kCr + row({{8, "INPUT YOUR CHOICE (1 - 6)"}, {57, ":"}});
  // The replies to 7 and x; the 3 typed next is accepted as the model.
  want += kIntRange16 + kNotInteger;

  want += std::string(kClear) + kHeader + kCr;
  want += row({{8, "TYPE OF CONDUCTIVITY/DIFFUSIVITY INPUT DATA:           "}});
  for (const char* choice :
       {"1. Conductivity vs. water content",
        "2. As 1 with internal log transformation of conductivity",
        "3. Conductivity vs. pressure head",
        "4. As 3 with internal log transformation of conductivity",
        "5. Diffusivity vs. water content",
        "6. As 5 with internal log transformation of diffusivity"}) {
    want += kCr + row({{10, choice}});
  }
  want += kCr + row({{8, "INPUT YOUR CHOICE (1 - 6)"}, {65, ":"}});
  want += row({{8, "TYPE OF FITTING:"}});
  for (const char* choice :
       {"0. Fit to retention and conductivity/diffusivity data",
        "1. Fit to retention data only",
        "2. Fit to conductivity/diffusivity data only",
        "3. No fitting (forward problem)"}) {
    want += kCr + row({{10, choice}});
  }
  want += kCr + row({{8, "INPUT YOUR CHOICE (0 - 3)"}, {65, ":"}});
  want += row({{8, "INPUT CHOICE TO PRINT OBSERVED DATA BEFORE FITTING"}}) +
          kCr + row({{12, "(0=Skip;1=Print)"}, {65, ":"}}) + kIntRange01;
  want += row({{8,
                "INPUT CHOICE TO PRINT ALL SOIL HYDRAULIC PROPERTIES AFTER "
                "FITTING"}}) +
          kCr + row({{12, "(0=Skip;1=Print)"}, {65, ":"}});
  want +=
      row({{8, "INPUT CHOICE TO PRINT IMPROVED ESTIMATES FOR FITTING   "}}) +
      kCr +
      row({{10, "PARAMETERS DURING FIRST KITER ITERATIONS (KITER)"},
           {65, ":"}}) +
      kNotNegative + kIntTooLarge;

  want += std::string(kClear) + kHeader + kCr;
  want += row({{8, "INPUT MAXIMUM NUMBER OF ITERATIONS "}, {56, ":"}}) +
          kIntTooLarge;
  // For SATURATED WATER CONTENT the text has 26 + 23 = 49 characters from column 8, so it ends in
  // column 56, where the colon goes.
  for (const char* what :
       {"RESIDUAL WATER CONTENT", "SATURATED WATER CONTENT", "PARAMETER Alpha",
        "PARAMETER n", "PARAMETER m", "PARAMETER l"}) {
    // The colon in column 56 overwrites the last letter of SATURATED
    // WATER CONTENT.
    want +=
        row({{8, "INPUT A VARIABLE NAME FOR " + std::string(what)}, {56, ":"}});
  }
  // The seventh name has a two-line prompt and so stands outside the loop.
  want += row({{8, "INPUT A VARIABLE NAME FOR SATURATED HYDRAULIC"}}) + kCr +
          row({{10, "CONDUCTIVITY"}, {56, ":"}});
  want +=
      row({{8, "INPUT AN ESTIMATE FOR RESIDUAL WATER CONTENT"}, {56, ":"}}) +
      kWaterContent + kNotReal;
  want +=
      row({{8, "INPUT AN ESTIMATE FOR SATURATED WATER CONTENT"}, {56, ":"}});
  want += row({{8, "INPUT AN ESTIMATE FOR PARAMETER Alpha"}, {56, ":"}}) +
          kPositiveReal;
  // The answer 1.0 passes the reader but not the rule of model 3, which needs n above 1, so only
  // the n message appears before 1.89 is taken.
  want += row({{8, "INPUT AN ESTIMATE FOR PARAMETER n"}, {56, ":"}}) + kNAbove1;
  want += row({{8, "INPUT AN ESTIMATE FOR PARAMETER m"}, {56, ":"}});
  want += row({{8, "INPUT AN ESTIMATE FOR PARAMETER l"}, {56, ":"}});
  want += row({{8, "INPUT AN ESTIMATE FOR SATURATED HYDRAULIC"}}) + kCr +
          row({{10, "CONDUCTIVITY"}, {56, ":"}}) + kRealTooLarge +
          kRealTooSmall;
  // These questions are asked because MFIT is 0; with 3 they are left out, as the next test shows.
  for (const char* what :
       {"FITTING RESIDUAL WATER CONTENT", "FITTING SATURATED WATER CONTENT",
        "FITTING PARAMETER Alpha", "FITTING PARAMETER n", "FITTING PARAMETER m",
        "FITTING PARAMETER l",
        "FITTING FOR SATURATED HYDRAULIC CONDUCTIVITY"}) {
    want += row({{8, what}}) + kCr +
            row({{12, "(0=No fitting;1=Fitting)"}, {56, "?"}});
  }
  want += row({{8, "INPUT WEIGHT OF K/D DATA WITH RESPECT TO H, (Default=1)"},
               {65, ":"}});
  want += row({{8, "INPUT NUMBER OF PLOTTING POINTS FOR THE FITTING CURVES"},
               {65, ":"}}) +
          kIntRangePoints + kIntRangePoints + kIntRangePoints;

  textio::ScriptedConsole screen(typed);
  RunSettings settings;
  EXPECT_EQ(CREATECTL(screen.console, settings), std::nullopt);
  EXPECT_EQ(screen.output(), want);
  EXPECT_EQ(screen.terminal.remaining(), 0u);

  // The whole file is compared, so columns count as well as values. File names take 12 columns,
  // integers 5, reals 10 with five decimals, and coefficient names 5. That is why CONDSX becomes
  // CONDS and ALPHA runs straight into N.
  EXPECT_EQ(testing::read_file("KOLA.CTL"),
            "SOIL1.DAT   \r\n"
            "SOIL1.OUT   \r\n"
            "RETPLT.OUT  \r\n"
            "CONPLT.OUT  \r\n"
            "SYNTHETIC ANSWERS FOR THE CREATION DIALOGUE; THE TITLE      \r\n"
            "    3    2    0    1    1    5  100\r\n"
            "WCR  WCS  ALPHAN    M    L    CONDS\r\n"
            "    .06500    .41000    .07500   1.89000    .00000    .50000 "
            "106.10000\r\n"
            "    1    1    1    1    0    0    0\r\n"
            "   1.50000   50\r\n");
}

// With MFIT 3 the script goes from the seventh estimate, 10, directly to the weight 1 and the 3
// plotting points. MTYPE 5 has no rule on n, so .5 is accepted.
TEST(Createctl, NoFittingSkipsTheFlagQuestions) {
  testing::ScratchFolder folder;
  const Script typed = {"D.DAT", "O.OUT", "R.OUT", "C.OUT", "FORWARD", "5",
                        "1",     "3",     "0",     "0",     "0",
                        "50",  // MAXIT, typed but not kept
                        "A",     "B",     "C",     "D",     "E",       "F",
                        "G",     ".1",    ".4",    ".02",   ".5",      "0",
                        ".5",    "10",    "1",     "3"};
  textio::ScriptedConsole screen(typed);
  RunSettings settings;
  EXPECT_EQ(CREATECTL(screen.console, settings), std::nullopt);
  EXPECT_EQ(screen.terminal.remaining(), 0u);
  // Looks for the first of the seven flag questions.
  EXPECT_EQ(screen.output().find("FITTING RESIDUAL"), std::string::npos);
  // The 50 was read to answer the question, but without fitting the setting is 0, and the file
  // holds 0 as well.
  EXPECT_EQ(settings.MAXIT, 0);
  EXPECT_EQ(settings.params.INDEX, (std::array<int, 7>{}));
  const std::string file = testing::read_file("KOLA.CTL");
  // The line ends on both sides make the match a complete line of the file, not a part of a longer
  // one.
  EXPECT_NE(file.find("\r\n    5    1    3    0    0    0    0\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("\r\n    0    0    0    0    0    0    0\r\n"),
            std::string::npos)
      << file;
}

// The n rule, seen between the n prompt and the m prompt.
TEST(Askcoeffs, NRuleFollowsTheModel) {
  // Neither prompt ends its line, so whatever is written for the n answers stands exactly between
  // these two texts.
  const std::string n_prompt =
      row({{8, "INPUT AN ESTIMATE FOR PARAMETER n"}, {56, ":"}});
  const std::string m_prompt =
      row({{8, "INPUT AN ESTIMATE FOR PARAMETER m"}, {56, ":"}});
  struct Case {
    int line;
    int MTYPE;
    Script n_typed;
    double want_n;
    // The messages for the refused n answers in order, empty when the first one is accepted.
    std::string between;
  };
  // The bound itself is refused: 1 for models 1 and 3, 2 for models 2 and 4. Models 5 and 6 have
  // no such bound and take even 0. For model 2, the answer 2 breaks the model rule, x and -3 are
  // already refused by the real reader with its own messages, and 2.1 passes.
  const Case kCases[] = {
      {__LINE__, 3, {"1.0", "1.05"}, 1.05, kNAbove1},
      {__LINE__, 1, {"0.5", "1", "1.5"}, 1.5, kNAbove1 + kNAbove1},
      {__LINE__, 3, {"1.01"}, 1.01, ""},
      {__LINE__, 4, {"1.5", "2.5"}, 2.5, kNAbove2},
      {__LINE__,
       2,
       {"2", "x", "-3", "2.1"},
       2.1,
       kNAbove2 + kNotReal + kPositiveReal},
      {__LINE__, 5, {"0.5"}, 0.5, ""},
      {__LINE__, 6, {"0"}, 0.0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // MAXIT, the seven names and the three estimates before n. After the n answers come m, l, the
    // conductivity, the weight and the number of points.
    Script typed = {"0", "A", "B", "C", "D", "E", "F", "G", ".1", ".4", ".02"};
    typed.insert(typed.end(), c.n_typed.begin(), c.n_typed.end());
    typed.insert(typed.end(), {".5", ".5", "1", "1", "10"});
    textio::ScriptedConsole screen(typed);
    RunSettings settings;
    settings.MTYPE = c.MTYPE;
    // Leaves out the seven flag questions. With fitting on, the script would run out and the
    // reader would throw.
    settings.MFIT = 3;
    ASKCOEFFS(screen.console, settings);
    // The coefficients are counted from 1, and n is the fourth.
    EXPECT_EQ(settings.params.value(4), c.want_n);
    EXPECT_EQ(screen.terminal.remaining(), 0u);
    EXPECT_NE(screen.output().find(n_prompt + c.between + m_prompt),
              std::string::npos)
        << screen.output();
  }
}

// The screen example of the dialogue: the model question answered with 7,
// x and 3, then each other rule's message with the answer typed after it.
// The example gathers them from several questions, so the messages after
// the third line are looked for each as a screen line of its own.
TEST(CreationDialogue, ScreenExample) {
  testing::ScratchFolder folder;
  const Script typed = {
      // ASKFILES, the model question as in the example
      "SOIL1.DAT", "SOIL1.OUT", "RETPLT.OUT", "CONPLT.OUT", "SYNTHETIC", "7",
      "x", "3",
      // ASKOPTIONS: KITER -5, then -1
      "2", "0", "1", "1", "-5", "-1", "5",
      // ASKCOEFFS: a water content 5, then 2; Alpha -5, then -1; n 1.0,
      // then 1.5; the weight abc, then 1.5; the points 1, then 2000
      "50", "WCR", "WCS", "ALPHA", "N", "M", "L", "CONDS", "5", "2", ".065",
      ".41", "-5", "-1", ".075", "1.0", "1.5", ".47", ".5", "106.1", "1", "1",
      "1", "1", "0", "0", "0", "abc", "1.5", "1", "2000", "50"};
  // This terminal shows each typed line with its line end, so an answer stands behind its prompt
  // or message as in the example. The scripted console of the other tests leaves the answers out.
  testing::EchoingTerminal terminal(typed);
  textio::Console console(terminal);
  RunSettings settings;
  EXPECT_EQ(CREATECTL(console, settings), std::nullopt);
  EXPECT_EQ(terminal.remaining(), 0u);

  std::vector<std::string> screen;
  const std::string& out = terminal.output();
  // When no line end is left, find gives npos and min cuts it to the size of the output; the step
  // past it then ends the loop. Output that ends with a line end gives one last empty line.
  for (std::size_t at = 0; at <= out.size();) {
    const std::size_t end = std::min(out.find(kCr, at), out.size());
    screen.push_back(out.substr(at, end - at));
    at = end + kCr.size();
  }
  const std::vector<std::string> first_three = {
      "      INPUT YOUR CHOICE (1 - 6)                        :7",
      "        Input should be between  1 and   6: x",
      "        You entered a real or a character. Please enter an integer: 3"};
  // Searches for the three lines as one unbroken run, since their order is part of the example.
  EXPECT_NE(std::search(screen.begin(), screen.end(), first_three.begin(),
                        first_three.end()),
            screen.end())
      << out;
  // Each line is a message with the answer typed after it, which may itself be refused: a water
  // content of 5 brings the message, and 2 is typed behind it. In the n line, "1.01.5" is the
  // bound 1.0 followed by the answer 1.5.
  for (const char* line :
       {"        Input should be between  .00 and  1.00: 2",
        "        Input should be a positive real number: -1",
        "        Input should be equal to or greater then     0: -1",
        "        Input should be between  3 and 1000: 2000",
        "        For the chosen model, n must be greater than 1.01.5",
        "        You entered a character. Please enter a real: 1.5"}) {
    EXPECT_NE(std::find(screen.begin(), screen.end(), line), screen.end())
        << line;
  }
}

// File names are kept to 12 characters and the title to 55 in a field of 60. An empty line is a
// valid text answer and gives blanks, whereas the number readers skip it.
TEST(Askfiles, TextsAreCutAndPadded) {
  textio::ScriptedConsole screen(
      {"A-VERY-LONG-NAME.DAT", "", "R", "C", std::string(70, 'T'), "1"});
  RunSettings settings;
  ASKFILES(screen.console, settings);
  EXPECT_EQ(settings.INFILE, "A-VERY-LONG-");
  EXPECT_EQ(settings.OUTFILE, std::string(12, ' '));
  EXPECT_EQ(settings.RETFILE, "R           ");
  EXPECT_EQ(settings.TITLE, std::string(55, 'T') + std::string(5, ' '));
}

// KOLA.CTL holds one text per line: a text with a carriage return in the
// part kept is refused, and the answer is typed again after the message.
TEST(Askfiles, CarriageReturnIsRefused) {
  const std::string kNoReturn =
      "        Input should not hold a carriage return: ";
  // The return in "D\rX" is the second character and so lies within the 12 kept. Each refused text
  // is followed by its replacement, here D.DAT and TITLE.
  textio::ScriptedConsole screen({"D\rX", "D.DAT", "O", "R", "C",
                                  "A TITLE\r", "TITLE", "1"});
  RunSettings settings;
  ASKFILES(screen.console, settings);
  EXPECT_EQ(settings.INFILE, "D.DAT       ");
  EXPECT_EQ(settings.TITLE, pad("TITLE", 60));
  EXPECT_EQ(screen.terminal.remaining(), 0u);
  const std::string& out = screen.output();
  // After a refusal only the message is written, not the question again, and the next question
  // follows once the new answer is taken.
  EXPECT_NE(out.find(row({{8, "INPUT OBSERVED DATA FILE NAME"}, {57, ":"}}) +
                     kNoReturn +
                     row({{8, "GIVE OUTPUT FILE NAME"}, {57, ":"}})),
            std::string::npos)
      << out;
  // The line end here belongs to the title question and comes once, before the message.
  EXPECT_NE(out.find(row({{8, "INPUT TITLE OF CASE "}, {57, ":"}}) + kCr +
                     kNoReturn +
                     row({{8, "TYPE OF RETENTION/CONDUCTIVITY MODEL:"}})),
            std::string::npos)
      << out;
}

TEST(CreationDialogue, EndOfInputAtEachKindOfQuestion) {
  struct Case {
    int line;
    int screen;  // 1 ASKFILES, 2 ASKOPTIONS, 3 ASKCOEFFS
    Script typed;
  };
  // Each script stops while a question is still waiting. In the third, the empty line is skipped
  // and x is refused, so the input ends on the repeated read; the last one does the same for a
  // real.
  const Case kCases[] = {
      {__LINE__, 1, {}},                                  // a file name
      {__LINE__, 1, {"D", "O", "R", "C"}},                // the title
      {__LINE__, 1, {"D", "O", "R", "C", "T", "", "x"}},  // an integer
      {__LINE__, 2, {"1", "0", "1", "1", "-1"}},          // after a message
      {__LINE__, 3, {"10", "A", "B", "C"}},               // a name
      {__LINE__, 3, {"10", "A", "B", "C", "D", "E", "F", "G", "", "abc"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    textio::ScriptedConsole screen(c.typed);
    RunSettings settings;
    // ASKCOEFFS reads the model from the settings, and ASKFILES, which would ask for it, does not
    // run before it here.
    settings.MTYPE = 5;
    try {
      if (c.screen == 1) ASKFILES(screen.console, settings);
      if (c.screen == 2) ASKOPTIONS(screen.console, settings);
      if (c.screen == 3) ASKCOEFFS(screen.console, settings);
      // Reached only when the screen returned normally, which would mean that it accepted the end
      // of input as an answer.
      ADD_FAILURE() << "the dialogue went on";
    } catch (const textio::FatalInput& e) {
      EXPECT_EQ(e.exit_code(), textio::FatalInput::kInputEnded);
    }
  }
}

}  // namespace
}  // namespace frontend
