/*
 * Checks the strict reads from both ends: good input must fill the targets, and bad input must
 * throw FatalInput with exactly the expected message. Most failures are run through stop_message,
 * which turns the exception into a string to compare. The last test calls describe_read_fault
 * directly with hand-made faults, so it needs no input at all.
 */
#include "textio/strict_read.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textio/errors.h"
#include "textio/files.h"
#include "textio/testing.h"

namespace textio {
namespace {

constexpr Layout kThreeIntegers{"(3I5)"};
constexpr Layout kRealAndText{"(F10.5,A5)"};

// The message of the FatalInput a read throws, or "no stop".
template <class Read>
std::string stop_message(Read read) {
  try {
    read();
  } catch (const FatalInput& e) {
    // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a function returning a
    // string cannot do.
    EXPECT_EQ(e.exit_code(), FatalInput::kBadInput);
    return e.what();
  }
  return "no stop";
}

TEST(ReadOrStop, GoodLinesAreRead) {
  // In the second line F10.5 takes the first ten columns, "   1.5    ", and A5 the rest. SOIL has
  // four letters, so the text target of width 5 gets a blank at its end.
  MemoryLines lines("    1    2    3\r\n   1.5    SOIL\r\n4 5\r\n6\r\n");
  std::int32_t a = 0, b = 0, c = 0;
  const ReadTarget integers[] = {&a, &b, &c};
  read_or_stop(kThreeIntegers, lines, integers);
  // One sum checks value and order together: 1 + 20 + 300 = 321, while a and b swapped would give
  // 312.
  EXPECT_EQ(a + b * 10 + c * 100, 321);
  double x = 0;
  std::string name;
  const ReadTarget mixed[] = {&x, TextTarget{&name, 5}};
  read_or_stop(kRealAndText, lines, mixed);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(name, "SOIL ");
  read_free_or_stop(lines, integers);  // over two lines
  EXPECT_EQ(a + b * 10 + c * 100, 654);
}

TEST(ReadOrStop, FailuresNameFileLineFieldAndWhatWasFound) {
  struct Case {
    // The row's own __LINE__, traced below so that a failure points to the row and not to the
    // loop.
    int line;
    std::string text;
    bool formatted;
    int skip;  // lines read well first
    std::string want;
  };
  const Case kCases[] = {
      {__LINE__, "    1   x1    3\r\n", true, 0,
       "kola: cannot read KOLA.CTL, line 1, field 2: found 'x1' where an "
       "integer belongs"},
      {__LINE__, "    1    2    3\r\n    1    2  ***\r\n", true, 1,
       "kola: cannot read KOLA.CTL, line 2, field 3: found '***' where an "
       "integer belongs"},
      {__LINE__, "    1    2    3\r\n", true, 1,
       "kola: cannot read KOLA.CTL: it ended early at line 2"},
      {__LINE__, "1 2\r\n", false, 0,
       "kola: cannot read KOLA.CTL: it ended early at line 2"},
      {__LINE__, "1 2.5 3\r\n", false, 0,
       "kola: cannot read KOLA.CTL, line 1, field 2: found '2.5' where an "
       "integer belongs"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    MemoryLines lines(c.text, "KOLA.CTL");
    std::int32_t a = 0, b = 0, d = 0;
    const ReadTarget targets[] = {&a, &b, &d};
    // These reads move the source on to the line under test. They stay outside stop_message, so a
    // stop here fails the test instead of passing for the expected one.
    for (int i = 0; i < c.skip; ++i)
      read_or_stop(kThreeIntegers, lines, targets);
    EXPECT_EQ(stop_message([&] {
                if (c.formatted) {
                  read_or_stop(kThreeIntegers, lines, targets);
                } else {
                  read_free_or_stop(lines, targets);
                }
              }),
              c.want);
  }
}

TEST(ReadOrStop, ReportsRealsAndTheFileByName) {
  ScratchFolder scratch;
  // Two blanks, abc, the control byte and four blanks make the ten columns of F10.5. The report
  // drops the blanks and shows the byte as \x01.
  write_file_bytes("SOIL.DAT", "TITLE\r\n  abc\x01    SOIL\r\n");
  std::optional<FileLines> lines = FileLines::open("SOIL.DAT");
  ASSERT_TRUE(lines);
  ASSERT_TRUE(lines->next_line());
  double x = 0;
  std::string name;
  const ReadTarget targets[] = {&x, TextTarget{&name, 5}};
  EXPECT_EQ(stop_message([&] { read_or_stop(kRealAndText, *lines, targets); }),
            "kola: cannot read SOIL.DAT, line 2, field 1: found 'abc\\x01' "
            "where a real number belongs");
}

TEST(DescribeReadFault, OtherStatuses) {
  std::int32_t i = 0;
  double x = 0;
  // Field 1 is an integer and field 2 a real, so the two out-of-range rows differ in wording by
  // their field number alone.
  const ReadTarget targets[] = {&i, &x};
  struct Case {
    int line;
    ReadFault fault;
    std::string want;
  };
  const Case kCases[] = {
      {__LINE__,
       {kStatusOutOfRange, 3, 1, "99999999999"},
       "kola: cannot read F, line 3, field 1: found '99999999999', a number "
       "too large for an integer"},
      {__LINE__,
       {kStatusOutOfRange, 3, 2, "1E999"},
       "kola: cannot read F, line 3, field 2: found '1E999', a number beyond "
       "the range of reals"},
      {__LINE__,
       {6199, 4, 2, "?"},
       "kola: cannot read F, line 4, field 2: found '?', which cannot be read "
       "(status 6199)"},
      {__LINE__,
       {kStatusEnd, 8, 0, ""},
       "kola: cannot read F: it ended early at line 9"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(describe_read_fault("F", c.fault, targets, 9), c.want);
  }
}

}  // namespace
}  // namespace textio
