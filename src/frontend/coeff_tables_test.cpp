/*
 * Runs the three coefficient table dialogues against scripted keyboard answers and compares the
 * screen text byte for byte, then compares the table left behind with an expected one. The
 * expected text is put together from a screen builder, a message constant and one of the prompt
 * constants, which differ in the line breaks that come before the prompt. Most tests hand a list
 * of cases to one runner, which starts each case from a fresh console and the same sample table,
 * so that cases cannot influence each other. The last test covers the end of keyboard input at the
 * various questions, where a dialogue has to throw instead of asking again.
 */
#include "frontend/coeff_tables.h"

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

using frontend::testing::EchoingTerminal;
using frontend::testing::kClear;
using frontend::testing::lines;

// The column numbers and the names row below are the same in the three screens, so a change in the
// column spacing shows up in every dialogue's cases.
constexpr std::string_view kColumnNumbers =
    "            1   |    2   |    3   |    4   |    5   |    6   |    7";
constexpr std::string_view kNamesRow =
    "         WCR    | WCS    | ALPHA  | N      | M      | L      | CONDS";
// Holds no line break of its own: how many come before the prompt depends on what was written
// last, and the kAskValue constants further down supply them.
constexpr std::string_view kNewValue = "      ENTER NEW VALUE: ";
// Ends in a colon and a blank with the cursor still on that line. The line break at the start of
// the next question therefore only closes this line and leaves no empty one.
constexpr std::string_view kIntMsg =
    "        You entered a real or a character. Please enter an integer: ";
constexpr std::string_view kRealMsg =
    "        You entered a character. Please enter a real: ";
// Written as a complete line, unlike the two decoding messages above, so the prompt after it is
// expected with kAskValueAfterLine, which has two line breaks.
constexpr std::string_view kWaterContent =
    "        Input should be between 0 and 1.0.";
// The wording says positive, but zero passes: the cases for column 3 type -1, get this message,
// and then leave with 0.
constexpr std::string_view kNotNegative =
    "        Input should be a positive number.";
// The n messages are left open at the end like the decoding messages, so kAskValueAfterOpen
// follows them and not kAskValueAfterLine.
constexpr std::string_view kNAboveOne =
    "        For the chosen model, n must be greater than 1.0";
constexpr std::string_view kNAboveTwo =
    "        For the chosen model, n must be greater than 2.0";
// Both limits fill the ten columns of an F10.5 field exactly: -999.99999 and 9999.99999 have ten
// characters each. The next whole steps, -1000.00000 and 10000.00000, need eleven.
constexpr std::string_view kFileRange =
    "        Input should be between -999.99999 and 9999.99999.";
// With five decimals, .000005 is the smallest size that still rounds up to .00001. Anything
// smaller would be written as .00000, so only a true zero may look like zero.
constexpr std::string_view kStoredAsZero =
    "        Input should be 0 or at least .000005 in size.";

// The coefficients of a sandy loam, as in the estimates screen's example.
models::ParameterSet SampleTable() {
  // Each case starts from this table and also builds its expected result from it, so changing an
  // entry here changes the drawn screens and the meaning of the cases that expect no change.
  models::ParameterSet p;
  // Names are held at five characters with trailing blanks, which is why a typed A is expected
  // back as A and four blanks.
  const char* const names[] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                               "M    ", "L    ", "CONDS"};
  // The value 0.4709 for m agrees with m = 1 - 1/n at n = 1.89. That n satisfies the rule of
  // models 1 and 3 (above 1) but breaks the one of models 2 and 4 (above 2).
  const double values[] = {0.065, 0.41, 0.075, 1.89, 0.4709, 0.5, 106.1};
  const int flags[] = {1, 1, 1, 1, 0, 0, 0};
  // The accessors count columns from 1 as the screens do, while the arrays count from 0, hence k -
  // 1.
  for (int k = 1; k <= 7; ++k) {
    p.name(k) = names[k - 1];
    p.value(k) = values[k - 1];
    p.flag(k) = flags[k - 1];
  }
  return p;
}

