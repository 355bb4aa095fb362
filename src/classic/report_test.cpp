/*
 * Checks the report blocks against exact text, where every blank, field width and CR LF counts.
 * Each test writes through a Report into a MemorySink and compares what the sink collected. The
 * fitted-table tests build their rows with analysis::observed_and_fitted, so they check deviations
 * and sums of squares along with the layout. Tables of cases store __LINE__, which SCOPED_TRACE
 * shows on failure to point at the case that broke.
 */
#include "classic/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/channels.h"
#include "analysis/analysis.h"
#include "models/observations.h"
#include "textio/report.h"

namespace classic {
namespace {

// Fills with blanks up to the length; a longer text would be cut to it.
std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

RunSettings box_settings(int MTYPE, int METHOD, int MFIT, int MAXIT) {
  RunSettings s;
  // The title field is A60, so a title of exactly 60 characters stays at its left edge.
  s.TITLE = padded("SYNTHETIC LOAM", 60);
  s.MTYPE = MTYPE;
  s.METHOD = METHOD;
  s.MFIT = MFIT;
  s.MAXIT = MAXIT;
  return s;
}

// Uses a new sink on each call, so the result holds one box and nothing else.
std::string header_box(const RunSettings& s, int log_flag) {
  textio::MemorySink sink;
  textio::Report report(sink);
  write_header_box(report, s, log_flag);
  return sink.text();
}

// 5 blanks, 67 stars and CR LF make 74 characters, the line length that ModelAndAnalysisLines
// counts with.
const std::string kStars =
    "     *******************************************************************"
    "\r\n";
const std::string kSide =
    "     *                                                                 *"
    "\r\n";

// METHOD 4 is the last one worded as conductivity. The single digits fill I2 fields, hence the
// blank after each equals sign.
TEST(HeaderBox, SimultaneousLogFit) {
  EXPECT_EQ(header_box(box_settings(3, 4, 0, 20), 1),
            kStars + kSide +
                "     *     ANALYSIS OF SOIL HYDRAULIC PROPERTIES              "
                "         "
                "*\r\n" +
                kSide +
                "     *     SYNTHETIC LOAM                                     "
                "         "
                "*\r\n" +
                kSide +
                "     *     MUALEM-BASED RESTRICTION, M=1-1/N                  "
                "         "
                "*\r\n"
                "     *     SIMULTANEOUS FIT OF RETENTION AND CONDUCTIVITY "
                "DATA         "
                "*\r\n"
                "     *     FIT ON LOG-TRANSFORMED K/D DATA                    "
                "         "
                "*\r\n"
                "     *     MTYPE= 3     METHOD= 4                             "
                "         "
                "*\r\n" +
                kSide + kStars);
}

// Compares only the lines that vary, which lie between the fixed top and bottom of the box.
// Between them the cases use all six model lines and all five analysis headings.
TEST(HeaderBox, ModelAndAnalysisLines) {
  struct Case {
    int line;
    int MTYPE, METHOD, MFIT, MAXIT, log_flag;
    std::vector<std::string> lines;  // between the title and MTYPE lines
  };
  const Case kCases[] = {
      {__LINE__,
       1,
       1,
       1,
       5,
       0,
       {"     *     VARIABLE N AND M (MUALEM-THEORY FOR K)                     "
        " *",
        "     *     ANALYSIS OF RETENTION DATA ONLY                            "
        " *"}},
      {__LINE__,
       2,
       5,
       0,
       5,
       0,
       {"     *     VARIABLE N AND M (BURDINE-THEORY FOR K)                    "
        " *",
        "     *     SIMULTANEOUS FIT OF RETENTION AND DIFFUSIVITY DATA         "
        " *"}},
      {__LINE__,
       4,
       3,
       2,
       5,
       0,
       {"     *     BURDINE-BASED RESTRICTION, M=1-2/N                         "
        " *",
        "     *     ANALYSIS OF CONDUCTIVITY DATA ONLY                         "
        " *"}},
      {__LINE__,
       5,
       6,
       2,
       5,
       1,
       {"     *     BROOKS AND COREY EQUIVALENT (MUALEM)                       "
        " *",
        "     *     ANALYSIS OF DIFFUSIVITY DATA ONLY                          "
        " *",
        "     *     FIT ON LOG-TRANSFORMED K/D DATA                            "
        " *"}},
      // A negative MAXIT is not 0: the analysis lines are written.
      {__LINE__,
       3,
       2,
       0,
       -1,
       1,
       {"     *     MUALEM-BASED RESTRICTION, M=1-1/N                          "
        " *",
        "     *     SIMULTANEOUS FIT OF RETENTION AND CONDUCTIVITY DATA        "
        " *",
        "     *     FIT ON LOG-TRANSFORMED K/D DATA                            "
        " *"}},
      // No analysis lines without iterations, a forward problem included.
      {__LINE__,
       6,
       2,
       0,
       0,
       1,
       {"     *     BROOKS AND COREY EQUIVALENT (BURDINE)                      "
        " *"}},
      {__LINE__,
       3,
       1,
       3,
       0,
       0,
       {"     *     MUALEM-BASED RESTRICTION, M=1-1/N                          "
        " *"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    std::string middle;
    for (const std::string& l : c.lines) middle += l + "\r\n";
    const std::string text = header_box(
        box_settings(c.MTYPE, c.METHOD, c.MFIT, c.MAXIT), c.log_flag);
    // The six lines are the stars, a side line, the heading, a side line, the title and a side
    // line. The last three are MTYPE, a side line and the stars. With one line between them the
    // text has 740 characters, and the part compared runs from 444 to 518.
    const std::size_t from = 6 * 74;  // after six lines of 72, CR LF each
    const std::size_t to = text.size() - 3 * 74;
    // Each case expects at least the model line. Stopping here also keeps the unsigned to - from
    // below from wrapping round.
    ASSERT_GT(to, from);
    EXPECT_EQ(text.substr(from, to - from), middle);
  }
}

// Two retention rows, then one K/D row (observation 3).
models::ObservationSet fitted_set(double x3, double y3, double f3) {
  models::ObservationSet obs;
  obs.NOBS = 3;
  obs.NRET = 2;
  // The retention deviations are .02 and -.01; with weights 1 and 2 both become .02 in size. The
  // second head, 1e-5, sits exactly on the floor used for LOG-P.
  const double x[] = {100, 1e-5, x3}, y[] = {.3, .4, y3}, f[] = {.28, .41, f3},
               w[] = {1, 2, .5};
  for (int i = 0; i < 3; ++i) {
    obs.X[i] = x[i];
    obs.Y[i] = y[i];
    obs.F[i] = f[i];
    obs.W[i] = w[i];
  }
  return obs;
}

// The observed-and-fitted tables of the analysis of `obs` under `s`; R :=
// Y - F for the rows shown.
analysis::SumsOfSquares write_observed_and_fitted(
    textio::Report& report, models::ObservationSet& obs, const RunSettings& s) {
  // Only the three settings that choose title, tables and columns are copied; the rows and sums
  // come from the call below.
  analysis::Analysis a;
  a.MFIT = s.MFIT;
  a.MAXIT = s.MAXIT;
  a.METHOD = s.METHOD;
  analysis::observed_and_fitted(a, obs.X, obs.Y, obs.F, obs.W, obs.NRET,
                                obs.NOBS);
  for (const auto* rows : {&a.fitted_retention, &a.fitted_kd}) {
    // Row numbers count from 1 through the whole set, so observation 3 goes to R[2]. Rows that are
    // not shown leave R untouched.
    for (const analysis::FittedRow& row : *rows) obs.R[row.number - 1] = row.r;
  }
  // The qualification is needed: inside this namespace the helper hides the writer of the same
  // name.
  classic::write_observed_and_fitted(report, a);
  return a.sums;
}

const std::string kFittedTitle =
    "\r\n\r\n"
    "     OBSERVED AND FITTED DATA\r\n"
    "     ========================\r\n";
// The two retention rows of fitted_set. Values below 1 are printed without a leading zero, as in
// .3000 and -.0100.
const std::string kRetentionRows =
    "     NO         P         LOG-P    WC-OBS    WC-FIT    WC-DEV\r\n"
    "      1     .1000E+03    2.0000     .3000     .2800     .0200\r\n"
    "      2     .1000E-04   -5.0000     .4000     .4100    -.0100\r\n";

// The title and retention rows stay the same for every METHOD; only the K/D heading and the third
// row change.
TEST(ObservedAndFitted, RowsOfEveryMethod) {
  struct Case {
    int line;
    int METHOD;
    double x, y, f;
    std::string heading, row;
  };
  // Methods 1 and 5, and 2 and 6, share their numbers because they share a row layout. For method
  // 3 the derived columns are log10(50) = 1.6990 and log10(.5) = -.3010; for method 4 they are
  // log10(1e-5) = -5 and 10 to the power -1 = .1.
  const Case kCases[] = {
      {__LINE__, 1, .35, 0, .002,  // an observed K of 0: LOGK-OBS -30
       "            WC      K-OBS       K-FIT       K-DEV      LOGK-OBS  "
       "LOGK-FIT",
       "      3    .3500   .0000E+00   .2000E-02  -.2000E-02  -30.0000   "
       "-2.6990"},
      {__LINE__, 2, .3, -2, 35,  // a fitted log K of 35: K-FIT is 1E30
       "            WC     LOGK-OBS  LOGK-FIT  LOGK-DEV   K-OBS       K-FIT",
       "      3    .3000   -2.0000   35.0000  -37.0000   .1000E-01   "
       ".1000E+31"},
      {__LINE__, 3, 50, .5, .4,
       "               P       LOG-P    K-OBS       K-FIT       K-DEV     "
       "LOGK-OBS",
       "      3    .5000E+02  1.6990   .5000E+00   .4000E+00   .1000E+00    "
       "-.3010"},
      {__LINE__, 4, 1e-5, -1, -1.25,
       "               P       LOG-P   LOGK-OBS  LOGK-FIT  LOGK-DEV    K-OBS",
       "      3    .1000E-04 -5.0000   -1.0000   -1.2500     .2500   "
       ".1000E+00"},
      {__LINE__, 5, .35, 0, .002,
       "            WC      D-OBS       D-FIT       D-DEV      LOGD-OBS  "
       "LOGD-FIT",
       "      3    .3500   .0000E+00   .2000E-02  -.2000E-02  -30.0000   "
       "-2.6990"},
      {__LINE__, 6, .3, -2, 35,
       "            WC     LOGD-OBS  LOGD-FIT  LOGD-DEV    D-OBS       D-FIT",
       "      3    .3000   -2.0000   35.0000  -37.0000   .1000E-01   "
       ".1000E+31"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    models::ObservationSet obs = fitted_set(c.x, c.y, c.f);
    RunSettings s = box_settings(3, c.METHOD, 0, 10);
    textio::MemorySink sink;
    textio::Report report(sink);
    const analysis::SumsOfSquares sums = write_observed_and_fitted(report, obs, s);
    // The extra line break comes from the slash that opens each K/D heading.
    EXPECT_EQ(sink.text(), kFittedTitle + kRetentionRows + "\r\n" + c.heading +
                               "\r\n" + c.row + "\r\n");
    EXPECT_DOUBLE_EQ(obs.R[2], c.y - c.f);
    EXPECT_DOUBLE_EQ(sums.kd, (c.y - c.f) * (c.y - c.f));
    // The weight .5 multiplies the deviation before squaring, hence the factor .25. In the first
    // case .000004 becomes .000001.
    EXPECT_DOUBLE_EQ(sums.kd_weighted, (c.y - c.f) * (c.y - c.f) * 0.25);
  }
}

TEST(ObservedAndFitted, TitleFollowsMaxit) {
  struct Case {
    int line;
    int MAXIT;
    std::string title;
  };
  // MAXIT 0 announces calculated values; a negative one prints no title at all, but the rows still
  // follow.
  const Case kCases[] = {
      {__LINE__, 0,
       "\r\n\r\n"
       "     OBSERVED AND CALCULATED VALUES (FOR CALCULATED VALUES\r\n"
       "     =============================  USE THE ENTRIES LABELED "
       "\"FIT\")\r\n"},
      {__LINE__, -1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    models::ObservationSet obs = fitted_set(0, 0, 0);
    // Leaves out the K/D observation, so the zeros passed above are not used.
    obs.NOBS = 2;
    RunSettings s = box_settings(3, 1, 1, c.MAXIT);
    textio::MemorySink sink;
    textio::Report report(sink);
    (void)write_observed_and_fitted(report, obs, s);
    EXPECT_EQ(sink.text(), c.title + kRetentionRows);
  }
}

TEST(ObservedAndFitted, RetentionOnlyShowsNoConductivityTable) {
  // The set does hold a K/D observation. MFIT 1 must keep it out of both the text and the sums.
  models::ObservationSet obs = fitted_set(.3, 1, 2);
  RunSettings s = box_settings(3, 1, 1, 10);
  textio::MemorySink sink;
  textio::Report report(sink);
  const analysis::SumsOfSquares sums = write_observed_and_fitted(report, obs, s);
  EXPECT_EQ(sink.text(), kFittedTitle + kRetentionRows);
  EXPECT_NEAR(sums.retention, .02 * .02 + .01 * .01, 1e-15);
  // Both weighted deviations are .02 in size, so the sum is .0008 against .0005 unweighted. A
  // tolerance is used because .3 - .28 is not exact in binary.
  EXPECT_NEAR(sums.retention_weighted, .02 * .02 + .02 * .02, 1e-15);
  // Exact comparison is right here: nothing is ever added to these sums.
  EXPECT_EQ(sums.kd, 0.0);
  EXPECT_EQ(sums.kd_weighted, 0.0);
}

TEST(ObservedAndFitted, ConductivityOnlyNumbersFromOne) {
  models::ObservationSet obs;
  obs.NOBS = 1;
  // With no retention observations the K/D row gets number 1, where the other tests show 3.
  obs.NRET = 0;
  obs.X[0] = .3;
  obs.Y[0] = -2;
  obs.F[0] = -2.5;
  obs.W[0] = 1;
  RunSettings s = box_settings(3, 2, 2, 10);
  textio::MemorySink sink;
  textio::Report report(sink);
  const analysis::SumsOfSquares sums = write_observed_and_fitted(report, obs, s);
  // No retention heading appears between the title and the K/D table. The last column is 10 to the
  // power -2.5, or .003162.
  EXPECT_EQ(sink.text(),
            kFittedTitle + "\r\n" +
                "            WC     LOGK-OBS  LOGK-FIT  LOGK-DEV   K-OBS       "
                "K-FIT\r\n"
                "      1    .3000   -2.0000   -2.5000     .5000   .1000E-01   "
                ".3162E-02\r\n");
  EXPECT_EQ(sums.retention, 0.0);
}

TEST(SumsOfSquares, Block) {
  textio::MemorySink sink;
  textio::Report report(sink);
  // The order is retention, retention weighted, K/D, K/D weighted. The totals are .0005 + 1.5 =
  // 1.5005 and .0008 + .123456 = .124256, which rounds to .12426.
  write_sums_of_squares(report, {.0005, .0008, 1.5, .123456});
  EXPECT_EQ(sink.text(),
            "\r\n\r\n"
            "     SUM OF SQUARES OF OBSERVED VERSUS FITTED VALUES\r\n"
            "     ===============================================\r\n"
            "                      UNWEIGHTED   WEIGHTED\r\n"
            "     RETENTION DATA      .00050      .00080\r\n"
            "     COND/DIFF DATA     1.50000      .12346\r\n"
            "           ALL DATA     1.50050      .12426\r\n");
}

TEST(EndOfProblem, EndsWithTheFormFeedRecordInBothReports) {
  textio::MemorySink file, printer;
  // The second sink is optional and passed by pointer; both must receive the same text.
  textio::Report report(file, &printer);
  write_end_of_problem(report);
  // The empty line after the rule comes from the slash at the end of the layout. The form feed
  // then stands in a record of its own, behind one blank.
  const std::string want =
      "\r\n\r\n"
      "     END OF PROBLEM\r\n"
      "     ==============\r\n"
      "\r\n"
      " \f\r\n";
  EXPECT_EQ(file.text(), want);
  EXPECT_EQ(printer.text(), want);
}

// The note starts with an empty line, which sets it apart from the box above.
TEST(RecordsLimit, Line) {
  textio::MemorySink sink;
  textio::Report report(sink);
  write_records_limit(report);
  EXPECT_EQ(
      sink.text(),
      "\r\n     ONLY THE FIRST 10000 RECORDS OF THE DATA FILE ARE USED\r\n");
}

}  // namespace
}  // namespace classic
