/*
 * Checks markup parsing, escaping, script sizes, widths and wrapping without a renderer: a
 * fixed-advance measure makes the expected widths countable by hand. The parsing and wrapping
 * tests run tables of cases, each carrying its own source line, which SCOPED_TRACE prints on
 * failure. PrintTo makes a mismatched run readable.
 */
#include "plot/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plot {

// googletest finds this by argument-dependent lookup, so it has to stand in TextRun's own
// namespace, outside the unnamed one.
void PrintTo(const TextRun& run, std::ostream* os) {
  *os << "{\"" << run.text << "\", "
      << (run.shift == Shift::kRaised    ? "raised"
          : run.shift == Shift::kLowered ? "lowered"
                                         : "plain")
      << "}";
}

namespace {

using Runs = std::vector<TextRun>;
constexpr Shift kUp = Shift::kRaised;
constexpr Shift kDown = Shift::kLowered;
constexpr Shift kPlain = Shift::kNone;

// Every character half the font size wide.
class HalfEm final : public TextMeasure {
 public:
  double width(std::string_view text, double size) const override {
    double n = 0;
    // Continuation bytes (10xxxxxx) are not counted, so the two bytes of θ or the three of − add
    // one character.
    for (const char c : text)
      n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n * size / 2;
  }
};

TEST(ParseMarkup, MarksRaiseAndLower) {
  struct Case {
    int line;
    std::string markup;
    Runs want;
  };
  // The FF byte before `b` ends its own literal because a hex escape would otherwise take the `b`
  // as another digit. A trailing backslash has nothing to take and stays as text.
  const Case kCases[] = {
      {__LINE__,
       "water content θ (cm³/cm³)",
       {{"water content θ (cm³/cm³)", kPlain}}},
      {__LINE__, "10^{−3}", {{"10", kPlain}, {"−3", kUp}}},
      {__LINE__,
       "θ_{r} = 0.05",
       {{"θ", kPlain}, {"r", kDown}, {" = 0.05", kPlain}}},
      {__LINE__, "R^{2}", {{"R", kPlain}, {"2", kUp}}},
      {__LINE__, "^{a}_{b}", {{"a", kUp}, {"b", kDown}}},
      {__LINE__, "", {}},
      {__LINE__, "^{}", {}},
      // Not marks: no brace, no closing brace, escaped.
      {__LINE__, "a^b_c", {{"a^b_c", kPlain}}},
      {__LINE__, "x^{2", {{"x^{2", kPlain}}},
      {__LINE__, "\\^{x} \\\\ a\\_b", {{"^{x} \\ a_b", kPlain}}},
      {__LINE__, "end\\", {{"end\\", kPlain}}},
      {__LINE__, "}{", {{"}{", kPlain}}},
      // Marks do not nest: the first } ends the mark.
      {__LINE__, "^{a^{b}}", {{"a^{b", kUp}, {"}", kPlain}}},
      // Bytes that would upset cairo become U+FFFD or a blank.
      {__LINE__,
       "a\xFF"
       "b",
       {{"a\uFFFD"
         "b",
         kPlain}}},
      {__LINE__, "\xC3", {{"\uFFFD", kPlain}}},
      {__LINE__,
       "\xED\xA0\x80",
       {{"\uFFFD\uFFFD\uFFFD", kPlain}}},                  // surrogate
      {__LINE__, "\xC0\xAF", {{"\uFFFD\uFFFD", kPlain}}},  // overlong /
      {__LINE__, "tab\there\nnew", {{"tab here new", kPlain}}},
      {__LINE__, "c1\xC2\x85.", {{"c1 .", kPlain}}},
      {__LINE__, "^{\xFF}", {{"\uFFFD", kUp}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse_markup(c.markup), c.want);
  }
}

TEST(EscapeMarkup, ShowsTextAsItIs) {
  for (const std::string text :
       {"A_{1}^{2}", "plain", "back\\slash", "x^", "_", "id_2024^b"}) {
    SCOPED_TRACE(text);
    const Runs runs = parse_markup(escape_markup(text));
    // ASSERT leaves the test on a wrong count, so runs[0] below exists.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (TextRun{text, kPlain}));
  }
}

TEST(FontSize, ScriptsNeverBelowTheLeastSize) {
  EXPECT_EQ((FontSize{20, 8, 0.75}.script()), 15);
  EXPECT_EQ((FontSize{9.5, 8, 0.75}.script()), 8);
  EXPECT_EQ((FontSize{6, 8, 0.75}.script()), 6);  // never above the base
}

TEST(TextWidth, ScriptsAtTheirOwnSize) {
  const HalfEm measure;
  const FontSize font{10, 6, 0.8};
  // The script size is 10 × 0.8 = 8, above the minimum of 6, so each raised character is 4 wide;
  // the minus, three bytes long, counts once.
  EXPECT_EQ(text_width("10^{−3}", font, measure), 2 * 5 + 2 * 4);
  EXPECT_EQ(text_width("θ (cm³)", font, measure), 7 * 5);
  EXPECT_EQ(text_width("", font, measure), 0);
}

TEST(WrapWords, BreaksBetweenWordsToTheWidth) {
  using Lines = std::vector<std::string>;
  const HalfEm measure;
  const FontSize font{10, 8, 0.75};  // 5 per character
  struct Case {
    int line;
    std::string text;
    double width;
    Lines want;
  };
  // At width 60, `not fitted:` takes 55 and adding ` too` would need 75. Scripts are 8 here, hence
  // 4 per character: `θ_{r} is` takes 24, and 49 with ` 0.05`, over 40. The blank in `cm^{3 x}` is
  // inside a mark and does not break it.
  const Case kCases[] = {
      {__LINE__,
       "not fitted: too few points",
       60,
       {"not fitted:", "too few", "points"}},
      {__LINE__, "  many   blanks  ", 100, {"many blanks"}},
      {__LINE__, "averyveryverylongword x", 20, {"averyveryverylongword", "x"}},
      {__LINE__,
       "θ_{r} is 0.05 cm^{3 x}",
       40,
       {"θ_{r} is", "0.05", "cm^{3 x}"}},
      {__LINE__, "", 50, {}},
      {__LINE__, "   ", 50, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(wrap_words(c.text, c.width, font, measure), c.want);
  }
}

}  // namespace
}  // namespace plot