// Turns the whole table into text so that one comparison also catches a change in a column the
// case did not choose. The quotes make trailing blanks in a name visible in a failure message.
std::string Describe(const models::ParameterSet& p) {
  std::ostringstream out;
  // Seventeen significant digits tell any two different doubles apart. With the stream's default
  // of six, 9999.99999 would print as 10000 and a wrong value could pass.
  out.precision(17);
  for (int k = 1; k <= 7; ++k) {
    out << k << ": '" << p.name(k) << "' " << p.value(k) << ' ' << p.flag(k)
        << '\n';
  }
  return out.str();
}

std::string S(std::string_view text) { return std::string(text); }

// Each screen as drawn on a fresh line, up to its column question.
std::string NamesScreen() {
  // The screen starts with the clearing sequence and ends right after the question, with no line
  // break, because the answer is typed on that same line.
  return S(kClear) +
         lines({"", "                            PARAMETER NAMES",
                kColumnNumbers, kNamesRow, "",
                "      ENTER NUMBER OF PARAMETER NAME TO BE CHANGED (RETURN TO "
                "QUIT): "});
}
// Takes the row of values as an argument because one test draws the screen with a different n. The
// overload without arguments uses the sample's row.
std::string ValuesScreen(std::string_view values_row) {
  return S(kClear) +
         lines({"", "                       INITIAL ESTIMATES FOR PARAMETERS",
                kColumnNumbers, kNamesRow, values_row, "",
                "               ENTER NUMBER OF PARAMETER TO BE CHANGED "
                "(RETURN TO QUIT): "});
}
// The screen shows two decimals: 0.065 appears as .07, 0.075 as .08 and 0.4709 as .47. The table
// keeps the full values, so an entry left alone must come back as 0.065 and not as 0.07.
constexpr std::string_view kSampleValues =
    "            .07 |    .41 |    .08 |   1.89 |    .47 |    .50 | 106.10";
std::string ValuesScreen() { return ValuesScreen(kSampleValues); }
std::string FlagsScreen() {
  return S(kClear) +
         lines(
             {"",
              "      PARAMETER IS CONSTANT (0) OR UNKNOWN TO BE FITTED TO DATA "
              "(1)",
              kColumnNumbers, kNamesRow,
              "            1   |    1   |    1   |    1   |    0   |    0   "
              "|    0",
              "",
              "      ENTER NUMBER OF PARAMETER TO BE CHANGED (RETURN TO "
              "QUIT): "});
}

// The value prompt on a fresh line: its empty record adds no line.
const std::string kAskValue = "\r\n" + S(kNewValue);
// After a message left open, the empty record ends the message's line.
const std::string kAskValueAfterOpen = "\r\n" + S(kNewValue);
// After a message on a line of its own: an empty line, then the prompt.
const std::string kAskValueAfterLine = "\r\n\r\n" + S(kNewValue);

// Uses the echoing terminal, so the typed answers appear in the expected text, which is written
// out in full here instead of being built from the helpers. The other tests use a scripted console
// whose output holds just what the dialogue writes.
TEST(EditValues, ScreenAsInTheExample) {
  EchoingTerminal terminal({"1", "1.5", ".065"});
  textio::Console console(terminal);
  models::ParameterSet table = SampleTable();
  EDITVALUES(console, table, 3);
  const std::string example =
      S(kClear) +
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
          "QUIT): 1",
          "",
          "      ENTER NEW VALUE: 1.5",
          "        Input should be between 0 and 1.0.",
          "",
          "      ENTER NEW VALUE: ",
      });
  // The last answer is joined on here because the list of lines ends at the open prompt. Its echo
  // includes the line break of the Enter key.
  EXPECT_EQ(terminal.output(), example + ".065\r\n");
  // The table ends up equal to the sample although 1.5 was typed: .065 is the value column 1
  // started with, so the accepted answer restores it.
  EXPECT_EQ(Describe(table), Describe(SampleTable()));
}

// One dialogue call on a fresh console with the sample table.
struct Case {
  // The source line of the case, reported by SCOPED_TRACE. The cases have no names, so without it
  // a failure would not tell which one broke.
  int line;
  // One entry per keyboard line; an empty string stands for the Enter key alone.
  std::vector<std::string> typed;
  std::string want;                                   // every byte written
  // Applied to a second copy of the sample to get the expected table. A nullptr means that the
  // dialogue must leave the table as it was.
  std::function<void(models::ParameterSet&)> change;  // applied to the sample
};

using Dialogue = std::function<void(textio::Console&, models::ParameterSet&)>;

