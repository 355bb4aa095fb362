/*
 * Compares whole Rendered values, records and open flag together, with expected text. The tables
 * of edit descriptors and moves parse each layout at run time and use a stored __LINE__ to name
 * the failing row, while static_asserts check parsing in constant expressions. Further tests
 * follow a statement to its end, through reversion and through the flattening of arguments. The
 * test of reused storage takes a fresh render as its reference, and the last tests cover the
 * parser's errors and one long prompt.
 */
#include "textio/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace textio {

// GoogleTest finds this by argument-dependent lookup, so it stands in textio beside Rendered and
// not in the unnamed namespace. The quotes make trailing blanks and empty records visible in a
// failure message.
void PrintTo(const Rendered& r, std::ostream* os) {
  *os << (r.open ? "open" : "closed") << " {";
  for (const std::string& s : r.records) *os << "\n  \"" << s << "\"";
  *os << "\n}";
}

namespace {

using Lines = std::vector<std::string>;

// A layout used as the program uses them: parsed in a constant expression.
constexpr Layout kLogLine{"(4X,I3,F11.5,7F8.4)"};
// 4X, I3, F11.5 and 7F8.4 give one node each; the outer parentheses give none.
static_assert(kLogLine.nodes().size() == 4);
static_assert(kLogLine.nodes()[3].repeat == 7);
constexpr Layout kGrouped{"(/,/,5X,'NIT',5X,'SSQ',2X,7(2X,A6))"};
// The nodes before the group are two slashes, 5X, 'NIT', 5X, 'SSQ' and 2X, at indices 0 to 6, so
// the group begins at 7.
static_assert(kGrouped.reversion_point() == 7);

// A malformed layout is not a constant expression, so its constant would not
// build.
struct GoodSource {
  static constexpr const char* kText = "(T10,'It''s',F5.2,\\)";
};
// Differs from GoodSource only in lacking the final ')', so nothing else can account for the
// different result.
struct BadSource {
  static constexpr const char* kText = "(T10,'It''s',F5.2,\\";
};
// A template argument must be a constant expression, so a throw in the parser makes the
// requirement unsatisfied. Because the expression depends on S, that yields false and not a build
// error. The comma operator makes the value true whatever the node count.
template <class S>
concept ConstantLayout = requires {
  typename std::bool_constant<(Layout(S::kText).nodes().size(), true)>;
};
static_assert(ConstantLayout<GoodSource>);
static_assert(!ConstantLayout<BadSource>);

Rendered closed(Lines records) { return {std::move(records), false}; }
Rendered open(Lines records) { return {std::move(records), true}; }

TEST(EditI, RightJustifiesAndFills) {
  struct Case {
    int line;
    const char* layout;
    int value;
    const char* want;
  };
  // The sign takes a column: -10 needs three and overflows I2, while -99 just fits I3. The
  // smallest int needs eleven, ten digits and the sign. It is written as a subtraction because
  // 2147483648 does not fit an int, and the minus is applied only after the literal.
  const Case kCases[] = {
      {__LINE__, "(I3)", 1000, "***"},
      {__LINE__, "(I5)", -7, "   -7"},
      {__LINE__, "(I5)", 0, "    0"},
      {__LINE__, "(I2)", -10, "**"},
      {__LINE__, "(I3)", -99, "-99"},
      {__LINE__, "(I11)", -2147483647 - 1, "-2147483648"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(render(Layout(c.layout), c.value), closed({c.want}));
  }
}

// The zero before the point is left out, as in .5000, unless no decimals follow: F5.0 gives "0.".
// A negative value that rounds to zero loses its sign.
TEST(EditF, RoundsAndFills) {
  struct Case {
    int line;
    const char* layout;
    double value;
    const char* want;
  };
  // Whether a value fits is decided after rounding: 99.999 becomes 100.00, six characters, so F5.2
  // fills with asterisks, F6.2 just holds it, and the negative one needs F7.2. In F3.2, .99 fits
  // but 1.00 does not. The double nearest 2.675 lies slightly below it, yet 2.68 is wanted, so
  // rounding the exact binary value would fail here.
  const Case kCases[] = {
      {__LINE__, "(F10.4)", 0.5, "     .5000"},
      {__LINE__, "(F5.2)", 0.065, "  .07"},
      {__LINE__, "(F6.2)", 0.0, "   .00"},
      {__LINE__, "(F12.4)", -0.2, "      -.2000"},
      {__LINE__, "(F5.0)", 0.3, "   0."},
      {__LINE__, "(F5.0)", 0.6, "   1."},
      {__LINE__, "(F5.0)", -0.3, "   0."},
      {__LINE__, "(F5.2)", -0.004, "  .00"},
      {__LINE__, "(F5.2)", -0.0, "  .00"},
      {__LINE__, "(F6.2)", 2.675, "  2.68"},  // printf says 2.67
      {__LINE__, "(F5.2)", 99.999, "*****"},
      {__LINE__, "(F6.2)", 99.999, "100.00"},
      {__LINE__, "(F6.2)", -99.999, "******"},
      {__LINE__, "(F7.2)", -99.999, "-100.00"},
      {__LINE__, "(F3.2)", 0.999, "***"},  // rounds to 1.00
      {__LINE__, "(F3.2)", 0.994, ".99"},
      {__LINE__, "(F10.5)", 1.0 / 3.0, "    .33333"},
      {__LINE__, "(F11.5)", 12345.678905, "12345.67891"},
      {__LINE__, "(F8.4)", 1e300, "********"},
      {__LINE__, "(F8.4)", 1e-300, "   .0000"},
      // Beyond 16 significant digits the rest are zeros, never noise.
      {__LINE__, "(F22.3)", 123456789012345678.0, "123456789012345700.000"},
      {__LINE__, "(F8.4)", std::numeric_limits<double>::quiet_NaN(),
       "********"},
      {__LINE__, "(F8.4)", std::numeric_limits<double>::infinity(), "********"},
      {__LINE__, "(F8.4)", -std::numeric_limits<double>::infinity(),
       "********"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(render(Layout(c.layout), c.value), closed({c.want}));
  }
}

TEST(EditE, SignificandExponentAndFill) {
  struct Case {
    int line;
    const char* layout;
    double value;
    const char* want;
  };
  // A nonzero significand lies from .1 up to 1, so 12.34 is .1234E+02. A three-digit exponent
  // takes the place of the E: 9.99996e98 is .999996E+99, rounds up to 1.0000 and becomes
  // .1000+100. In the other direction 9.99996e-101 carries from -100 to -99 and regains the E.
  // With its sign -.1234E+02 has ten characters, so E10.4 holds it and E9.4 does not. The literal
  // 5e-324 is stored as the smallest subnormal, about 4.941e-324.
  const Case kCases[] = {
      {__LINE__, "(E12.4)", 12.34, "   .1234E+02"},
      {__LINE__, "(E12.4)", 0.000015, "   .1500E-04"},
      {__LINE__, "(E12.4)", 0.0, "   .0000E+00"},
      {__LINE__, "(E12.4)", -0.0, "   .0000E+00"},
      {__LINE__, "(E12.4)", 1.0E-20, "   .1000E-19"},
      {__LINE__, "(E12.4)", 1.0E+150, "   .1000+151"},
      {__LINE__, "(E12.4)", 1.0E-150, "   .1000-149"},
      {__LINE__, "(E12.4)", -1.0E-150, "  -.1000-149"},
      {__LINE__, "(E12.4)", 1.0, "   .1000E+01"},
      {__LINE__, "(E12.4)", 0.1, "   .1000E+00"},
      {__LINE__, "(E12.4)", -12.34, "  -.1234E+02"},
      {__LINE__, "(E12.4)", 0.99996, "   .1000E+01"},  // carry lifts it
      {__LINE__, "(E12.4)", 9.99996e99, "   .1000+101"},
      // The carry decides the form: into three digits, or back to two.
      {__LINE__, "(E12.4)", 9.99996e98, "   .1000+100"},
      {__LINE__, "(E12.4)", 9.99996e-101, "   .1000E-99"},
      {__LINE__, "(E12.4)", -9.99996e-101, "  -.1000E-99"},
      {__LINE__, "(E12.4)", 0.12345, "   .1235E+00"},
      {__LINE__, "(E13.4)", 5e-324, "    .4941-323"},
      {__LINE__, "(E8.4)", -12.34, "********"},
      {__LINE__, "(E10.4)", -12.34, "-.1234E+02"},
      {__LINE__, "(E9.4)", -12.34, "*********"},
      {__LINE__, "(E12.4)", std::numeric_limits<double>::quiet_NaN(),
       "************"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(render(Layout(c.layout), c.value), closed({c.want}));
  }
}

TEST(EditA, JustifiesOrCuts) {
  const std::string title(60, 'T');
  // A short text goes to the right of its field. Its own trailing blanks count as text, so five
  // characters in A6 get one blank in front.
  EXPECT_EQ(render(Layout("(A6)"), "WCR  "), closed({" WCR  "}));
  // A text that is too long keeps its left part: 55 of the 60 characters here, all 60 under the
  // bare A below.
  EXPECT_EQ(render(Layout("(A55)"), title), closed({std::string(55, 'T')}));
  EXPECT_EQ(render(Layout("(A)"), title), closed({title}));
  EXPECT_EQ(render(Layout("(1A)"), "ab"), closed({"ab"}));
  // Each repetition takes a new item, so the z cut from "yz" does not move on to a next field.
  EXPECT_EQ(render(Layout("(2A1)"), "x", "yz"), closed({"xy"}));
  // An empty text still fills a field of given width with blanks.
  EXPECT_EQ(render(Layout("(A5)"), ""), closed({"     "}));
}

TEST(Render, LiteralsMovesAndRecords) {
  struct Case {
    int line;
    const char* layout;
    Rendered want;
  };
  const Case kCases[] = {
      {__LINE__, "(/,/,5X,'A')", closed({"", "", "     A"})},
      {__LINE__, "(10(/),14X,'X')",
       closed({"", "", "", "", "", "", "", "", "", "", "              X"})},
      {__LINE__, "('It''s',1X,'''')", closed({"It's '"})},
      {__LINE__, "(T56,':',T56,':')", closed({std::string(55, ' ') + ":"})},
      {__LINE__, "(T8,'ABCDEF',T10,'x')", closed({"       ABxDEF"})},
      {__LINE__, "('A',10X)", closed({"A"})},  // a move adds no blanks
      {__LINE__, "('A',T40)", closed({"A"})},
      {__LINE__, "(5X)", closed({""})},
      {__LINE__, "(1X,'*',68X,'*')",
       closed({" *" + std::string(68, ' ') + "*"})},
      {__LINE__, "(5X,13('='))", closed({"     " + std::string(13, '=')})},
      {__LINE__, "(20('*'),'  A  ',2('-'))",
       closed({std::string(20, '*') + "  A  --"})},
      {__LINE__, "('A',/)", closed({"A", ""})},
      {__LINE__, "(/)", closed({"", ""})},
      {__LINE__, "('A'/'B')", closed({"A", "B"})},
      {__LINE__, "('A',\\)", open({"A"})},
      {__LINE__, "(/,1X,T8,'ENTER NEW NAME: ',\\)",
       open({"", "       ENTER NEW NAME: "})},
      {__LINE__, "(T8,'TITLE',T57,':',/,T12,\\)",
       open({"       TITLE" + std::string(44, ' ') + ":", ""})},
      {__LINE__, "('A',I5,\\)", closed({"A"})},  // the \ is never reached
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // There are no items, so a layout runs once to its end unless it meets a data descriptor
    // first, as the last case does at I5.
    EXPECT_EQ(render(Layout(c.layout)), c.want);
  }
}

TEST(Render, StatementEndsAtDescriptorWithoutItem) {
  // Two items, two fields: the text after the last field is still written.
  const Layout between(
      "(T10,'Input should be between',F5.2,' and ',F5.2,': ',\\)");
  EXPECT_EQ(render(between, 0.0, 1.0),
            open({"         Input should be between  .00 and  1.00: "}));
  // One item: the statement stops at the second F5.2.
  EXPECT_EQ(render(between, 0.5),
            closed({"         Input should be between  .50 and "}));
  EXPECT_EQ(
      render(Layout("(8A5)"),
             std::array<std::string, 7>{"a", "b", "c", "d", "e", "f", "g"}),
      closed({"    a    b    c    d    e    f    g"}));
  const double seven[7] = {1, 2, 3, 4, 5, 6, 7};
  // Eight fields and seven items: the walk stops before the eighth field, so the record has 7 * 10
  // = 70 columns and no blank field at its end.
  const Rendered tens = render(Layout("(8F10.5)"), std::span(seven));
  // An ASSERT, because the lines below index records[0] and must not run if there is none.
  ASSERT_EQ(tens.records.size(), 1u);
  EXPECT_EQ(tens.records[0].size(), 70u);
  EXPECT_EQ(tens.records[0].substr(60), "   7.00000");
  EXPECT_EQ(render(Layout("(7I5)"), std::vector<int>{1, 1, 0, 1, 1, 5, 100}),
            closed({"    1    1    0    1    1    5  100"}));
  EXPECT_EQ(render(Layout("(7I5)"), 12345, 99999),
            closed({"1234599999"}));  // a full field touches the one before
  // The first record exists before any descriptor is met, so a statement that stops at once still
  // gives one empty record.
  EXPECT_EQ(render(Layout("(I3)")), closed({""}));
  EXPECT_EQ(render(Layout("('X',I3,'Y')")), closed({"X"}));
}

TEST(Render, RevertsToLastTopLevelGroup) {
  // The only group is the row layout at the end. The title and column heads stand before it, so
  // reversion does not write them again.
  const Layout initial(
      "(/,/,5X,'INITIAL VALUES OF THE COEFFICIENTS',/,5X,34('='),/,5X,'NO',"
      "6X,'NAME',8X,'INITIAL VALUE',3X,'INDEX',/,(4X,I3,5X,A6,4X,F12.4,7X,"
      "I3))");
  // Four items per row, 28 in all. The last row uses them up exactly at the end of the layout, so
  // no eighth, empty row follows.
  std::vector<Item> items;
  const char* names[7] = {"WCR  ", "WCS  ", "Alpha", "n    ",
                          "m    ", "l    ", "Ks   "};
  for (int k = 1; k <= 7; ++k) {
    items.emplace_back(k);
    items.emplace_back(std::string_view(names[k - 1]));
    items.emplace_back(0.25 * k);
    items.emplace_back(k % 2);
  }
  const Rendered got = render(initial, std::span<const Item>(items));
  // Twelve records: two empty ones, the title, its underline, the column heads and seven rows.
  const Lines want = {
      "",
      "",
      "     INITIAL VALUES OF THE COEFFICIENTS",
      "     ==================================",
      "     NO      NAME        INITIAL VALUE   INDEX",
      // 4X,I3 | 5X | A6 | 4X | F12.4 | 7X | I3
      "      1"
      "     "
      " WCR  "
      "    "
      "       .2500"
      "       "
      "  1",
      "      2"
      "     "
      " WCS  "
      "    "
      "       .5000"
      "       "
      "  0",
      "      3"
      "     "
      " Alpha"
      "    "
      "       .7500"
      "       "
      "  1",
      "      4"
      "     "
      " n    "
      "    "
      "      1.0000"
      "       "
      "  0",
      "      5"
      "     "
      " m    "
      "    "
      "      1.2500"
      "       "
      "  1",
      "      6"
      "     "
      " l    "
      "    "
      "      1.5000"
      "       "
      "  0",
      "      7"
      "     "
      " Ks   "
      "    "
      "      1.7500"
      "       "
      "  1",
  };
  EXPECT_EQ(got, closed(want));

  // Without a group the whole layout starts again on a new record.
  EXPECT_EQ(render(Layout("(1X,2I3)"), 1, 2, 3, 4, 5),
            closed({"   1  2", "   3  4", "   5"}));
  // The group keeps its repeat count on reversion.
  EXPECT_EQ(render(Layout("(4X,I3,2(1X,F4.1))"), 7, 1.0, 2.0, 3.0, 4.0),
            closed({"      7  1.0  2.0", "  3.0  4.0"}));
  // Items running out exactly at the end: the trailing / still acts.
  EXPECT_EQ(render(Layout("(I2,/)"), 1, 2), closed({" 1", "", " 2", ""}));
  // A layout with nothing to take items writes itself once.
  EXPECT_EQ(render(Layout("('A')"), 1, 2), closed({"A"}));
}

TEST(Render, FlattensEveryKindOfArgument) {
  const std::array<std::string, 2> names = {"ab", "cd"};
  const std::vector<double> b = {0.5, 1.5};
  const std::array<int, 2> flags = {1, 0};
  const std::string title = "T";
  const std::string_view view = "V";
  // long and short must arrive as 32-bit integers and float as double, since Item has no other
  // number types.
  const long big = 12;
  const float f = 0.5f;
  const short s = 3;
  // Twelve items meet twelve fields, so one record results; an argument dropped or split in the
  // wrong place would shift the later ones into fields of another type.
  EXPECT_EQ(render(Layout("(2A3,2F4.1,2I2,3A2,I3,F4.1,I2)"), names, b,
                   std::span<const int>(flags), title, view, "L", big, f, s),
            closed({" ab cd  .5 1.5 1 0 T V L 12  .5 3"}));
  // The iteration log line with the free coefficients of a run.
  const double coefficients[7] = {0.5, 1.5};
  // The span covers two of the seven coefficients, so 7F8.4 stops after the second and the zeros
  // behind them are not written.
  EXPECT_EQ(
      render(kLogLine, 3, 0.123456, std::span<const double>(coefficients, 2)),
      closed({"      3     .12346   .5000  1.5000"}));
  // An integer under F or E is written as a real.
  EXPECT_EQ(render(Layout("(F5.1,E10.3)"), 2, 3), closed({"  2.0  .300E+01"}));
  // A layout built at run time keeps its own copy of the string.
  const Layout copied{std::string("('ok',I2)")};
  EXPECT_EQ(render(copied, 5), closed({"ok 5"}));
}

// A Rendered reused for every render keeps storage, never text: each result
// equals a fresh render, whatever longer, shorter, open or multi-record
// results came before it.
TEST(Render, IntoReusedStorageLeavesNothingBehind) {
  struct Case {
    int line;
    Layout layout;
    std::vector<Item> items;
  };
  // The cases differ in how a record gets its length. (5X) only moves and gives an empty record,
  // while (10X,A) with an empty text gives ten blanks. T2 after T20 must leave the length at 20
  // and columns 3 to 19 blank. In (F5.2,T1,I2) the integer overwrites the first two columns of "
  // 1.50", giving " 3.50".
  const Case kCases[] = {
      {__LINE__, Layout("(5X,67('*'),/,5X,'*',65X,'*')"), {}},
      {__LINE__,
       Layout("(4X,I3,E14.4,4F10.4)"),
       {7, 0.1, -1.0, 0.43, 0.44, -0.01}},
      {__LINE__, Layout("('A',\\)"), {}},
      {__LINE__, Layout("(T20,'x',T2,'y')"), {}},
      {__LINE__, Layout("(1X,2I3)"), {1, 2, 3, 4, 5}},
      {__LINE__, Layout("(5X)"), {}},
      {__LINE__, Layout("(A)"), {std::string_view("")}},
      {__LINE__, Layout("(10X,A)"), {std::string_view("")}},
      {__LINE__, Layout("('',5X,'')"), {}},
      {__LINE__, Layout("(F5.2,T1,I2)"), {1.5, 3}},
      {__LINE__, Layout("(/,/)"), {}},
  };
  // Declared outside both loops so that text, record count and open flag of one case are what the
  // next one has to overwrite.
  Rendered reused;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
      // Forwards, then backwards: every case follows a longer and a shorter
      // one.
      const Case& c = kCases[pass == 0 ? i : std::size(kCases) - 1 - i];
      SCOPED_TRACE(c.line);
      render_into(reused, c.layout, std::span<const Item>(c.items));
      // The fresh render starts from an empty Rendered, so a difference can only come from what
      // the reused one held before.
      EXPECT_EQ(reused, render(c.layout, std::span<const Item>(c.items)));
    }
  }
  // The variadic form too, after a record of three.
  render_into(reused, Layout("(I2)"), 1, 2, 3);
  // The call before left three records; this one must cut them to one and overwrite its text.
  render_into(reused, Layout("(I2,F5.1)"), 4, 2.5);
  EXPECT_EQ(reused, closed({" 4  2.5"}));
}

TEST(Render, FreeText) {
  // Eight blanks in the text and nine in the record: the added one takes column 1.
  EXPECT_EQ(free_text("        Input should be a positive number."),
            closed({"         Input should be a positive number."}));
}

TEST(Layout, RejectsMalformedStrings) {
  // Each string breaks one rule. F10 lacks its point, F10. its decimals, and E12,4 has a comma for
  // the point. A count needs something to repeat, so (5) fails at the ')', and it must not be
  // zero. The nested one opens eight groups inside the outermost parentheses, one more than
  // allowed, and 99999 passes kMaxWidth at its fifth digit.
  const char* const kBad[] = {
      "",
      "I5",
      "(I5",
      "(I5))",
      "(I0)",
      "(F10)",
      "(F10.)",
      "(E12,4)",
      "(Q5)",
      "(X)",
      "(T)",
      "(T0)",
      "('abc)",
      "(I5 I5)",
      "(I5,)",
      "(0(I5))",
      "(2'a')",
      "(5)",
      "(1(2(3(4(5(6(7(8(I1)))))))))",
      "(I99999)",
      "(,I5)",
  };
  for (const char* bad : kBad) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Layout{std::string(bad)}, std::invalid_argument);
  }
  // 2002 characters, so the length check throws before a single slash is parsed.
  EXPECT_THROW(Layout{"(" + std::string(2000, '/') + ")"},
               std::invalid_argument);
  std::string many = "(";
  // The loop gives 200 nodes and the closing 1X is the 201st. The string has only 604 characters,
  // so it is the node limit that throws and not the length.
  for (int i = 0; i < Layout::kMaxNodes; ++i) many += "1X,";
  many += "1X)";
  EXPECT_THROW(Layout{many}, std::invalid_argument);
}

