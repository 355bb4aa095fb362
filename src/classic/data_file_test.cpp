/*
 * Tests two stages in sequence. A text held in memory is read into an observation set, and that
 * set then goes through the analysis preparation, whose printed tables are compared character by
 * character with expected text. The helper for the second stage writes the prepared values back
 * into the set and the settings it was given, so a test can check numbers as well as print. One
 * test stands apart and checks only the table of initial values.
 */
#include "classic/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "textio/channels.h"
#include "textio/reading.h"
#include "analysis/analysis.h"
#include "classic/problem.h"
#include "classic/report.h"
#include "textio/report.h"

namespace classic {
namespace {

// Synthetic data: four retention records (one with head 0 and weight 0), the
// separator, three conductivity records.
constexpr const char* kSeparated =
    "SYNTHETIC TEST SOIL\r\n"
    "100 .30 1\r\n"
    "0 .40 0\r\n"
    "1000 .20 1\r\n"
    "50 .35 2\r\n"
    "-1 0 0\r\n"
    ".40 10 1\r\n"
    ".30 .5 1\r\n"
    ".20 .01 1\r\n";

// Runs the reader over text as if it were a file. The outcome reaches the caller only through
// result; a call that leaves it null sees just the set, so a malformed text would show up only as
// too few observations.
models::ObservationSet read_text(const std::string& text,
                                 DataFileRead* result = nullptr) {
  models::ObservationSet obs;
  textio::MemoryLines lines(text, "TEST.DAT");
  DataFileRead r = read_observations(lines, obs);
  if (result != nullptr) *result = r;
  return obs;
}

// Settings shared by the preparation tests. As the tests below show, MFIT 0 uses both groups of
// records, 1 the retention records alone and 2 the conductivity records alone. Tests change POBS,
// MAXIT or W1 afterwards, before calling prepare.
RunSettings settings_for(int MFIT, int METHOD) {
  RunSettings s;
  s.MFIT = MFIT;
  s.METHOD = METHOD;
  s.MTYPE = 3;
  s.POBS = 1;
  s.MAXIT = 10;
  s.W1 = 1.0;
  return s;
}

// The test's own statement of when conductivities are turned into logarithms: METHOD is even and
// conductivity takes part in the fit. METHOD 2 gives 1 with MFIT 0 but 0 with MFIT 1; METHOD 3
// gives 0 with either.
int log_flag_of(const RunSettings& s) {
  return s.METHOD % 2 == 0 && s.MFIT != 1 ? 1 : 0;
}

enum class Preparation { kPrepared, kNoLogarithm, kNothingToWeight };

struct Prepared {
  Preparation outcome;
  std::string primary;
  std::string also;
};

// The preparation of the analysis and its observed-data tables; `obs` and W1
// as the preparation leaves them.
Prepared prepare(models::ObservationSet& obs, RunSettings& s) {
  // The report writes to both sinks. Two are needed because the message that abandons a run is
  // expected in primary alone, while the tables appear in both.
  textio::MemorySink primary, also;
  textio::Report report(primary, &also);
  const analysis::Analysis a = analysis::prepare(problem_of(s, obs));
  // Checked on every call, so each test that prepares data also compares the analysis with
  // log_flag_of for its MFIT and METHOD.
  EXPECT_EQ(a.log_transformed, log_flag_of(s) == 1);
  write_observed_data(report, a, s.POBS);
  // Copies the prepared data over the caller's set, so indexes used after this call refer to the
  // prepared order. With MFIT 2 the retention records are gone and index 0 is the first
  // conductivity record. The set's arrays must be at least as long as those of the analysis.
  obs.NOBS = a.NOBS;
  obs.NRET = a.NRET;
  std::copy(a.X.begin(), a.X.end(), obs.X.begin());
  std::copy(a.Y.begin(), a.Y.end(), obs.Y.begin());
  std::copy(a.W.begin(), a.W.end(), obs.W.begin());
  s.W1 = a.W1;
  Preparation outcome = Preparation::kPrepared;
  // An abandon reason other than the two tested here would leave the outcome at kPrepared.
  if (a.abandon_reason == analysis::AbandonReason::kNoLogarithm)
    outcome = Preparation::kNoLogarithm;
  if (a.abandon_reason == analysis::AbandonReason::kNothingToWeight)
    outcome = Preparation::kNothingToWeight;
  return {outcome, primary.text(), also.text()};
}

// Eight records follow the title, but the separator is not stored, so NOBS is 7. Indexes 0 to 3
// are retention and 4 to 6 conductivity.
TEST(ReadObservations, SeparatesRetentionFromConductivity) {
  const models::ObservationSet obs = read_text(kSeparated);
  EXPECT_EQ(obs.NOBS, 7);
  EXPECT_EQ(obs.NRET, 4);
  EXPECT_DOUBLE_EQ(obs.X[1], 0.0);  // stored as read; clamped later
  EXPECT_DOUBLE_EQ(obs.W[1], 0.0);
  EXPECT_DOUBLE_EQ(obs.X[4], 0.40);
  EXPECT_DOUBLE_EQ(obs.Y[6], 0.01);
}

TEST(ReadObservations, CountsAndBoundaries) {
  struct Case {
    int line;
    const char* text;
    int NOBS;
    int NRET;
  };
  // With the separator in front, NRET is set to 0 at that point and the final fallback raises it
  // to NOBS, 2. With two separators, NRET becomes 1 and then 2, while a third observation still
  // follows. Without a title line, the first record is used up as the title and only one
  // observation remains.
  const Case kCases[] = {
      {__LINE__, "", 0, 0},
      {__LINE__, "TITLE ONLY\r\n", 0, 0},
      {__LINE__, "T\r\n1 .3 1\r\n2 .2 1\r\n", 2, 2},  // no separator
      {__LINE__, "T\r\n-1 0 0\r\n1 .3 1\r\n2 .2 1\r\n", 2, 2},
      {__LINE__, "T\r\n1 .3 1\r\n-1 0 0\r\n2 .2 1\r\n-1 0 0\r\n3 .1 1\r\n", 3,
       2},  // the last separator sets the boundary
      {__LINE__, "1 .3 1\r\n2 .2 1\r\n", 1, 1},  // the first line is the title
      {__LINE__, "T\r\n1 .3 1\r\n-1\r\n2 .2 1\r\n3 .1 1\r\n", 2, 1},
      {__LINE__, "T\r\n1 .3 1\r\n2 .2\r\n1\r\n", 2, 2},  // record over lines
      {__LINE__, "T\r\n1 .3 1\r\n\r\n\r\n2,.2,1\r\n", 2, 2},
      {__LINE__, "T\r\n1 .3 1 7 8\r\n", 1, 1},  // numbers past the third
  };
  for (const Case& c : kCases) {
    // Puts the source line of the table row into a failure message, since all rows share the same
    // assertions.
    SCOPED_TRACE(c.line);
    DataFileRead r;
    const models::ObservationSet obs = read_text(c.text, &r);
    EXPECT_EQ(r.status, DataFileRead::Status::kRead);
    EXPECT_EQ(obs.NOBS, c.NOBS);
    EXPECT_EQ(obs.NRET, c.NRET);
  }
}

TEST(ReadObservations, PartlyReadLastObservationIsDropped) {
  // "2 .2" ends the file: the third value never comes.
  const models::ObservationSet obs = read_text("T\r\n1 .3 1\r\n2 .2");
  // The end of the file gives a negative status, and the loop stops before anything is stored, so
  // 2 and .2 never enter the set.
  EXPECT_EQ(obs.NOBS, 1);
}

// A record always needs three values. The separator takes its X from "-1" and its Y and W from the
// next line, 2 and .2; the rest of that line is dropped. The next observation is therefore the one
// with X = 3.
TEST(ReadObservations, SeparatorWithOnlyItsXConsumesTheNextRecord) {
  const models::ObservationSet obs =
      read_text("T\r\n1 .3 1\r\n-1\r\n2 .2 1\r\n3 .1 1\r\n");
  ASSERT_EQ(obs.NOBS, 2);
  EXPECT_DOUBLE_EQ(obs.X[1], 3.0);
}

TEST(ReadObservations, ValueLeftOutKeepsThePreviousRecordsValue) {
  const models::ObservationSet obs =
      read_text("T\r\n1 .3 2\r\n5,,3\r\n7 .1 /\r\n");
  ASSERT_EQ(obs.NOBS, 3);
  EXPECT_DOUBLE_EQ(obs.Y[1], 0.3);  // nulls
  EXPECT_DOUBLE_EQ(obs.W[1], 3.0);
  EXPECT_DOUBLE_EQ(obs.Y[2], 0.1);  // slash
  EXPECT_DOUBLE_EQ(obs.W[2], 3.0);
}

TEST(ReadObservations, MalformedRecordNamesItsLine) {
  DataFileRead r;
  read_text("T\r\n1 .3 1\r\n2 abc 1\r\n3 .1 1\r\n", &r);
  EXPECT_EQ(r.status, DataFileRead::Status::kMalformed);
  EXPECT_EQ(r.line, 3);
  EXPECT_EQ(r.text, "2 abc 1");
}

TEST(ReadObservations, TakesTenThousandRecordsAndTellsOfMore) {
  // Builds a title and records whose X runs from 1 upwards, so the X of a stored observation tells
  // which record it came from.
  auto file = [](int records) {
    std::string text = "SYNTHETIC\r\n";
    for (int i = 1; i <= records; ++i) text += std::to_string(i) + " .3 1\r\n";
    return text;
  };
  DataFileRead r;
  models::ObservationSet obs = read_text(file(10000), &r);
  EXPECT_EQ(obs.NOBS, 10000);
  EXPECT_FALSE(r.records_beyond);

  obs = read_text(file(10001) + "\r\n", &r);
  EXPECT_EQ(obs.NOBS, 10000);
  // The last slot holds record 10000: the extra record is read only to learn that it exists and is
  // not stored.
  EXPECT_DOUBLE_EQ(obs.X[9999], 10000.0);
  EXPECT_TRUE(r.records_beyond);

  obs = read_text(file(10000) + "\r\n\r\n", &r);  // blank lines are no records
  EXPECT_FALSE(r.records_beyond);
  // Nor is a line that would not read, or a record cut short by the end.
  for (const char* after : {"END OF DATA\r\n", "1 2 X\r\n", "1 2"}) {
    SCOPED_TRACE(after);
    obs = read_text(file(10000) + after, &r);
    // A bad line after the limit does not make the file malformed; the look beyond the limit
    // affects records_beyond alone.
    EXPECT_EQ(r.status, DataFileRead::Status::kRead);
    EXPECT_FALSE(r.records_beyond);
  }

  // The separator is one of the records read.
  std::string separated = file(5000) + "-1 0 0\r\n";
  // 5000 observations, one separator and 5000 more make 10001 records. The 10000 that are read
  // hold 5000 + 4999 = 9999 observations, and the one left over sets records_beyond.
  for (int i = 1; i <= 5000; ++i) separated += std::to_string(i) + " 1 1\r\n";
  obs = read_text(separated, &r);
  EXPECT_EQ(obs.NOBS, 9999);
  EXPECT_EQ(obs.NRET, 5000);
  EXPECT_TRUE(r.records_beyond);
}

TEST(InitialValues, ShowsFlagsOnlyWithObservations) {
  models::ParameterSet p;
  const char* names[] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                         "M    ", "L    ", "KS   "};
  const double values[] = {0.0, 0.55, 0.0123, 1.1, 0.0909, 0.5, 1500.0};
  // Parameters are numbered from 1, the local arrays from 0. The first and fifth get flag 0, so
  // the first table shows both index values.
  for (int k = 1; k <= 7; ++k) {
    p.name(k) = names[k - 1];
    p.value(k) = values[k - 1];
    p.flag(k) = k == 1 || k == 5 ? 0 : 1;
  }
  const std::string head =
      "\r\n"
      "\r\n"
      "     INITIAL VALUES OF THE COEFFICIENTS\r\n"
      "     ==================================\r\n"
      "     NO      NAME        INITIAL VALUE   INDEX\r\n";
  textio::MemorySink sink;
  textio::Report report(sink);
  write_initial_values(report, p, 7);
  EXPECT_EQ(sink.text(),
            head +
                "      1      WCR             .0000         0\r\n"
                "      2      WCS             .5500         1\r\n"
                "      3      ALPHA           .0123         1\r\n"
                "      4      N              1.1000         1\r\n"
                "      5      M               .0909         0\r\n"
                "      6      L               .5000         1\r\n"
                "      7      KS          1500.0000         1\r\n");
  // The sink collects text across calls; without clearing it, the second comparison would still
  // see the first table. With 0 observations, all indexes print as 0 although the flags in p are
  // unchanged.
  sink.clear();
  write_initial_values(report, p, 0);
  EXPECT_EQ(sink.text(),
            head +
                "      1      WCR             .0000         0\r\n"
                "      2      WCS             .5500         0\r\n"
                "      3      ALPHA           .0123         0\r\n"
                "      4      N              1.1000         0\r\n"
                "      5      M               .0909         0\r\n"
                "      6      L               .5000         0\r\n"
                "      7      KS          1500.0000         0\r\n");
}

// Expected tables below are written from the layouts by hand; the weights
// W2 = mean|W*Y| of retention / mean|W*Y| of K = 0.4 / (10.51/3).
const std::string kObservedTitle =
    "\r\n\r\n\r\n"
    "     OBSERVED DATA\r\n"
    "     =============\r\n";
// Row 2 already shows the prepared weight: the file gives 0, the table 1.0000. Its head prints as
// .000 because three decimals cannot show the 1e-5 that replaces zero.
const std::string kRetentionTable =
    "     OBS. NO.    PRESSURE HEAD     WATER CONTENT     WEIGHTING "
    "COEFFICIENT\r\n"
    "         1         100.000              .3000             1.0000\r\n"
    "         2            .000              .4000             1.0000\r\n"
    "         3        1000.000              .2000             1.0000\r\n"
    "         4          50.000              .3500             2.0000\r\n";
const std::string kConductivityHeading =
    "                WATER CONTENT      CONDUCTIVITY     WEIGHTING "
    "COEFFICIENT\r\n";

TEST(PrepareObservations, SimultaneousFitTablesAndWeights) {
  models::ObservationSet obs = read_text(kSeparated);
  RunSettings s = settings_for(0, 1);
  const Prepared p = prepare(obs, s);
  EXPECT_EQ(p.outcome, Preparation::kPrepared);
  EXPECT_EQ(p.primary,
            kObservedTitle + kRetentionTable + kConductivityHeading +
                "         5           .4000           .1000E+02             "
                "1.0000\r\n"
                "         6           .3000           .5000E+00             "
                "1.0000\r\n"
                "         7           .2000           .1000E-01             "
                "1.0000\r\n"
                "\r\n"
                "     WEIGHTING COEFFICIENTS\r\n"
                "     ======================\r\n"
                "     W1=  1.00000    W2=   .11418     W12=   .11418\r\n");
  EXPECT_EQ(p.also, p.primary);
  EXPECT_DOUBLE_EQ(obs.X[1], 1e-5);
  EXPECT_DOUBLE_EQ(obs.W[1], 1.0);
  // Retention gives (.3 + .4 + .2 + 2 * .35) / 4 = 0.4, with the zero weight counted as 1.
  // Conductivity gives (10 + .5 + .01) / 3. W1 is 1, so W12 equals W2, about .11418. The table
  // prints the conductivity weights as 1.0000, before this factor is applied.
  const double W12 = 0.4 / (10.51 / 3);
  EXPECT_DOUBLE_EQ(obs.W[3], 2.0);  // retention weights are not scaled
  EXPECT_DOUBLE_EQ(obs.W[4], W12);
  EXPECT_DOUBLE_EQ(obs.W[6], W12);
}

// The three conductivity records move to the front and are numbered from 1. With no retention
// group W2 prints as 1, so W12 = .5 * 1 and each weight of 1 becomes 0.5.
TEST(PrepareObservations, ConductivityOnlyDropsTheRetentionRecords) {
  models::ObservationSet obs = read_text(kSeparated);
  RunSettings s = settings_for(2, 1);
  s.W1 = 0.5;
  const Prepared p = prepare(obs, s);
  EXPECT_EQ(p.primary,
            kObservedTitle + kConductivityHeading +
                "         1           .4000           .1000E+02             "
                "1.0000\r\n"
                "         2           .3000           .5000E+00             "
                "1.0000\r\n"
                "         3           .2000           .1000E-01             "
                "1.0000\r\n"
                "\r\n"
                "     WEIGHTING COEFFICIENTS\r\n"
                "     ======================\r\n"
                "     W1=   .50000    W2=  1.00000     W12=   .50000\r\n");
  EXPECT_EQ(obs.NOBS, 3);
  EXPECT_EQ(obs.NRET, 0);
  EXPECT_DOUBLE_EQ(obs.X[0], 0.40);
  EXPECT_DOUBLE_EQ(obs.W[2], 0.5);
}

// Without a separator the reader counts both records as retention, NRET = 2. MFIT 2 must override
// that and keep them as conductivity instead of dropping them. METHOD 2 takes logarithms, so Y =
// 10 becomes 1.
TEST(PrepareObservations, ConductivityOnlyWithoutSeparatorTakesEveryRecord) {
  models::ObservationSet obs = read_text("T\r\n.4 10 1\r\n.3 .5 1\r\n");
  RunSettings s = settings_for(2, 2);
  EXPECT_EQ(prepare(obs, s).outcome, Preparation::kPrepared);
  EXPECT_EQ(obs.NOBS, 2);
  EXPECT_EQ(obs.NRET, 0);
  EXPECT_DOUBLE_EQ(obs.Y[0], 1.0);
}

// METHOD 2 alone would ask for logarithms, but MFIT 1 turns them off. The conductivity records
// stay in the set with Y and W as read, and neither they nor any weighting coefficients are
// printed.
TEST(PrepareObservations, RetentionOnlyLeavesTheConductivityRecordsAlone) {
  models::ObservationSet obs = read_text(kSeparated);
  RunSettings s = settings_for(1, 2);
  const Prepared p = prepare(obs, s);
  EXPECT_EQ(p.primary, kObservedTitle + kRetentionTable);
  EXPECT_EQ(obs.NOBS, 7);
  EXPECT_DOUBLE_EQ(obs.Y[4], 10.0);  // no logarithm
  EXPECT_DOUBLE_EQ(obs.W[4], 1.0);
}

TEST(PrepareObservations, PrintOptions) {
  struct Case {
    int line;
    int POBS;
    std::string want;
  };
  const std::string weights =
      "\r\n"
      "     WEIGHTING COEFFICIENTS\r\n"
      "     ======================\r\n"
      "     W1=  1.00000    W2=   .11418     W12=   .11418\r\n";
  const std::string rows =
      "         1         100.000              .3000             1.0000\r\n"
      "         2            .000              .4000             1.0000\r\n"
      "         3        1000.000              .2000             1.0000\r\n"
      "         4          50.000              .3500             2.0000\r\n" +
      kConductivityHeading +
      "         5           .4000           .1000E+02             1.0000\r\n"
      "         6           .3000           .5000E+00             1.0000\r\n"
      "         7           .2000           .1000E-01             1.0000\r\n";
  const Case kCases[] = {
      {__LINE__, 0, weights},
      {__LINE__, 2, rows + weights},  // rows without title or heading
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Each case needs a freshly read set, because prepare stores the scaled weights back and a
    // second run would start from those.
    models::ObservationSet obs = read_text(kSeparated);
    RunSettings s = settings_for(0, 1);
    s.POBS = c.POBS;
    EXPECT_EQ(prepare(obs, s).primary, c.want);
  }
}

// A W1 of zero is replaced by 1 when weights are computed, and the replacement is visible in the
// settings afterwards.
TEST(PrepareObservations, ZeroW1BecomesOne) {
  models::ObservationSet obs = read_text(kSeparated);
  RunSettings s = settings_for(0, 1);
  s.POBS = 0;
  s.W1 = 0.0;
  EXPECT_EQ(prepare(obs, s).primary,
            "\r\n"
            "     WEIGHTING COEFFICIENTS\r\n"
            "     ======================\r\n"
            "     W1=  1.00000    W2=   .11418     W12=   .11418\r\n");
  EXPECT_DOUBLE_EQ(s.W1, 1.0);
}

// With MAXIT 0 the weighting step is left out altogether: W1 stays 0 instead of becoming 1, and
// the conductivity weights stay unscaled.
TEST(PrepareObservations, NoIterationsNoWeights) {
  models::ObservationSet obs = read_text(kSeparated);
  RunSettings s = settings_for(0, 1);
  s.POBS = 0;
  s.MAXIT = 0;
  s.W1 = 0.0;
  EXPECT_EQ(prepare(obs, s).primary, "");
  EXPECT_DOUBLE_EQ(obs.W[4], 1.0);
  EXPECT_DOUBLE_EQ(s.W1, 0.0);
}

// The table shows base 10 logarithms, 1E-3 as -3.0000, under a different heading. The zero weight
// of the last record again prints as 1.0000. MAXIT 0 keeps the weighting block out of the expected
// text.
TEST(PrepareObservations, LogConductivityRows) {
  models::ObservationSet obs =
      read_text("T\r\n100 .3 1\r\n-1 0 0\r\n.3 1E-3 1\r\n.2 1E-5 0\r\n");
  RunSettings s = settings_for(0, 2);
  s.MAXIT = 0;
  const Prepared p = prepare(obs, s);
  EXPECT_EQ(p.primary,
            kObservedTitle +
                "     OBS. NO.    PRESSURE HEAD     WATER CONTENT     "
                "WEIGHTING COEFFICIENT\r\n"
                "         1         100.000              .3000             "
                "1.0000\r\n"
                "                WATER CONTENT    LOG-CONDUCTIVITY   WEIGHTING "
                "COEFFICIENT\r\n"
                "         2           .3000            -3.0000             "
                "1.0000\r\n"
                "         3           .2000            -5.0000             "
                "1.0000\r\n");
  EXPECT_DOUBLE_EQ(obs.Y[1], -3.0);
}

TEST(PrepareObservations, HeadsOfConductivityRecordsAreKeptOffZero) {
  models::ObservationSet obs =
      read_text("T\r\n100 .3 1\r\n-1 0 0\r\n0 5 1\r\n");
  RunSettings s = settings_for(0, 3);
  (void)prepare(obs, s);
  EXPECT_DOUBLE_EQ(obs.X[1], 1e-5);
}

TEST(PrepareObservations, ValueWithoutLogarithmAbandonsTheRun) {
  models::ObservationSet obs =
      read_text("T\r\n100 .3 1\r\n-1 0 0\r\n.3 1E-3 1\r\n.2 0 1\r\n");
  RunSettings s = settings_for(0, 2);
  s.MAXIT = 0;  // the tables need the logarithm too
  // The separator is not counted, so the record with value 0 is observation 3 in the message.
  const Prepared p = prepare(obs, s);
  EXPECT_EQ(p.outcome, Preparation::kNoLogarithm);
  const std::string message =
      "\r\n"
      "     OBSERVATION    3 HAS A K/D VALUE OF   .0000E+00 WITHOUT "
      "LOGARITHM, THIS CASE IS NOT EXECUTED\r\n";
  EXPECT_EQ(p.primary.substr(p.primary.size() - message.size()), message);
  EXPECT_EQ(p.also + message, p.primary);  // IOUT alone
}

// The number in the message follows the prepared order. The value -2 belongs to the third
// observation of the file, but the retention record has been dropped, so it is reported as
// observation 2.
TEST(PrepareObservations, NegativeValueUnderLogFitOfConductivityOnly) {
  models::ObservationSet obs =
      read_text("T\r\n100 .3 1\r\n-1 0 0\r\n.3 1E-3 1\r\n.2 -2 1\r\n");
  RunSettings s = settings_for(2, 6);
  s.POBS = 0;
  const Prepared p = prepare(obs, s);
  EXPECT_EQ(p.outcome, Preparation::kNoLogarithm);
  EXPECT_EQ(p.primary,
            "\r\n"
            "     OBSERVATION    2 HAS A K/D VALUE OF  -.2000E+01 WITHOUT "
            "LOGARITHM, THIS CASE IS NOT EXECUTED\r\n");
}

// With no conductivity records there is no second mean to divide by. W2 is then 1 and W12 = .8 *
// 1, and the run goes on.
TEST(PrepareObservations, SimultaneousFitWithoutConductivityWeighsWithOne) {
  models::ObservationSet obs = read_text("T\r\n100 .3 1\r\n1000 .2 1\r\n");
  RunSettings s = settings_for(0, 2);
  s.POBS = 0;
  s.W1 = 0.8;
  const Prepared p = prepare(obs, s);
  EXPECT_EQ(p.outcome, Preparation::kPrepared);
  EXPECT_EQ(p.primary,
            "\r\n"
            "     WEIGHTING COEFFICIENTS\r\n"
            "     ======================\r\n"
            "     W1=   .80000    W2=  1.00000     W12=   .80000\r\n");
}

// Both conductivities are 0, so their mean is 0 and W2 would be .3 / 0. METHOD 1 takes no
// logarithms, so the zeros get past that check and the run is abandoned at the weighting. The
// message goes to primary alone.
TEST(PrepareObservations, NothingToWeightAbandonsTheRun) {
  models::ObservationSet obs =
      read_text("T\r\n100 .3 1\r\n-1 0 0\r\n.3 0 1\r\n.2 0 1\r\n");
  RunSettings s = settings_for(0, 1);
  s.POBS = 0;
  const Prepared p = prepare(obs, s);
  EXPECT_EQ(p.outcome, Preparation::kNothingToWeight);
  EXPECT_EQ(
      p.primary,
      "\r\n"
      "     NO NONZERO CONDUCTIVITY/DIFFUSIVITY DATA TO WEIGHT, THIS CASE "
      "IS NOT EXECUTED\r\n");
  EXPECT_EQ(p.also, "");
}

}  // namespace
}  // namespace classic