// Checks three things per case: the text written, the table afterwards, and that the script was
// used up.
void RunCases(const Dialogue& dialogue, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    textio::ScriptedConsole screen(c.typed);
    models::ParameterSet table = SampleTable();
    dialogue(screen.console, table);
    EXPECT_EQ(screen.output(), c.want);
    models::ParameterSet want = SampleTable();
    if (c.change) c.change(want);
    EXPECT_EQ(Describe(table), Describe(want));
    // A dialogue that leaves too early can still write the right text so far and keep the right
    // table; an answer left unread gives it away. One that reads too much runs out of input and
    // throws.
    EXPECT_EQ(screen.terminal.remaining(), 0u);
  }
}

// Binds the model number so that EDITVALUES gets the two-argument shape RunCases expects. MTYPE
// matters only to the cases that change column 4; the others pass 1 as a filler.
void EditValues(int MTYPE, const std::vector<Case>& cases) {
  RunCases(
      [MTYPE](textio::Console& console, models::ParameterSet& table) {
        EDITVALUES(console, table, MTYPE);
      },
      cases);
}

// The refused column numbers lie on both sides of the range, since a check for more than 7 alone
// would let -1 through. An undecodable answer repeats just the question, while an out-of-range
// number redraws the screen.
TEST(CoefficientTables, ColumnQuestionAnswers) {
  // Column 0 or an empty line leaves; 8 and -1 draw the screen again; a
  // letter gets the integer message and the question again.
  const std::string names_again =
      "\r\n      Value should be an integer 1 to 7: " + NamesScreen();
  RunCases(EDITNAMES,
           {
               {__LINE__, {""}, NamesScreen(), nullptr},
               {__LINE__, {"0"}, NamesScreen(), nullptr},
               {__LINE__, {"8", ""}, NamesScreen() + names_again, nullptr},
               {__LINE__, {"-1", ""}, NamesScreen() + names_again, nullptr},
               {__LINE__,
                {"x", ""},
                NamesScreen() + S(kIntMsg) +
                    "\r\n      ENTER NUMBER OF PARAMETER NAME TO BE CHANGED "
                    "(RETURN TO QUIT): ",
                nullptr},
           });
  // Here and for the flags the range message ends its line before the screen is cleared. In the
  // names dialogue it ends in a colon and a blank, with the clearing sequence directly after it,
  // so the expected texts differ.
  const std::string values_again =
      "\r\n      Value should be an integer 1 to 7\r\n" + ValuesScreen();
  EditValues(1,
             {
                 {__LINE__, {""}, ValuesScreen(), nullptr},
                 {__LINE__, {"0"}, ValuesScreen(), nullptr},
                 {__LINE__, {"8", ""}, ValuesScreen() + values_again, nullptr},
                 {__LINE__, {"-1", ""}, ValuesScreen() + values_again, nullptr},
                 {__LINE__,
                  {"2.5", ""},
                  ValuesScreen() + S(kIntMsg) +
                      "\r\n               ENTER NUMBER OF PARAMETER TO BE "
                      "CHANGED (RETURN TO QUIT): ",
                  nullptr},
             });
  const std::string flags_again =
      "\r\n      Value should be an integer 1 to 7\r\n" + FlagsScreen();
  RunCases(EDITFLAGS,
           {
               {__LINE__, {""}, FlagsScreen(), nullptr},
               {__LINE__, {"0"}, FlagsScreen(), nullptr},
               {__LINE__, {"8", ""}, FlagsScreen() + flags_again, nullptr},
               {__LINE__, {"-1", ""}, FlagsScreen() + flags_again, nullptr},
               {__LINE__,
                {"a", ""},
                FlagsScreen() + S(kIntMsg) +
                    "\r\n      ENTER NUMBER OF PARAMETER TO BE CHANGED "
                    "(RETURN TO QUIT): ",
                nullptr},
           });
}

