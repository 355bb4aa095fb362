/*
 * Checks how CSV tables and classic data files turn into samples, by writing small files to a
 * scratch folder and reading them back through both passes. The helper load() runs index_inputs
 * over the paths and then load_sample on each entry it found, so a test sees the result as a
 * whole. A failure of the first pass leaves just an error text, while trouble in one sample stays
 * in that sample's own error and the rest still load. The tests compare message texts and ids
 * exactly, so a change of wording in the reader shows up here.
 */
#include "batch/inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "textio/testing.h"

namespace batch {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// When error is not empty, samples and notes stay empty, because load() returns before filling
// them. Tests therefore assert on error before they index into samples.
struct Loaded {
  std::string error;  // of the first pass
  std::vector<Sample> samples;
  std::vector<std::string> notes;
};

// Writes the files into a scratch folder, indexes them and loads every
// sample.
Loaded load(const Files& files, const ReadOptions& options = {},
            std::vector<std::string> paths = {}) {
  // Stands before the first write because the files are named without a folder, and stays in scope
  // until the last load_sample has read its rows.
  textio::ScratchFolder folder;
  for (const auto& [name, bytes] : files) textio::write_file_bytes(name, bytes);
  // Without paths of its own a test reads the files in the order listed, which also decides the
  // order of the samples. Giving paths but no files is how a missing file is tried.
  if (paths.empty()) {
    for (const auto& file : files) paths.push_back(file.first);
  }
  Loaded out;
  const InputsRead read = index_inputs(paths, options, nullptr);
  if (!read.inputs) {
    out.error = read.error;
    return out;
  }
  out.notes = read.inputs->notes;
  // The second pass gets the same options as the first, so units and the kind of K/D data are
  // settled alike in both.
  for (const SampleEntry& entry : read.inputs->samples) {
    out.samples.push_back(load_sample(*read.inputs, entry, options));
  }
  return out;
}

std::vector<std::string> ids(const Loaded& loaded) {
  std::vector<std::string> out;
  for (const Sample& s : loaded.samples) out.push_back(s.id);
  return out;
}

// One "(x y w)" per row. std::to_string prints six decimals, so the comparison is no finer than
// that, a negative zero shows as "-0.000000", and a row without a weight shows 0.000000.
std::string points(const std::vector<analysis::Observation>& list) {
  std::string out;
  for (const analysis::Observation& o : list) {
    out += "(" + std::to_string(o.x) + " " + std::to_string(o.y) + " " +
           std::to_string(o.w) + ")";
  }
  return out;
}

TEST(CsvInputs, ByteOrderMarkLineEndsQuotesAndBlankLines) {
  // The byte order mark is a literal of its own: a hex escape takes every hex digit that follows,
  // so joined to "code" it would swallow the "c". The rows mix CRLF and LF, and the last one has
  // no line end.
  const Loaded got = load({{"a.csv",
                            "\xEF\xBB\xBF"
                            "code,h_cm,theta\r\n"
                            "\"s,1\",10,0.4\r\n"
                            "\r\n"
                            "\"s,1\", 100 ,\"0.3\"\r\n"
                            "s\"\"2,1,.2\n"
                            ",,\n"
                            "s\"\"2,2,.1"}});
  ASSERT_EQ(got.error, "");
  // Quotes around a whole cell are removed and protect its comma, while quotes inside an unquoted
  // cell are kept as they stand. The row ",," counts as blank and makes no sample with an empty
  // id.
  EXPECT_EQ(ids(got), (std::vector<std::string>{"s,1", "s\"\"2"}));
  EXPECT_EQ(points(got.samples[0].retention),
            "(10.000000 0.400000 0.000000)(100.000000 0.300000 0.000000)");
  EXPECT_EQ(got.samples[1].retention.size(), 2u);
  for (const Sample& s : got.samples) EXPECT_FALSE(s.error) << *s.error;
}

TEST(CsvInputs, EmptyCellsAreValuesNotMeasured) {
  const Loaded got = load({{"a.csv",
                            "id,h,theta,K,w\n"
                            "1,10,0.4,5,\n"
                            "1,20,,3,2\n"
                            "1,30,0.35,,\n"
                            "1,,0.3,,\n"}});
  ASSERT_EQ(got.samples.size(), 1u);
  const Sample& s = got.samples[0];
  EXPECT_EQ(points(s.retention),
            "(10.000000 0.400000 0.000000)(30.000000 0.350000 0.000000)");
  EXPECT_EQ(points(s.kd),
            "(10.000000 5.000000 0.000000)(20.000000 3.000000 2.000000)");
  EXPECT_EQ(s.kd_kind, KdKind::kKofH);
  // A row that gives no point is counted and its place kept for a message; it is not an error of
  // the sample.
  EXPECT_EQ(s.unpaired_rows, 1);
  EXPECT_EQ(s.first_unpaired, "a.csv line 5");
}

// An unreadable cell names the file, line and column and stops that sample
// only; it is never read as 0.
TEST(CsvInputs, UnreadableCellsSkipTheirSampleOnly) {
  // The __LINE__ of each table row goes into the trace, so a failure points to its case and not
  // just to the loop.
  struct Case {
    int line;
    std::string text;
    std::string want;  // the error of sample "b"
  };
  const Case kCases[] = {
      {__LINE__, "code;h;theta\na;1;0.3\nb;2;0,35\n",
       "x.csv line 3, column 'theta': \"0,35\" is not a number (a decimal "
       "comma?)"},
      {__LINE__, "code,h,theta\na,1,0.3\nb,2,0,35\n",
       "x.csv line 3: 4 cells where the header has 3 (a decimal comma?)"},
      {__LINE__, "code,h,theta\na,1,0.3\nb,n/a,0.3\n",
       "x.csv line 3, column 'h': \"n/a\" is not a number"},
      {__LINE__, "code,h,theta\na,1,0.3\nb,1,inf\n",
       "x.csv line 3, column 'theta': \"inf\" is not a number"},
      {__LINE__, "code,h,theta\na,1,0.3\nb,1e999,0.3\n",
       "x.csv line 3, column 'h': \"1e999\" is not a number"},
      {__LINE__, "code,h,theta\na,1,0.3\nb,1,\"0.3\n",
       "x.csv line 3: a quoted cell is not closed"},
      {__LINE__, "code,h_pF,theta\na,1,0.3\nb,400,0.3\n",
       "x.csv line 3, column 'h_pF': \"400\" pF does not fit a number"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const Loaded got = load({{"x.csv", c.text}});
    ASSERT_EQ(got.error, "");
    ASSERT_EQ(got.samples.size(), 2u);
    // Sample "a" comes from the same file and must keep its one row.
    EXPECT_FALSE(got.samples[0].error);
    EXPECT_EQ(got.samples[0].retention.size(), 1u);
    EXPECT_EQ(got.samples[1].error.value_or(""), c.want);
  }
}

TEST(CsvInputs, NumbersTheCellsMayHold) {
  // A leading plus, a bare leading or trailing point, either case of the exponent and blanks
  // around the number are accepted. "-0" keeps its sign, which points() makes visible.
  const Loaded got =
      load({{"x.csv", "code,h,theta\na,+1e1,.5\na, -0 ,1E-1\na,7.,0\n"}});
  EXPECT_EQ(points(got.samples.at(0).retention),
            "(10.000000 0.500000 0.000000)(-0.000000 0.100000 "
            "0.000000)(7.000000 0.000000 0.000000)");
}

// Files that stop the run before anything is written.
TEST(CsvInputs, FilesThatCannotBeUsed) {
  struct Case {
    int line;
    Files files;
    ReadOptions options;
    std::string want;
  };
  // Each of these options is harmless alone and clashes with the header it is paired with below.
  ReadOptions hour;
  hour.conductivity = parse_unit(Quantity::kConductivity, "cm/h");
  ReadOptions with_id;
  with_id.id_column = "plot";
  ReadOptions d_of_theta;
  d_of_theta.kd = KdKind::kDofTheta;
  d_of_theta.kd_given = true;
  // Several files have a header and no data rows: the header alone is enough to refuse them.
  const Case kCases[] = {
      {__LINE__, {{"a.csv", "plot,psi,wc%\n1,2,3\n"}}, {},
       "a.csv: no known column in the header ('plot', 'psi', 'wc%'); see "
       "kolafit fit --help for the column names"},
      {__LINE__, {{"a.csv", "sample,psi,moisture\n1,2,3\n"}}, {},  // id only
       "a.csv: the columns 'sample' give nothing to fit: retention needs a "
       "head and a water content column, K or D a K or D column"},
      {__LINE__, {{"a.csv", ""}}, {}, "a.csv: the file is empty"},
      {__LINE__, {{"a.csv", "code,h,h_kPa,theta\n"}}, {},
       "a.csv: two columns for one quantity, 'h' and 'h_kPa'"},
      {__LINE__, {{"a.csv", "code,h,theta,K_cm_per_day\n"}}, hour,
       "a.csv: column 'K_cm_per_day' is in cm/d but --k-unit says cm/h"},
      {__LINE__, {{"a.csv", "code,K\n1,2\n"}}, {},
       "a.csv: conductivity column 'K' without a head or water content "
       "column"},
      {__LINE__, {{"a.csv", "code,h,D\n1,2,3\n"}}, {},
       "a.csv: diffusivity column 'D' without a water content column"},
      {__LINE__, {{"a.csv", "code,h,theta\n"}}, with_id,
       "a.csv: no column 'plot' for the sample id (--id)"},
      {__LINE__, {{"a.csv", "code,h,theta,K\n"}}, d_of_theta,
       "a.csv: --kd d-of-theta, but the file has a conductivity column (say "
       "--kd k-of-h or k-of-theta)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(load(c.files, c.options).error, c.want);
  }
  // The path is given but never written, so the text after the colon is the system's own.
  EXPECT_EQ(load({}, {}, {"missing.csv"}).error,
            "cannot open missing.csv: No such file or directory");
}

// Samples in the order of first appearance through the files in the order
// given; retention and K/D joined by id; rows of one id apart still one
// sample.
TEST(CsvInputs, SamplesJoinedByIdInOrderOfFirstAppearance) {
  // ret.csv brings 7 and then 5, and k.csv adds only 9, although 9 is its first row. The last row
  // of 7 comes after the row of 5 and still lands at index 2 of sample 7.
  const Loaded got = load({{"ret.csv",
                            "code,h_cm,theta\n"
                            "7,1,0.4\n7,10,0.3\n"
                            "5,1,0.5\n"
                            "7,100,0.2\n"},
                           {"k.csv",
                            "code,h_cm,K_cm_per_day\n"
                            "9,1,4\n"
                            "5,1,3\n5,10,1\n"}});
  ASSERT_EQ(got.error, "");
  EXPECT_EQ(ids(got), (std::vector<std::string>{"7", "5", "9"}));
  EXPECT_EQ(got.samples[0].retention.size(), 3u);
  EXPECT_EQ(got.samples[0].retention[2].x, 100.0);
  EXPECT_EQ(got.samples[1].retention.size(), 1u);
  EXPECT_EQ(got.samples[1].kd.size(), 2u);
  EXPECT_EQ(got.samples[2].retention.size(), 0u);
  EXPECT_EQ(got.samples[2].kd.size(), 1u);
}

TEST(CsvInputs, TwoKindsOfKdDataAreAnErrorOfThatSample) {
  // Sample 1 has K(h) from the first file when the second brings K(theta), so the error names the
  // row that came later. Sample 2 has one kind only and is untouched.
  const Loaded got = load({{"kh.csv", "code,h,K\n1,10,3\n2,10,3\n"},
                           {"kt.csv", "code,theta,K\n1,0.3,2\n"}});
  ASSERT_EQ(got.samples.size(), 2u);
  EXPECT_EQ(got.samples[0].error.value_or(""),
            "kt.csv line 2: K(theta) data in a sample with K(h) data");
  EXPECT_FALSE(got.samples[1].error);
}

TEST(CsvInputs, UnitsFromColumnNamesAndFlags) {
  ReadOptions percent;
  percent.water_content = parse_unit(Quantity::kWaterContent, "percent");
  percent.head = parse_unit(Quantity::kHead, "kPa");
  const Loaded named = load(
      {{"a.csv", "Sample,H_KPA,Theta_Percent,K_mm_per_h,w\nx,9.80665,40,10,1\n"}});
  ASSERT_EQ(named.error, "");
  // 9.80665 kPa is the pressure of 100 cm of water, 40 percent is 0.4, and 10 mm/h is 1 cm/h or 24
  // cm/d. The header is in mixed case, so names match without regard to it.
  EXPECT_NEAR(named.samples[0].retention[0].x, 100.0, 1e-12);
  EXPECT_NEAR(named.samples[0].retention[0].y, 0.4, 1e-15);
  EXPECT_NEAR(named.samples[0].kd[0].y, 24.0, 1e-12);
  // Here the bare "h" takes its unit from the option, while the unit in "theta_percent" agrees
  // with the one given.
  const Loaded flagged =
      load({{"a.csv", "code,h,theta_percent\nx,9.80665,40\n"}}, percent);
  ASSERT_EQ(flagged.error, "");
  EXPECT_NEAR(flagged.samples[0].retention[0].x, 100.0, 1e-12);
  EXPECT_NEAR(flagged.samples[0].retention[0].y, 0.4, 1e-15);
}

TEST(CsvInputs, AColumnWithAnUnknownUnitIsIgnoredWithANote) {
  // An unknown suffix drops the column and not the file. With its K column gone the sample keeps
  // its retention and has no K/D rows.
  const Loaded got =
      load({{"a.csv", "code,h,theta,theta_sat,K_cm_per_week\n1,1,0.3,0.5,2\n"}});
  ASSERT_EQ(got.error, "");
  EXPECT_EQ(got.notes,
            (std::vector<std::string>{
                "a.csv: column 'theta_sat' ignored: 'sat' is not a unit of "
                "water content",
                "a.csv: column 'K_cm_per_week' ignored: 'cm_per_week' is not "
                "a unit of conductivity"}));
  EXPECT_TRUE(got.samples[0].kd.empty());
}

TEST(CsvInputs, WithoutAnIdColumnTheFileIsOneSample) {
  ReadOptions plot;
  // Matches the header "plot" despite the capital, and wins over "code", which would have split
  // the two rows into samples 1 and 2.
  plot.id_column = "Plot";
  // Only the last extension is dropped, so the id keeps its inner dot.
  const Loaded stem = load({{"dir.x.csv", "h,theta\n1,0.3\n2,0.2\n"}});
  EXPECT_EQ(ids(stem), (std::vector<std::string>{"dir.x"}));
  const Loaded chosen =
      load({{"a.csv", "code,plot,h,theta\n1,P,1,0.3\n2,P,2,0.2\n"}}, plot);
  EXPECT_EQ(ids(chosen), (std::vector<std::string>{"P"}));
  EXPECT_EQ(chosen.samples[0].retention.size(), 2u);
}

TEST(CsvInputs, KAgainstHeadOrWaterContent) {
  ReadOptions theta;
  theta.kd = KdKind::kKofTheta;
  theta.kd_given = true;
  const std::string text = "code,h,theta,K\n1,10,0.3,2\n";
  // With both a head and a water content in the row, K is paired with the head unless the options
  // say otherwise.
  EXPECT_EQ(load({{"a.csv", text}}).samples[0].kd[0].x, 10.0);
  const Loaded against_theta = load({{"a.csv", text}}, theta);
  EXPECT_EQ(against_theta.samples[0].kd[0].x, 0.3);
  EXPECT_EQ(against_theta.samples[0].kd_kind, KdKind::kKofTheta);
  // A D column settles the kind by itself, with no option given.
  const Loaded d = load({{"a.csv", "code,theta,D\n1,0.3,20\n"}});
  EXPECT_EQ(d.samples[0].kd_kind, KdKind::kDofTheta);
}

TEST(DataFileInputs, AClassicFileIsOneSampleNamedByItsStem) {
  ReadOptions theta;
  // kd_given stays false here, yet the kind still reaches the sample: these files have no column
  // names to tell K from D.
  theta.kd = KdKind::kDofTheta;
  theta.water_content = parse_unit(Quantity::kWaterContent, "percent");
  // The first line is a title, so its comma separates nothing. Records may use blanks or commas,
  // and "-1 0 0" ends the retention rows: two points before it, one K/D point after. Percent
  // applies to both groups, so the 30 becomes an x of 0.3.
  const Files files{{"SOIL.DAT",
                     "A CLAY, SOMEWHERE\r\n10 40 1\r\n100,30,0\r\n-1 0 0\r\n"
                     "30 5 1\r\n"}};
  const Loaded got = load(files, theta);
  ASSERT_EQ(got.error, "");
  ASSERT_EQ(ids(got), (std::vector<std::string>{"SOIL"}));
  const Sample& s = got.samples[0];
  EXPECT_EQ(points(s.retention),
            "(10.000000 0.400000 1.000000)(100.000000 0.300000 0.000000)");
  EXPECT_EQ(points(s.kd), "(0.300000 5.000000 1.000000)");
  EXPECT_EQ(s.kd_kind, KdKind::kDofTheta);
  const Loaded bad = load({{"BAD.DAT", "TITLE\n10 0.4 1\n10 x 1\n"}});
  EXPECT_EQ(bad.samples.at(0).error.value_or(""),
            "BAD.DAT line 3: not a record of numbers: 10 x 1");
}

}  // namespace
}  // namespace batch
