/*
 * Feeds short texts to the reader and compares points, ids and messages. One table covers the
 * kinds of text that are read, another the errors with their line numbers, whether they belong to
 * the text or to its one sample. The remaining tests cover grouping by id with its limit, odd
 * bytes and very long cells, and the record splitter on its own.
 */
#include "server/paste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace server {
namespace {

using Points = std::vector<std::pair<double, double>>;

// Plain pairs can be compared and printed by the test library.
Points points(const std::vector<analysis::Observation>& obs) {
  Points out;
  for (const analysis::Observation& o : obs) out.emplace_back(o.x, o.y);
  return out;
}

TEST(SamplesOfText, ReadsEachKindOfText) {
  struct Case {
    int line;
    const char* text;
    TextFormat format;
    Points retention;
    Points kd;
  };
  // The last row forces the data file format on a text of numbers only: its first line is then the
  // title, so just the point (10, 0.3) remains. Under kAuto the same text would be three bare
  // columns.
  const Case kCases[] = {
      {__LINE__,
       "h,theta\n1,0.4\n10,0.3\n",
       TextFormat::kAuto,
       {{1, 0.4}, {10, 0.3}},
       {}},
      // Bare columns, split by blanks, tabs or commas; K against h.
      {__LINE__,
       "  1   0.4  \n10\t0.3\n",
       TextFormat::kAuto,
       {{1, 0.4}, {10, 0.3}},
       {}},
      {__LINE__,
       "1,0.4,5\n10,0.3,0.5\n",
       TextFormat::kAuto,
       {{1, 0.4}, {10, 0.3}},
       {{1, 5}, {10, 0.5}}},
      {__LINE__,
       "1;0.4\r\n10;0.3\r\n",
       TextFormat::kColumns,
       {{1, 0.4}, {10, 0.3}},
       {}},
      // A header's units turn values into cm and fractions.
      {__LINE__,
       "\xEF\xBB\xBFh_kPa,theta\n1,0.4\n",
       TextFormat::kAuto,
       {{1e3 / 98.0665, 0.4}},
       {}},
      // A classic data file: the title, retention, a separator, K.
      {__LINE__,
       "a title, with commas\n 1 0.4 1\n 10 0.3 1\n -1 0 0\n 1 5 1\n",
       TextFormat::kAuto,
       {{1, 0.4}, {10, 0.3}},
       {{1, 5}}},
      {__LINE__, "1 0.4 1\n10 0.3 1\n", TextFormat::kDataFile, {{10, 0.3}}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const TextSamples read =
        samples_of_text(c.text, "pasted data", "s", {}, c.format, 10);
    // A fatal check, since front() below needs a sample.
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.samples.size(), 1u);
    const batch::Sample& s = read.samples.front();
    EXPECT_EQ(s.error, std::nullopt);
    EXPECT_EQ(s.id, "s");
    // The numbers are compared exactly, so the conversion from kPa must give the very double of
    // 1e3 / 98.0665, about 10.197 cm.
    EXPECT_EQ(points(s.retention), c.retention);
    EXPECT_EQ(points(s.kd), c.kd);
  }
}

TEST(SamplesOfText, SaysWhatAndWhere) {
  struct Case {
    int line;
    const char* text;
    TextFormat format;
    const char* error;         // of the text
    const char* sample_error;  // of its one sample
  };
  const Case kCases[] = {
      {__LINE__, "", TextFormat::kAuto, "pasted data: no data", ""},
      {__LINE__, " \r\n\n", TextFormat::kAuto, "pasted data: no data", ""},
      {__LINE__, "h,theta\n", TextFormat::kAuto,
       "pasted data: no data below the header", ""},
      {__LINE__, "depth,colour\n1,red\n", TextFormat::kAuto,
       "pasted data: no known column in the header ('depth', 'colour'); see "
       "kolafit fit --help for the column names",
       ""},
      {__LINE__, "1 2 3 4\n", TextFormat::kAuto,
       "pasted data line 1: 4 cells; columns without a header are h, theta "
       "and optionally K",
       ""},
      {__LINE__, "1,0.4\n", TextFormat::kCsv,
       "pasted data line 1: no known column in the header; see kolafit fit "
       "--help for the column names",
       ""},
      {__LINE__, "h,theta\n1,0.4\n\n10,abc\n", TextFormat::kAuto, "",
       "pasted data line 4, column 'theta': \"abc\" is not a number"},
      // A quoted line end: the line of the next record counts it.
      {__LINE__, "id,h,theta\n\"a\nb\",1,0.4\n\"a\nb\",x,0.3\n",
       TextFormat::kAuto, "",
       "pasted data line 4, column 'h': \"x\" is not a number"},
      {__LINE__, "h,theta\n1,0.4\n\"10,0.3\n", TextFormat::kAuto, "",
       "pasted data line 3: a quoted cell is not closed"},
      {__LINE__, "h,theta\n1,0.4\n10,0,3\n", TextFormat::kAuto, "",
       "pasted data line 3: 3 cells where the header has 2 (a decimal comma?)"},
      {__LINE__, "title\n1 0.4 1\n10 x 1\n", TextFormat::kAuto, "",
       "pasted data line 3: not a record of numbers: 10 x 1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const TextSamples read =
        samples_of_text(c.text, "pasted data", "s", {}, c.format, 10);
    EXPECT_EQ(read.error, c.error);
    // Each row expects an error either of the text or of the sample. An error of the text leaves
    // no samples, so there is nothing more to check.
    if (*c.error != '\0') {
      EXPECT_TRUE(read.samples.empty());
      continue;
    }
    ASSERT_EQ(read.samples.size(), 1u);
    EXPECT_EQ(read.samples.front().error.value_or(""), c.sample_error);
  }
}

TEST(SamplesOfText, JoinsRowsBySampleIdInOrderOfFirstAppearance) {
  // The ids come as b, a, b and blank, which makes three samples: both b rows share the first, and
  // the blank id is a sample of its own.
  const char* text = "code,h,theta\nb,1,0.4\na,1,0.5\nb,10,0.3\n, 1, 0.2\n";
  const TextSamples read =
      samples_of_text(text, "t.csv", "t", {}, TextFormat::kAuto, 3);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.samples.size(), 3u);
  EXPECT_EQ(read.samples[0].id, "b");
  EXPECT_EQ(points(read.samples[0].retention), (Points{{1, 0.4}, {10, 0.3}}));
  EXPECT_EQ(read.samples[1].id, "a");
  EXPECT_EQ(read.samples[2].id, "");

  const TextSamples capped =
      samples_of_text(text, "t.csv", "t", {}, TextFormat::kAuto, 2);
  EXPECT_EQ(capped.error,
            "t.csv line 5: more than 2 samples (ids in column 'code')");
  EXPECT_TRUE(capped.samples.empty());
}

TEST(SamplesOfText, LongLinesAndBytesThatAreNoTextStayErrors) {
  const std::string long_cell(1 << 20, '7');
  // Over a million digits and then an x, so the cell is not a number. The length 3 is given
  // because the last piece starts with a zero byte, which would otherwise end it.
  const std::string text =
      "h,theta\n1," + long_cell + "x\n" + std::string("\0\xff\n", 3);
  const TextSamples read =
      samples_of_text(text, "pasted data", "s", {}, TextFormat::kAuto, 1);
  ASSERT_EQ(read.samples.size(), 1u);
  EXPECT_NE(read.samples.front().error.value_or("").find(
                "pasted data line 2, column 'theta'"),
            std::string::npos);
}

TEST(RecordsOf, SplitsAsAFileIsSplit) {
  const std::vector<batch::CsvRecord> records =
      records_of("a,\"b,\"\"c\"\"\"\r\n\r\n  x  y \n", ',');
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields, (std::vector<std::string>{"a", "b,\"c\""}));
  EXPECT_EQ(records[0].line, 1);
  EXPECT_EQ(records[1].fields, (std::vector<std::string>{"  x  y "}));
  EXPECT_EQ(records[1].line, 3);
  // Here the blanks separate: leading ones are skipped, the tab and blank count as one break, and
  // the trailing one adds no third cell.
  const std::vector<batch::CsvRecord> blanks = records_of("  x\t y \n", ' ');
  ASSERT_EQ(blanks.size(), 1u);
  EXPECT_EQ(blanks[0].fields, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace server