// Covers padding, cutting and refusal. The name is cut to five characters before it is searched
// for a carriage return, so WCSAT followed by one is accepted, whereas W, a carriage return and S
// is refused. An empty line and five blanks both keep the old name.
TEST(EditNames, ChangesOneName) {
  const std::string ask = NamesScreen() + "\r\n      ENTER NEW NAME: ";
  RunCases(EDITNAMES,
           {
               {__LINE__,
                {"3", "A"},
                ask,
                [](models::ParameterSet& p) { p.name(3) = "A    "; }},
               {__LINE__,
                {"7", "KSATURATED"},
                ask,  // the first five kept
                [](models::ParameterSet& p) { p.name(7) = "KSATU"; }},
               {__LINE__, {"1", ""}, ask, nullptr},
               {__LINE__, {"1", "     "}, ask, nullptr},
               // KOLA.CTL holds the names on one line: a carriage return
               // is refused and the name asked for again.
               {__LINE__,
                {"2", "W\rS", "WS"},
                ask + "        Input should not hold a carriage return." +
                    "\r\n\r\n      ENTER NEW NAME: ",
                [](models::ParameterSet& p) { p.name(2) = "WS   "; }},
               {__LINE__, {"2", "WCSAT\r"}, ask,  // past the five kept
                [](models::ParameterSet& p) { p.name(2) = "WCSAT"; }},
           });
}

// Column 1 and column 2 share the rule, and both limits belong to the allowed range. The typed
// value is stored before the check, so after a refused 2 an empty answer leaves 2 in place and the
// same message comes again.
TEST(EditValues, WaterContentsLieBetweenZeroAndOne) {
  const std::string ask = ValuesScreen() + kAskValue;
  EditValues(
      1, {
             {__LINE__,
              {"2", "1"},
              ask,  // both bounds are accepted
              [](models::ParameterSet& p) { p.value(2) = 1.0; }},
             {__LINE__,
              {"1", "0"},
              ask,
              [](models::ParameterSet& p) { p.value(1) = 0.0; }},
             {__LINE__,
              {"2", "1.0001", ".45"},
              ask + S(kWaterContent) + kAskValueAfterLine,
              [](models::ParameterSet& p) { p.value(2) = 0.45; }},
             {__LINE__,
              {"1", "-.01", ".05"},
              ask + S(kWaterContent) + kAskValueAfterLine,
              [](models::ParameterSet& p) { p.value(1) = 0.05; }},
             // The rejected value was stored: an empty answer checks it again.
             {__LINE__,
              {"1", "2", "", ".1"},
              ask + S(kWaterContent) + kAskValueAfterLine + S(kWaterContent) +
                  kAskValueAfterLine,
              [](models::ParameterSet& p) { p.value(1) = 0.1; }},
             // An empty answer leaves a value that passes as it is.
             {__LINE__, {"1", ""}, ask, nullptr},
         });
}

// An empty answer means something different after a failed decode: it repeats the decoding
// message, even though the stored value would pass its rule. On a first prompt the same empty line
// would leave the dialogue.
TEST(EditValues, UndecodableAnswerCountsUntilOneDecodes) {
  const std::string ask = ValuesScreen() + kAskValue;
  EditValues(1, {
                    // abc, then an empty line: the real message twice.
                    {__LINE__,
                     {"1", "abc", "", ".07"},
                     ask + S(kRealMsg) + kAskValueAfterOpen + S(kRealMsg) +
                         kAskValueAfterOpen,
                     [](models::ParameterSet& p) { p.value(1) = 0.07; }},
                    // A failed decode leaves the entry as it was.
                    {__LINE__,
                     {"3", "1.2.3", "0.5"},
                     ask + S(kRealMsg) + kAskValueAfterOpen,
                     [](models::ParameterSet& p) { p.value(3) = 0.5; }},
                    // No decimal point: the digits are the value.
                    {__LINE__,
                     {"7", "250"},
                     ask,
                     [](models::ParameterSet& p) { p.value(7) = 250.0; }},
                });
}

// Columns 3, 6 and 7 share one rule with no upper limit of its own: 3000 is accepted for column 7.
// A higher limit comes from the width of the file's field, which has a separate test.
TEST(EditValues, AlphaLAndConductivityAreZeroOrMore) {
  const std::string ask = ValuesScreen() + kAskValue;
  EditValues(1, {
                    {__LINE__,
                     {"6", "-0.5", "0.5"},
                     ask + S(kNotNegative) + kAskValueAfterLine,
                     [](models::ParameterSet& p) { p.value(6) = 0.5; }},
                    {__LINE__,
                     {"3", "-1", "0"},
                     ask + S(kNotNegative) + kAskValueAfterLine,
                     [](models::ParameterSet& p) { p.value(3) = 0.0; }},
                    {__LINE__,
                     {"7", "-106.1", "3000"},
                     ask + S(kNotNegative) + kAskValueAfterLine,
                     [](models::ParameterSet& p) { p.value(7) = 3000.0; }},
                });
}

