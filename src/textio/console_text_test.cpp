#include "textio/console_text.h"

#include <gtest/gtest.h>

#include <string>

namespace textio {
namespace {

using namespace std::string_literals;

TEST(ShownOnConsole, ControlCharactersShowAsQuestionMarks) {
  struct Case {
    int line;
    std::string text;
    std::string want;
  };
  const Case kCases[] = {
      {__LINE__, "HOLLERN CLAY", "HOLLERN CLAY"},
      {__LINE__, "", ""},
      // The two sequences of the issue: a new window title, a cleared
      // screen.
      {__LINE__, "\x1b]0;OWNED\x07 TITLE", "?]0;OWNED? TITLE"},
      {__LINE__, "A\x1b[2JB", "A?[2JB"},
      {__LINE__, "TAB\tAND\rCR\nLF\0NUL\x7f"s, "TAB AND?CR?LF?NUL?"},
      {__LINE__, "\x01\x1f ~", "?? ~"},
      // A C1 control in UTF-8 (here CSI, U+009B): one '?' for its two bytes.
      {__LINE__, "A\xc2\x9b[2JB", "A?[2JB"},
      {__LINE__, "\xc2\x80\xc2\x9f", "??"},
      // Letters stay: U+00A0.. in UTF-8, and code-page bytes above 127.
      {__LINE__, "\xc2\xa0 \xc3\xa4 \xe2\x82\xac",
       "\xc2\xa0 \xc3\xa4 \xe2\x82\xac"},
      {__LINE__, "\x84\x9b\xe4\xff", "\x84\x9b\xe4\xff"},
      {__LINE__, "END\xc2", "END\xc2"},  // a lead byte last: no pair
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(shown_on_console(c.text), c.want);
    EXPECT_EQ(has_control_characters(c.text), c.text != c.want);
  }
}

TEST(CutToWidth, EndsWithDotsWithinTheWidth) {
  struct Case {
    int line;
    std::string text;
    std::size_t width;
    std::string want;
  };
  const Case kCases[] = {
      {__LINE__, "1 2 X", 54, "1 2 X"},
      {__LINE__, std::string(54, 'x'), 54, std::string(54, 'x')},
      {__LINE__, std::string(55, 'x'), 54, std::string(51, 'x') + "..."},
      {__LINE__, std::string(100000, '7'), 54, std::string(51, '7') + "..."},
      // A letter of two bytes is not cut in two: one byte fewer is kept.
      {__LINE__, std::string(50, 'x') + "\xc3\xa4" + "yyyy", 54,
       std::string(50, 'x') + "..."},
      {__LINE__, "abcd", 3, "..."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::string cut = cut_to_width(c.text, c.width);
    EXPECT_EQ(cut, c.want);
    EXPECT_LE(cut.size(), c.width);
  }
}

}  // namespace
}  // namespace textio