TEST(Layout, TakesTheSystemsLongestForms) {
  // The model-choice prompt: many literals and tabs in one layout.
  const Layout choice(
      "(T8,'TYPE OF RETENTION/CONDUCTIVITY MODEL:',/,T10,'1. Retention: van "
      "Genuchten',/,T10,'   Conductivity: Mualem',/,T10,'2. Retention: van "
      "Genuchten',/,T10,'   Conductivity: Burdine',/,T10,'3. Retention: van "
      "Genuchten with m=1-1/n',/,T10,'   Conductivity: Mualem',/,T10,'4. "
      "Retention: van Genuchten with m=1-2/n',/,T10,'   Conductivity: "
      "Burdine',/,T10,'5. Retention: Brooks & Corey',/,T10,'   Conductivity: "
      "Mualem',/,T10,'6. Retention: Brooks & Corey',/,T10,'   Conductivity: "
      "Burdine',/,T8,'INPUT YOUR CHOICE (1 - 6)',T57,':',\\)");
  const Rendered r = render(choice);
  // Thirteen slashes make fourteen records: the heading, two lines for each of six models, and the
  // prompt. Asserted first because records 5 and 13 are indexed below.
  ASSERT_EQ(r.records.size(), 14u);
  EXPECT_TRUE(r.open);
  EXPECT_EQ(r.records[5], "         3. Retention: van Genuchten with m=1-1/n");
  // The prompt text takes columns 8 to 32 and T57 places the colon, which leaves 24 blanks between
  // them.
  EXPECT_EQ(r.records[13],
            "       INPUT YOUR CHOICE (1 - 6)" + std::string(24, ' ') + ":");
}

}  // namespace
}  // namespace textio