// The limits themselves are refused: n = 1 fails under models 3 and 1, and n = 2 fails under model
// 4. Under model 2 the sample's own 1.89 is typed and refused, which shows that the rule looks at
// the model and not at whether n changed.
TEST(EditValues, NRuleFollowsTheModel) {
  const std::string ask = ValuesScreen() + kAskValue;
  EditValues(3, {
                    {__LINE__,
                     {"4", "1", "1.2"},
                     ask + S(kNAboveOne) + kAskValueAfterOpen,
                     [](models::ParameterSet& p) { p.value(4) = 1.2; }},
                });
  EditValues(1, {
                    {__LINE__,
                     {"4", "1.0", "1.01"},
                     ask + S(kNAboveOne) + kAskValueAfterOpen,
                     [](models::ParameterSet& p) { p.value(4) = 1.01; }},
                });
  EditValues(4, {
                    {__LINE__,
                     {"4", "1.5", "2", "2.5"},
                     ask + S(kNAboveTwo) + kAskValueAfterOpen + S(kNAboveTwo) +
                         kAskValueAfterOpen,
                     [](models::ParameterSet& p) { p.value(4) = 2.5; }},
                });
  EditValues(2, {
                    {__LINE__,
                     {"4", "1.89", "3"},
                     ask + S(kNAboveTwo) + kAskValueAfterOpen,
                     [](models::ParameterSet& p) { p.value(4) = 3.0; }},
                });
  // Brooks & Corey: no rule for n, and no sign rule for column 4.
  EditValues(6, {
                    {__LINE__,
                     {"4", "-3"},
                     ask,
                     [](models::ParameterSet& p) { p.value(4) = -3.0; }},
                });
  EditValues(5, {
                    {__LINE__,
                     {"4", "0.5"},
                     ask,
                     [](models::ParameterSet& p) { p.value(4) = 0.5; }},
                });
}

// Pins down that the n rule is tied to the chosen column. Testing it after every change would trap
// the user here, because this call can change m but not n.
TEST(EditValues, MCanBeChangedWhileNBreaksTheNewModelsRule) {
  // n = 0.5 was set under Brooks & Corey; MTYPE has since become 1. A change
  // of m must not be held hostage by n.
  textio::ScriptedConsole screen({"5", "0.3"});
  // Built by hand instead of through RunCases, since the starting table differs from the sample:
  // with n = 0.5 the fourth entry on the screen reads .50.
  models::ParameterSet table = SampleTable();
  table.value(4) = 0.5;
  EDITVALUES(screen.console, table, 1);
  EXPECT_EQ(screen.output(),
            ValuesScreen("            .07 |    .41 |    .08 |    .50 |    .47 "
                         "|    .50 | 106.10") +
                kAskValue);
  EXPECT_EQ(table.value(5), 0.3);
  // The old n has to survive untouched, even though it does not suit model 1.
  EXPECT_EQ(table.value(4), 0.5);
  EXPECT_EQ(screen.terminal.remaining(), 0u);
}

// The values here satisfy their column's own rule, so it is the file's field that refuses them:
// 12000 is not negative, yet 12000.00000 takes eleven characters. Column 5 has no sign rule, which
// is why it serves to reach the lower limit of -999.99999.
TEST(EditValues, RefusesValuesTheControlFileCannotHold) {
  const std::string ask = ValuesScreen() + kAskValue;
  EditValues(1, {
                    {__LINE__,
                     {"7", "12000", "9999.99999"},
                     ask + S(kFileRange) + kAskValueAfterLine,
                     [](models::ParameterSet& p) { p.value(7) = 9999.99999; }},
                    {__LINE__,
                     {"7", "1E10", "10"},
                     ask + S(kFileRange) + kAskValueAfterLine,
                     [](models::ParameterSet& p) { p.value(7) = 10.0; }},
                    {__LINE__,
                     {"5", "-1000", "-999.99999"},
                     ask + S(kFileRange) + kAskValueAfterLine,
                     [](models::ParameterSet& p) { p.value(5) = -999.99999; }},
                    // Stored as zero though it is not: refused, and an empty
                    // answer refuses the stored value again.
                    {__LINE__,
                     {"3", "0.000001", "", "0"},
                     ask + S(kStoredAsZero) + kAskValueAfterLine +
                         S(kStoredAsZero) + kAskValueAfterLine,
                     [](models::ParameterSet& p) { p.value(3) = 0.0; }},
                    {__LINE__,
                     {"3", ".00001"},
                     ask,
                     [](models::ParameterSet& p) { p.value(3) = 0.00001; }},
                });
  // n large enough for its rule but too large for the file.
  EditValues(5, {
                    {__LINE__,
                     {"4", "20000", "2"},
                     ask + S(kFileRange) + kAskValueAfterLine,
                     [](models::ParameterSet& p) { p.value(4) = 2.0; }},
                });
}

