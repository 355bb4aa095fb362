/*
 * Checks line splitting, formatted reads and free-form reads against literal inputs held in
 * memory, without touching a disk file. Most tests walk a table: each row gives an input, the
 * status it must return and the values it must leave behind. The field tests for I, F and A go
 * through decode, which wraps one line as a source. The tests about records and free-form input
 * pass a MemoryLines along from read to read, so there the order of the calls decides which line
 * each one sees.
 */
#include "textio/reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace textio {
namespace {

using Lines = std::vector<std::string>;

// Takes the source by value, so it drains its own object and the caller's position does not move.
// An empty line comes back as an optional holding "", which counts as true, so only the real end
// of the text stops the loop.
Lines all_lines(MemoryLines source) {
  Lines out;
  while (std::optional<std::string> line = source.next_line()) {
    out.push_back(*line);
  }
  return out;
}

TEST(MemoryLines, SplitsAtCrLfAndCrLf) {
  struct Case {
    // Holds __LINE__ of the row itself. SCOPED_TRACE adds it to a failure message, which would
    // otherwise name only the shared check in the loop.
    int line;
    std::string text;
    Lines want;
  };
  // In "a\r\r\nb" the first CR is followed by another CR, not LF, so it ends "a" alone; the second
  // pairs with the LF and ends an empty line. The row holding a NUL passes its length, 5, because
  // a string built from a bare literal would stop at the NUL.
  const Case kCases[] = {
      {__LINE__, "", {}},
      {__LINE__, "a", {"a"}},
      {__LINE__, "a\r\n", {"a"}},
      {__LINE__, "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {__LINE__, "\n\n", {"", ""}},
      {__LINE__, "\r\n", {""}},
      {__LINE__, "a\r", {"a"}},
      {__LINE__, "a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
      {__LINE__, "a\r\r\nb", {"a", "", "b"}},
      {__LINE__,
       std::string("x\0y\n\xff", 5),
       {std::string("x\0y", 3), "\xff"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(all_lines(MemoryLines(c.text)), c.want);
  }
  // The line number counts lines already handed out: 0 before the first call, 2 after two.
  MemoryLines counted("a\nb\n", "KOLA.CTL");
  EXPECT_EQ(counted.name(), "KOLA.CTL");
  EXPECT_EQ(counted.line_number(), 0);
  (void)counted.next_line();
  (void)counted.next_line();
  EXPECT_EQ(counted.line_number(), 2);
  EXPECT_EQ(counted.next_line(), std::nullopt);
}

TEST(ReadI, FieldsAndStatuses) {
  struct Case {
    int line;
    const char* layout;
    std::string input;
    int status;
    int want;  // when status is 0
  };
  // Fields are cut by column before they are parsed: "1.5" through I2 is the field "1.", still no
  // integer. In "('ab',I2)" the literal only moves the position past two columns, and the "xx"
  // there is not compared with it. The smallest integer is written as -2147483647 - 1 because the
  // literal 2147483648 does not fit a 32-bit int before the minus sign applies.
  const Case kCases[] = {
      {__LINE__, "(I5)", "", kStatusOk, 0},
      {__LINE__, "(I5)", "     ", kStatusOk, 0},
      {__LINE__, "(I5)", "   42", kStatusOk, 42},
      {__LINE__, "(I5)", "42", kStatusOk, 42},  // short line: blanks
      {__LINE__, "(I5)", " 1 2 ", kStatusOk, 12},
      {__LINE__, "(I5)", "  -12", kStatusOk, -12},
      {__LINE__, "(I5)", "+7", kStatusOk, 7},
      {__LINE__, "(I5)", "123456789", kStatusOk, 12345},  // rest ignored
      {__LINE__, "(I5)", "1.5", kStatusBadInteger, 0},
      {__LINE__, "(I2)", "1.5", kStatusBadInteger, 0},
      {__LINE__, "(I2)", "1.", kStatusBadInteger, 0},
      {__LINE__, "(I2)", "  ", kStatusOk, 0},
      {__LINE__, "(I2)", "3 ", kStatusOk, 3},
      {__LINE__, "(I2)", " 3", kStatusOk, 3},
      {__LINE__, "(I5)", "-", kStatusBadInteger, 0},
      {__LINE__, "(I5)", "1-2", kStatusBadInteger, 0},
      {__LINE__, "(I5)", "a", kStatusBadInteger, 0},
      {__LINE__, "(I5)", "1\t2", kStatusBadInteger, 0},
      {__LINE__, "(I5)", "NaN", kStatusBadInteger, 0},
      {__LINE__, "(I5)", "Inf", kStatusBadInteger, 0},
      {__LINE__, "(I5)", "*****", kStatusBadInteger, 0},
      {__LINE__, "(I5)", std::string("1\0002", 3), kStatusBadInteger, 0},
      {__LINE__, "(I5)", "1\xb2", kStatusBadInteger, 0},
      {__LINE__, "(I5)", "1,5", kStatusOk, 1},  // the comma ends the field
      {__LINE__, "(I10)", "2147483647", kStatusOk, 2147483647},
      {__LINE__, "(I11)", "-2147483648", kStatusOk, -2147483647 - 1},
      {__LINE__, "(I10)", "2147483648", kStatusOutOfRange, 0},
      {__LINE__, "(I11)", "-2147483649", kStatusOutOfRange, 0},
      {__LINE__, "(I30)", "99999999999999999999999999", kStatusOutOfRange, 0},
      {__LINE__, "(T3,I2)", "xx12", kStatusOk, 12},
      {__LINE__, "(2X,I2)", "xx12", kStatusOk, 12},
      {__LINE__, "('ab',I2)", "xx12", kStatusOk, 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // No row expects -999, so a read that returns success without storing anything is caught.
    std::int32_t value = -999;
    const ReadTarget targets[] = {&value};
    EXPECT_EQ(decode(Layout(c.layout), c.input, targets), c.status);
    // After a failure the item's value is undefined by the contract in the header, so only the
    // status is compared.
    if (c.status == kStatusOk) {
      EXPECT_EQ(value, c.want);
    }
  }
}

TEST(ReadF, FieldsAndStatuses) {
  struct Case {
    int line;
    const char* layout;
    std::string input;
    int status;
    double want;  // when status is 0
  };
  // Digits without a point are scaled by the layout: "12345" through F10.5 is 12345 / 100000 =
  // 0.12345, while a point in the field overrides that. An exponent applies after the scaling, so
  // "123E2" through F10.2 is 1.23 * 100 = 123. The two ends of the range differ: 1E-400 quietly
  // becomes 0, but 1E400 is a failure.
  const Case kCases[] = {
      {__LINE__, "(F10.0)", "", kStatusOk, 0.0},
      {__LINE__, "(F10.0)", "1,5", kStatusOk, 1.0},
      {__LINE__, "(F10.5)", "12345", kStatusOk, 0.12345},
      {__LINE__, "(F10.5)", "1.5", kStatusOk, 1.5},
      {__LINE__, "(F10.0)", "12345", kStatusOk, 12345.0},
      {__LINE__, "(F10.2)", "   -12345", kStatusOk, -123.45},
      {__LINE__, "(F10.5)", " 1 . 5", kStatusOk, 1.5},
      {__LINE__, "(F10.5)", "-.5", kStatusOk, -0.5},
      {__LINE__, "(F10.5)", "+2.", kStatusOk, 2.0},
      {__LINE__, "(F10.5)", "1.5E2", kStatusOk, 150.0},
      {__LINE__, "(F10.5)", "1.5e-2", kStatusOk, 0.015},
      {__LINE__, "(F10.5)", "1.5D2", kStatusOk, 150.0},
      {__LINE__, "(F10.5)", "1.5d+2", kStatusOk, 150.0},
      {__LINE__, "(F10.2)", "123E2", kStatusOk, 123.0},  // scaled, then E
      {__LINE__, "(F10.5)", "0.000", kStatusOk, 0.0},
      {__LINE__, "(F10.5)", "1E-400", kStatusOk, 0.0},  // below the smallest
      {__LINE__, "(F10.5)", "1E400", kStatusOutOfRange, 0.0},
      {__LINE__, "(F20.5)", "1E99999999999999", kStatusOutOfRange, 0.0},
      {__LINE__, "(F10.5)", ".", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "-", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "1.2.3", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "1E", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "1E+", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "E5", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "1.5X", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "1.5+2", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "abc", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "NaN", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "Inf", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "infinity", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "0x1p3", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "**********", kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", std::string("1.\0", 3), kStatusBadReal, 0.0},
      {__LINE__, "(F10.5)", "\xc2\xb5", kStatusBadReal, 0.0},
      {__LINE__, "(E13.4)", "  .1234E+02", kStatusOk, 12.34},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    double value = -999.0;
    const ReadTarget targets[] = {&value};
    EXPECT_EQ(decode(Layout(c.layout), c.input, targets), c.status);
    if (c.status == kStatusOk) {
      // This is exact equality, with no tolerance: the parser must produce the same double as the
      // compiler does for the literal. A parser that is off in the last bit fails here.
      EXPECT_EQ(value, c.want);
    }
  }
}

TEST(ReadA, FitsFieldToText) {
  struct Case {
    int line;
    const char* layout;
    std::string input;
    std::size_t length;
    std::string want;
  };
  // The field is first padded to the layout's width and then fitted to the text. "abc" through A12
  // becomes three letters and nine blanks, and a text of length 5 keeps the last five characters,
  // all blank. A without a width takes the length of the target, so nothing is cut on the left
  // there.
  const Case kCases[] = {
      {__LINE__, "(A5)", "ab", 5, "ab   "},
      {__LINE__, "(A5)", "abcdefg", 5, "abcde"},
      {__LINE__, "(A10)", "DATA.IN", 60, "DATA.IN" + std::string(53, ' ')},
      {__LINE__, "(A12)", "abcdefghijkl", 5, "hijkl"},  // rightmost columns
      {__LINE__, "(A12)", "abc", 5, "     "},  // padded columns count too
      {__LINE__, "(A)", "abcdefg", 5, "abcde"},
      {__LINE__, "(1A)", "ab", 5, "ab   "},
      {__LINE__, "(A)", "", 3, "   "},
      {__LINE__, "(A5)", "1,2", 5, "1,2  "},  // a comma is a character here
      {__LINE__, "(A5)", std::string("\xff\0a", 3), 5,
       std::string("\xff\0a  ", 5)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Starts non-empty so that leftovers would show: the row with empty input and length 3 must
    // turn "old" into three blanks.
    std::string text = "old";
    const ReadTarget targets[] = {TextTarget{&text, c.length}};
    EXPECT_EQ(decode(Layout(c.layout), c.input, targets), kStatusOk);
    EXPECT_EQ(text, c.want);
  }
}

TEST(ReadFormatted, RecordsReversionAndEnd) {
  // Several fields on one line; the comma starts the next field.
  double a = 0;
  std::int32_t i = 0, j = 0;
  {
    // F10.5 takes columns 1 to 10 and I5 the five after them, so the blanks in front of each
    // number belong to its own field.
    const ReadTarget targets[] = {&a, &i};
    EXPECT_EQ(decode(Layout("(F10.5,I5)"), "    1.2345   12", targets),
              kStatusOk);
    EXPECT_EQ(a, 1.2345);
    EXPECT_EQ(i, 12);
  }
  {
    const ReadTarget targets[] = {&i, &j};
    // The comma sits at offset 1, so the second field starts at offset 2 and reads 5. By columns
    // alone it would start past the line's end and read as 0.
    EXPECT_EQ(decode(Layout("(2I5)"), "1,5", targets), kStatusOk);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 5);
  }
  // Characters after the last field are ignored; the next read takes the
  // next line. A / moves on a line, and so does reversion.
  MemoryLines lines("12345\n6\n7\n8\n9\n10\n");
  const Layout i2("(I2)");
  const ReadTarget one[] = {&i};
  EXPECT_EQ(read_formatted(i2, lines, one), kStatusOk);
  EXPECT_EQ(i, 12);
  const ReadTarget two[] = {&i, &j};
  // This one read consumes two lines, "6" and "7", since the slash asks the source for another
  // record.
  EXPECT_EQ(read_formatted(Layout("(I2,/,I2)"), lines, two), kStatusOk);
  EXPECT_EQ(i, 6);
  EXPECT_EQ(j, 7);
  // One descriptor serves two items, so the layout starts over for the second and takes a fresh
  // line: 8, then 9.
  EXPECT_EQ(read_formatted(i2, lines, two), kStatusOk);
  EXPECT_EQ(i, 8);
  EXPECT_EQ(j, 9);
  // A read of no items still takes a line.
  EXPECT_EQ(read_formatted(Layout("(A)"), lines, {}), kStatusOk);
  // The read of no items used up "10", the last line, so this read meets the end before its first
  // item and reports field 1.
  ReadFault fault;
  EXPECT_EQ(read_formatted(i2, lines, one, &fault), kStatusEnd);
  EXPECT_EQ(fault.status, kStatusEnd);
  EXPECT_EQ(fault.field, 1);
  // A / past the only line of the in-memory channel is its end.
  EXPECT_EQ(decode(Layout("(I2,/,I2)"), " 1", two, &fault), kStatusEnd);
  // The first item was stored before the slash ran out of lines, and it stays. The field number is
  // the count of items done plus one, here 2.
  EXPECT_EQ(i, 1);
  EXPECT_EQ(fault.field, 2);
}

TEST(ReadFormatted, FaultSaysWhere) {
  MemoryLines lines("    1    2\n    3    x\n", "KOLA.CTL");
  std::int32_t v[4] = {};
  const ReadTarget targets[] = {&v[0], &v[1], &v[2], &v[3]};
  ReadFault fault;
  EXPECT_EQ(read_formatted(Layout("(2I5)"), lines, targets, &fault),
            kStatusBadInteger);
  EXPECT_EQ(fault.status, kStatusBadInteger);
  EXPECT_EQ(fault.line, 2);
  EXPECT_EQ(fault.field, 4);
  // The field itself is "    x"; the report drops the blanks around it.
  EXPECT_EQ(fault.found, "x");
  EXPECT_EQ(v[2], 3);
}

TEST(ReadFormatted, LongLinesAreOrdinary) {
  // The trailing bytes lie outside ASCII as well, so both the length and the high-bit characters
  // must pass through unchanged.
  const std::string line = "   77" + std::string(1'000'000, '\xee');
  std::int32_t i = 0;
  std::string text;
  const ReadTarget targets[] = {&i, TextTarget{&text, 3}};
  EXPECT_EQ(decode(Layout("(I5,A3)"), line, targets), kStatusOk);
  EXPECT_EQ(i, 77);
  EXPECT_EQ(text, "\xee\xee\xee");
  double x = 0;
  const ReadTarget real[] = {&x};
  EXPECT_EQ(decode(Layout("(F10.5)"), std::string(1'000'000, '9'), real),
            kStatusOk);
  // Only the first ten of the million nines are in the field: 9999999999 / 100000 = 99999.99999.
  EXPECT_EQ(x, 99999.99999);
}

struct FreeCase {
  int line;
  std::string input;
  int status;
  std::vector<double> want;  // the items after the read; all start at -1
};

TEST(ReadFree, RealsSeparatorsNullsRepeats) {
  // A comma is a null only when no value came since the last comma, and a line end does not reset
  // that: "1\n,2,3" has no null, while "1,\n,3" skips item 2. In "2*,5" the empty repeat skips two
  // items and the comma then only separates, so 5 lands in item 3. The count in "5*7" is capped at
  // the three items, while a count of zero, as in "0*5", is an error.
  const FreeCase kCases[] = {
      {__LINE__, "1 2 3", kStatusOk, {1, 2, 3}},
      {__LINE__, "1,2,3", kStatusOk, {1, 2, 3}},
      {__LINE__, "  1 ,  2 ,3  ", kStatusOk, {1, 2, 3}},
      {__LINE__, "1\t2\t\t3", kStatusOk, {1, 2, 3}},
      {__LINE__, "1\n\n\n2\r\n3", kStatusOk, {1, 2, 3}},  // empty lines skipped
      {__LINE__, "1,\n2,3", kStatusOk, {1, 2, 3}},
      {__LINE__, "1\n,2,3", kStatusOk, {1, 2, 3}},
      {__LINE__, "1,,3", kStatusOk, {1, -1, 3}},
      {__LINE__, ",2,3", kStatusOk, {-1, 2, 3}},
      {__LINE__, "1,\n,3", kStatusOk, {1, -1, 3}},
      {__LINE__, "1 2 /", kStatusOk, {1, 2, -1}},
      {__LINE__, "1/2 3", kStatusOk, {1, -1, -1}},
      {__LINE__, "/", kStatusOk, {-1, -1, -1}},
      {__LINE__, "3*7", kStatusOk, {7, 7, 7}},
      {__LINE__, "2*7 8", kStatusOk, {7, 7, 8}},
      {__LINE__, "5*7", kStatusOk, {7, 7, 7}},
      {__LINE__, "2*,5", kStatusOk, {-1, -1, 5}},
      {__LINE__, "2* 5", kStatusOk, {-1, -1, 5}},
      {__LINE__, "12345 1.5 -.5E1", kStatusOk, {12345, 1.5, -5}},  // unscaled
      {__LINE__, "1d2 1e-2 +3.", kStatusOk, {100, 0.01, 3}},
      {__LINE__, "1 2 3 4 5", kStatusOk, {1, 2, 3}},
      {__LINE__, "abc", kStatusBadReal, {-1, -1, -1}},
      {__LINE__, "1 NaN", kStatusBadReal, {1, -1, -1}},
      {__LINE__, "1 2 Inf", kStatusBadReal, {1, 2, -1}},
      {__LINE__, "infinity", kStatusBadReal, {-1, -1, -1}},
      {__LINE__, "1 2;3", kStatusBadReal, {1, -1, -1}},
      {__LINE__, "0*5", kStatusBadReal, {-1, -1, -1}},
      {__LINE__, "x*5", kStatusBadReal, {-1, -1, -1}},
      {__LINE__, "1 1e400", kStatusOutOfRange, {1, -1, -1}},
      {__LINE__, "1 -1e400", kStatusOutOfRange, {1, -1, -1}},
      {__LINE__, "1 1e-400 3", kStatusOk, {1, 0, 3}},
      {__LINE__, std::string("1 2\0 3", 6), kStatusBadReal, {1, -1, -1}},
      {__LINE__, "", kStatusEnd, {-1, -1, -1}},
      {__LINE__, "1 2", kStatusEnd, {1, 2, -1}},  // what was read stays
      {__LINE__, "\n\n", kStatusEnd, {-1, -1, -1}},
      {__LINE__,
       "1," + std::string(100'000, ' ') + "2 3",
       kStatusOk,
       {1, 2, 3}},
      {__LINE__, "1 " + std::string(5000, '9'), kStatusOutOfRange, {1, -1, -1}},
      {__LINE__, "0." + std::string(5000, '0') + "1 2 3", kStatusOk, {0, 2, 3}},
  };
  for (const FreeCase& c : kCases) {
    SCOPED_TRACE(c.line);
    std::vector<double> got(3, -1.0);
    const ReadTarget targets[] = {&got[0], &got[1], &got[2]};
    MemoryLines lines(c.input);
    EXPECT_EQ(read_free(lines, targets), c.status);
    for (std::size_t k = 0; k < 3; ++k) {
      // After a failure, -1 in a row means "do not check". On success it is compared, which proves
      // that nulls and a slash left the item alone.
      if (c.status != kStatusOk && c.want[k] == -1) continue;  // undefined
      EXPECT_EQ(got[k], c.want[k]) << "item " << k + 1;
    }
  }
}

TEST(ReadFree, Integers) {
  struct Case {
    int line;
    std::string input;
    int status;
    int first;
  };
  // A free-form token runs to the next separator, and a point or an "e" is not one. So "1.5" and
  // "1e2" reach the integer parser whole and fail instead of yielding 1 and leaving the rest.
  const Case kCases[] = {
      {__LINE__, "  -12", kStatusOk, -12},
      {__LINE__, "+5", kStatusOk, 5},
      {__LINE__, "1.5", kStatusBadInteger, 0},
      {__LINE__, "1.", kStatusBadInteger, 0},
      {__LINE__, "1e2", kStatusBadInteger, 0},
      {__LINE__, "abc", kStatusBadInteger, 0},
      {__LINE__, "NaN", kStatusBadInteger, 0},
      {__LINE__, "-", kStatusBadInteger, 0},
      {__LINE__, "2147483647", kStatusOk, 2147483647},
      {__LINE__, "2147483648", kStatusOutOfRange, 0},
      {__LINE__, "-2147483649", kStatusOutOfRange, 0},
      {__LINE__, std::string(10'000, '7'), kStatusOutOfRange, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    std::int32_t value = -1;
    const ReadTarget targets[] = {&value};
    MemoryLines lines(c.input);
    EXPECT_EQ(read_free(lines, targets), c.status);
    if (c.status == kStatusOk) {
      EXPECT_EQ(value, c.first);
    }
  }
}

TEST(ReadFree, SevenSettingsOverLines) {
  // The line-6 integers of the control file, spread over two lines, with a
  // value that touches the one before it and the next line left alone.
  MemoryLines lines("    3    1\n    0    1    1    5  100   99\nnext\n");
  std::int32_t v[7] = {};
  const ReadTarget targets[] = {&v[0], &v[1], &v[2], &v[3],
                                &v[4], &v[5], &v[6]};
  // ASSERT leaves the test at once, so the values and the following line are not compared after a
  // failed read.
  ASSERT_EQ(read_free(lines, targets), kStatusOk);
  // The extra parentheses keep the commas inside the braces from being taken as separate macro
  // arguments.
  EXPECT_EQ(std::vector<int>(v, v + 7),
            (std::vector<int>{3, 1, 0, 1, 1, 5, 100}));
  EXPECT_EQ(lines.next_line(), "next");  // the rest of the line was skipped
}

TEST(ReadFree, ErrorSkipsRestOfLineAndSaysWhere) {
  MemoryLines lines("1 x 3\n4\n", "DATA.IN");
  std::int32_t v[3] = {};
  const ReadTarget targets[] = {&v[0], &v[1], &v[2]};
  ReadFault fault;
  // The line being read is local to read_free, so its remainder, "x 3", is gone when the call
  // returns. The next read therefore begins at "4" and does not trip over the same token.
  EXPECT_EQ(read_free(lines, targets, &fault), kStatusBadInteger);
  EXPECT_EQ(fault.status, kStatusBadInteger);
  EXPECT_EQ(fault.line, 1);
  EXPECT_EQ(fault.field, 2);
  EXPECT_EQ(fault.found, "x");
  const ReadTarget one[] = {&v[0]};
  EXPECT_EQ(read_free(lines, one), kStatusOk);
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(read_free(lines, one, &fault), kStatusEnd);
  EXPECT_EQ(fault.status, kStatusEnd);
}

// "A*B" has no digits before the asterisk, so for a text target it is kept as it stands, where a
// number would fail. In "2*'x'" the count is split off first and the quotes are removed for each
// item. Unlike the A field, a free-form text that is too long loses its right end: "plain" becomes
// "pla".
TEST(ReadFree, Texts) {
  MemoryLines lines("'it''s a' plain A*B 2*'x'\n");
  std::string a, b, c, d, e;
  const ReadTarget targets[] = {TextTarget{&a, 6}, TextTarget{&b, 3},
                                TextTarget{&c, 4}, TextTarget{&d, 2},
                                TextTarget{&e, 2}};
  ASSERT_EQ(read_free(lines, targets), kStatusOk);
  EXPECT_EQ(a, "it's a");
  EXPECT_EQ(b, "pla");
  EXPECT_EQ(c, "A*B ");
  EXPECT_EQ(d, "x ");
  EXPECT_EQ(e, "x ");
}

}  // namespace
}  // namespace textio