// Column 3 already holds 1, so the case that types 2 and then 1 expects the sample back, and the
// next case ends with 0 to show that the second answer is really stored. An empty first answer
// keeps the flag.
TEST(EditFlags, ChangesOneFlag) {
  const std::string ask = FlagsScreen() + kAskValue;
  const std::string zero_or_one = "          Value should be 0 or 1";
  RunCases(EDITFLAGS, {
                          {__LINE__,
                           {"5", "1"},
                           ask,
                           [](models::ParameterSet& p) { p.flag(5) = 1; }},
                          {__LINE__,
                           {"1", "0"},
                           ask,
                           [](models::ParameterSet& p) { p.flag(1) = 0; }},
                          {__LINE__,
                           {"3", "2", "1"},
                           ask + zero_or_one + kAskValueAfterLine,
                           nullptr},
                          {__LINE__,
                           {"3", "2", "0"},
                           ask + zero_or_one + kAskValueAfterLine,
                           [](models::ParameterSet& p) { p.flag(3) = 0; }},
                          {__LINE__,
                           {"7", "x", "1"},
                           ask + S(kIntMsg) + kAskValueAfterOpen,
                           [](models::ParameterSet& p) { p.flag(7) = 1; }},
                          {__LINE__, {"2", ""}, ask, nullptr},
                      });
}

// Each script stops just before a different question, so the next read finds no input. Without the
// exception a loop that asks again would never end.
TEST(CoefficientTables, EndOfKeyboardInputStopsEveryRead) {
  // A smaller record than Case: the output and the table are not compared here, only how the
  // dialogue stops.
  struct EndCase {
    int line;
    const char* dialogue;
    std::vector<std::string> typed;
  };
  const EndCase kCases[] = {
      {__LINE__, "names", {}},     // the column question
      {__LINE__, "names", {"x"}},  // the column question again
      {__LINE__, "names", {"9"}},  // the redrawn screen's question
      {__LINE__, "names", {"2"}},  // the new name
      {__LINE__, "values", {}},
      {__LINE__, "values", {"1"}},         // the new value
      {__LINE__, "values", {"1", "2"}},    // the value asked again
      {__LINE__, "values", {"1", "abc"}},  // asked again after a bad decode
      {__LINE__, "flags", {}},
      {__LINE__, "flags", {"1"}},
      {__LINE__, "flags", {"1", "2"}},
  };
  for (const EndCase& c : kCases) {
    SCOPED_TRACE(c.line);
    textio::ScriptedConsole screen(c.typed);
    models::ParameterSet table = SampleTable();
    // Made a string_view so that the comparisons below look at the characters; comparing the plain
    // pointer with a literal would compare addresses.
    const std::string_view which = c.dialogue;
    try {
      if (which == "names") EDITNAMES(screen.console, table);
      if (which == "values") EDITVALUES(screen.console, table, 1);
      if (which == "flags") EDITFLAGS(screen.console, table);
      // Reached only when the dialogue returned normally, which counts as a failure for these
      // scripts.
      ADD_FAILURE() << "the dialogue went on after the input ended";
    } catch (const textio::FatalInput& e) {
      // Other fatal conditions could use the same exception type, so the exit code is checked as
      // well.
      EXPECT_EQ(e.exit_code(), textio::FatalInput::kInputEnded);
    }
    // One read per typed line plus the one that found the end. For the script 1, 2 that makes
    // three; a fourth would mean that the dialogue tried again after the input had ended.
    EXPECT_EQ(screen.terminal.reads(), c.typed.size() + 1);
  }
}

}  // namespace
}  // namespace frontend
